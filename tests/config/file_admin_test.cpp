// CFileAdmin: exchange folders, fixed files, the completion mark, deletes and moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/log.h"
#include "fixture.h"
#include "interface/config.h"
#include "interface/file_admin.h"
#include "platform/files.h"
#include "platform/module.h"

namespace fs = std::filesystem;
using configtest::ModuleFolder;
using configtest::ErrorNumbers;
using dispensing::CFileAdmin;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The attributes come last, because a read-only file could no longer be given its content.
void Put(const std::string& path, std::uint32_t attributes, const std::string& content = "<x/>") {
  WriteFile(path, content);
  platform::SetAttr(path, attributes);
}

// Every file and folder below `root` with its attribute word.
std::set<std::string> Tree(const std::string& root) {
  // Being sorted, the set compares equal whatever order the directory is walked in. It notices
  // files added, removed or given other attributes, but not changed content.
  std::set<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root))
    entries.insert(fs::relative(e.path(), root).string() + ":" + std::to_string(platform::GetAttr(e.path())));
  return entries;
}

TEST(FileAdmin, PathsEndInOneSlash) {
  ModuleFolder folder;
  CFileAdmin files;
  const std::string base = folder.Path() + "/";
  EXPECT_EQ(files.GetDllPath(), base);
  EXPECT_EQ(files.GetSendedPath(), base + "Enviados/");
  EXPECT_EQ(files.GetReceivedPath(), base + "Recibidos/");
  EXPECT_EQ(files.GetDelayedPath(), base + "Retrasados/");
  EXPECT_EQ(files.GetAuditorPath(), base + "Auditoria/");
  EXPECT_EQ(files.DefaultResponseFile(), base + "defrespo.xml");
  EXPECT_EQ(files.DefaultResponseArchive(), base + "defaultResp.xml");
  EXPECT_EQ(files.InternalResponseFile(), base + "internal.xml");
  EXPECT_NE(ReadFile(folder / "Interface.txt").find("OUT\tCFileAdmin.GetDllPath\t\t"), std::string::npos);

  // The root already ends in a slash, so adding one without looking would give "//" and
  // "//Enviados/".
  platform::OverrideModuleFolder("/");
  EXPECT_EQ(files.GetDllPath(), "/");
  EXPECT_EQ(files.GetSendedPath(), "/Enviados/");
  platform::OverrideModuleFolder(folder.Path());
}

// One row per exchange folder: the method that makes it, its name on disk, and the procedure name
// expected in the message log when making it fails.
struct MakeCase {
  bool (CFileAdmin::*make)();
  const char* folder;
  const char* logName;
};
const std::vector<MakeCase> kMakes = {
    {&CFileAdmin::MakeSended, "Enviados", "CFileAdmin.MakeSended"},
    {&CFileAdmin::MakeReceived, "Recibidos", "CFileAdmin.MakeReceived"},
    {&CFileAdmin::MakeDelayed, "Retrasados", "CFileAdmin.MakeDelayed"},
    {&CFileAdmin::MakeAuditor, "Auditoria", "CFileAdmin.MakeAuditor"},
};

TEST(FileAdmin, MakeFoldersOnceAndLeaveThemAlone) {
  for (const MakeCase& row : kMakes) {
    SCOPED_TRACE(row.folder);
    ModuleFolder folder;
    CFileAdmin files;
    EXPECT_TRUE((files.*row.make)());
    EXPECT_TRUE(fs::is_directory(folder / row.folder));
    // The marker file proves that a second call reports success without emptying or recreating the
    // folder.
    WriteFile(folder / row.folder + "/keep.xml", "k");
    EXPECT_TRUE((files.*row.make)());
    EXPECT_EQ(ReadFile(folder / row.folder + "/keep.xml"), "k");

    // A plain file under the folder's name must not pass for the folder: the call fails with 58
    // instead of reporting it as already made.
    fs::remove_all(folder / row.folder);
    WriteFile(folder / row.folder, "a file in the way");
    EXPECT_FALSE((files.*row.make)());
    EXPECT_EQ(ErrorNumbers(), std::vector<int>{58});
    EXPECT_EQ(folder.LogLines().back(), std::string(row.logName) + ":(58)El archivo ya existe");
  }
}

struct FixedCase {
  bool (CFileAdmin::*exists)();
  const char* file;
};

TEST(FileAdmin, FixedFilesExistWhateverTheirAttributes) {
  const std::vector<FixedCase> rows = {
      {&CFileAdmin::ExistExecutorFile, "executor"},
      {&CFileAdmin::ExistIniFile, "Interface.ini"},
      {&CFileAdmin::ExistDefaultResponseFile, "defrespo.xml"},
      {&CFileAdmin::ExistDefaultResponseArchive, "defaultResp.xml"},
  };
  for (const FixedCase& row : rows) {
    SCOPED_TRACE(row.file);
    ModuleFolder folder;
    CFileAdmin files;
    EXPECT_FALSE((files.*row.exists)());
    WriteFile(folder / row.file, "x");
    ::chmod((folder / row.file).c_str(), 0755);  // an installed program: Hidden, System and Archive bits
    EXPECT_TRUE((files.*row.exists)());
    platform::SetAttr(folder / row.file, platform::attr::kHidden);
    EXPECT_TRUE((files.*row.exists)());
    fs::remove(folder / row.file);
    fs::create_directory(folder / row.file);  // a folder of that name is no file
    EXPECT_FALSE((files.*row.exists)());
    // A file that is not there, or a folder in its place, is an ordinary False and never an error
    // entry.
    EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
  }
}

TEST(FileAdmin, ExistResponseFileByFolderAndAttributes) {
  struct Place {
    const char* subfolder;
    dispensing::FolderEnum where;
  };
  const std::vector<Place> places = {{"", dispensing::fldRoot},
                                     {"Enviados/", dispensing::fldSended},
                                     {"Recibidos/", dispensing::fldReceived}};
  const std::vector<std::uint32_t> attributes = {platform::attr::kNormal, platform::attr::kHidden,
                                                 platform::attr::kArchive,
                                                 platform::attr::kHidden | platform::attr::kReadOnly};
  // nullopt asks with the default, which means Recibidos. The last two values lie outside the
  // enumeration and must find nothing rather than fall back to a folder. For each attribute word
  // four questions succeed over the three places: one for the root, one for Enviados, two for
  // Recibidos.
  const std::vector<std::optional<dispensing::FolderEnum>> asked = {
      std::nullopt, dispensing::fldRoot, dispensing::fldSended, dispensing::fldReceived,
      static_cast<dispensing::FolderEnum>(4), static_cast<dispensing::FolderEnum>(0)};

  for (const Place& place : places) {
    for (std::uint32_t attribute : attributes) {
      ModuleFolder folder;
      CFileAdmin files;
      files.MakeSended();
      files.MakeReceived();
      Put(folder / place.subfolder + "R1.xml", attribute);
      for (const auto& dir : asked) {
        SCOPED_TRACE(std::string(place.subfolder) + " attributes " + std::to_string(attribute) + " asked " +
                     (dir ? std::to_string(*dir) : "default"));
        const bool found = dir.value_or(dispensing::fldReceived) == place.where;
        // A hit logs exactly one line with the file's attribute word and a miss logs none, so the
        // count is taken afresh before each question.
        std::size_t before = folder.LogLines().size();
        EXPECT_EQ(files.ExistResponseFile("R1", dir), found);
        std::vector<std::string> lines = folder.LogLines();
        if (found) {
          ASSERT_EQ(lines.size(), before + 1);
          EXPECT_EQ(lines.back(), "CFileAdmin.ExistResponseFile:(" + std::to_string(attribute) + ")");
        } else {
          EXPECT_EQ(lines.size(), before);
        }
      }
      EXPECT_FALSE(files.ExistResponseFile("R2"));
      EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
    }
  }
}

TEST(FileAdmin, ExistResponseFileThroughLateBinding) {
  ModuleFolder folder;
  auto files = std::make_shared<CFileAdmin>();
  files->MakeReceived();
  Put(folder / "Recibidos/R1.xml", platform::attr::kHidden);
  EXPECT_TRUE(files->Call("ExistResponseFile", "R1").ToBool());
  EXPECT_TRUE(files->Call("ExistResponseFile", "R1", std::int32_t{3}).ToBool());
  EXPECT_FALSE(files->Call("ExistResponseFile", "R1", std::int16_t{2}).ToBool());
  // The 2 is the attribute word of the hidden file, not the folder asked for just before. That
  // last question found nothing and logged nothing, so the line still belongs to the successful
  // call with 3.
  EXPECT_EQ(folder.LogLines().back(), "CFileAdmin.ExistResponseFile:(2)");
}

TEST(FileAdmin, DeletesClearTheMarkAndSucceedWithNothingToDelete) {
  ModuleFolder folder;
  CFileAdmin files;
  files.MakeSended();
  files.MakeReceived();
  Put(folder / "Enviados/R1.xml", platform::attr::kHidden);
  // Read-only as well as hidden, so the delete has to deal with the attributes before it can
  // remove the file.
  Put(folder / "Recibidos/R1.xml", platform::attr::kHidden | platform::attr::kReadOnly);

  EXPECT_TRUE(files.DeleteFromSended("R1"));
  EXPECT_FALSE(fs::exists(folder / "Enviados/R1.xml"));
  EXPECT_TRUE(files.DeleteFromSended("R1"));
  // DeleteFromSended leaves no line for either call, unlike DeleteFromReceived below.
  EXPECT_TRUE(folder.LogLines().empty());

  EXPECT_TRUE(files.DeleteFromReceived("R1"));
  EXPECT_FALSE(fs::exists(folder / "Recibidos/R1.xml"));
  EXPECT_TRUE(files.DeleteFromReceived("R1"));
  const std::string announced =
      "CFileAdmin.DeleteFromReceived: Vamos a borrar el fichero de recibidos " + folder.Path() + "/Recibidos/R1.xml";
  // The announcement is written whether or not there is a file, hence two equal lines for one real
  // delete.
  EXPECT_EQ(folder.LogLines(), (std::vector<std::string>{announced, announced}));
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
}

TEST(FileAdmin, MoveToDelayedLeavesOneCopy) {
  ModuleFolder folder;
  CFileAdmin files;
  files.MakeReceived();
  Put(folder / "Recibidos/R1.xml", platform::attr::kHidden, "<answer/>");

  // The folder may be given with or without a final slash; the calls here use both forms. With no
  // target folder the move fails with 76, and the answer must remain in Recibidos.
  EXPECT_FALSE(files.MoveToDelayed(folder / "Recibidos", "R1.xml"));  // Retrasados/ not made yet
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{76});
  EXPECT_TRUE(fs::exists(folder / "Recibidos/R1.xml"));

  files.MakeDelayed();
  // An older file of the same name is replaced, not kept or reported as a conflict, and the moved
  // file brings its hidden attribute along.
  WriteFile(folder / "Retrasados/R1.xml", "older");
  EXPECT_TRUE(files.MoveToDelayed(folder / "Recibidos", "R1.xml"));
  EXPECT_FALSE(fs::exists(folder / "Recibidos/R1.xml"));
  EXPECT_EQ(ReadFile(folder / "Retrasados/R1.xml"), "<answer/>");
  EXPECT_EQ(platform::GetAttr(folder / "Retrasados/R1.xml"), platform::attr::kHidden);

  EXPECT_FALSE(files.MoveToDelayed(folder / "Recibidos/", "R1.xml"));  // nothing left to move
  // The numbers pile up over the life of the ModuleFolder, so the earlier 76 is still in front.
  EXPECT_EQ(ErrorNumbers(), (std::vector<int>{76, 53}));
  EXPECT_EQ(folder.LogLines().back(), "CFileAdmin.MoveToDelayed:(53)No se ha encontrado el archivo");

  // Source and target are the same file here. Clearing the target before moving would destroy the
  // only copy.
  EXPECT_TRUE(files.MoveToDelayed(folder / "Retrasados", "R1.xml"));  // onto itself: kept
  EXPECT_EQ(ReadFile(folder / "Retrasados/R1.xml"), "<answer/>");
}

TEST(FileAdmin, RefusedIdentifiersTouchNoFile) {
  ModuleFolder folder;
  CFileAdmin files;
  files.MakeSended();
  files.MakeReceived();
  files.MakeDelayed();
  // Baits a path built from the identifier would reach.
  Put(folder / "x.xml", platform::attr::kHidden);
  Put(folder / "Enviados/x.xml", platform::attr::kHidden);
  Put(folder / "Recibidos/x.xml", platform::attr::kHidden);
  Put(folder / "Recibidos/a b.xml", platform::attr::kHidden);
  // Taken after the folders and baits are in place, so that any difference at the end comes from
  // the refused calls.
  const auto before = Tree(folder.Path());
  const std::size_t logLines = folder.LogLines().size();

  // From Enviados/, "../x" would lead to x.xml in the module folder, "a b" names a bait that
  // really exists, and the identifier with a line break would add a line of its own to the log.
  for (std::string id : {"../x", "..\\x", "../Recibidos/x", "/x", "..", ".", "", "a b", "x]", "x\r\nforged line"}) {
    SCOPED_TRACE(testing::PrintToString(id));
    for (auto dir : {dispensing::fldRoot, dispensing::fldSended, dispensing::fldReceived})
      EXPECT_FALSE(files.ExistResponseFile(id, dir));
    EXPECT_FALSE(files.DeleteFromSended(id));
    EXPECT_FALSE(files.DeleteFromReceived(id));
    // MoveToDelayed takes a file name, so the extension is added here. The empty name and the dot
    // names go in bare, since with it "." would become "..xml", a different case.
    EXPECT_FALSE(files.MoveToDelayed(folder / "Recibidos", id.empty() || id == "." || id == ".." ? id : id + ".xml"));
  }
  EXPECT_EQ(Tree(folder.Path()), before);
  // DeleteFromReceived normally announces itself even when there is nothing to delete, so an
  // unchanged count shows that the identifier is refused before that line is written.
  EXPECT_EQ(folder.LogLines().size(), logLines);
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
}

TEST(FileAdmin, LogSizeCheckAtTheLimit) {
  struct Row {
    std::int32_t limit;
    std::optional<std::size_t> size;  // nullopt: no log at all
    bool deleted;
  };
  // The limit itself already counts as too large: with 500, a log of 499 bytes stays and one of
  // 500 goes. A limit of 0 removes even an empty log, and a missing log is no error.
  const std::vector<Row> rows = {{500, 499, false}, {500, 500, true}, {500, 501, true},
                                 {0, 0, true},      {0, 12, true},    {500, std::nullopt, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.limit) + " / " + (row.size ? std::to_string(*row.size) : "none"));
    ModuleFolder folder;
    common::objLog().SetOptions(0);
    // CFileAdmin is given no limit of its own; it takes it from the shared configuration object,
    // so this must be set before the check runs.
    dispensing::objConfig().SetTamanioMaximoLog(row.limit);
    if (row.size) Put(folder.Log(), platform::attr::kHidden | platform::attr::kReadOnly, std::string(*row.size, 'x'));
    CFileAdmin().DeleteLogFileIfExcededSize();
    EXPECT_EQ(fs::exists(folder.Log()), row.size && !row.deleted);
    EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
  }
}

}  // namespace

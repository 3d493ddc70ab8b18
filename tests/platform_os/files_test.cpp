/*
 * Exercises the platform file functions on real files and compares results, permission bits and
 * error numbers. ErrorOf runs a callable and gives the number of the error it raised: 53 for a
 * missing file, 76 for a missing folder, 58 for a target in the way, 70 for denied access and 5
 * for attributes that are refused. Most tests work in a TempFolder of their own. The last one
 * starts helper processes that wait for a common file before they append to one log.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support.h"
#include "tests/support/error_of.h"

namespace {

using namespace platform;
using ostest::ModeOf;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;
using testsupport::ErrorOf;

TEST(Attributes, RoundTripThroughPermissionBits) {
  TempFolder folder;
  const std::string file = folder / "f.xml";
  WriteFile(file, "x");
  ::chmod(file.c_str(), 0644);
  // Attributes live in the permission bits: starting from 0644, hidden adds execute for others
  // (0645), system for the group (0654) and archive for the owner (0744). Read-only takes the
  // write bit away (0444), and the four together give 0555.
  struct Case {
    std::uint32_t attributes;
    mode_t mode;
  };
  for (Case c : {Case{attr::kHidden, 0645}, Case{attr::kArchive, 0744}, Case{attr::kSystem, 0654},
                 Case{attr::kReadOnly, 0444}, Case{attr::kNormal, 0644},
                 Case{attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive, 0555},
                 Case{attr::kHidden, 0645}}) {
    // The cases run on one file without a reset, so each must also clear what the one before it
    // set. The last row goes from 0555 back to 0645 and shows that the owner's write bit returns.
    SetAttr(file, c.attributes);
    EXPECT_EQ(GetAttr(file), c.attributes) << c.attributes;
    EXPECT_EQ(ModeOf(file), c.mode) << c.attributes;
  }
  // The directory attribute can be read but not set, and neither can the value 8.
  EXPECT_EQ(ErrorOf([&] { SetAttr(file, attr::kDirectory); }), 5);
  EXPECT_EQ(ErrorOf([&] { SetAttr(file, 8); }), 5);
  EXPECT_EQ(GetAttr(folder.Path()), attr::kDirectory);
  // Setting attributes on a folder raises nothing and leaves what GetAttr reports unchanged.
  SetAttr(folder.Path(), attr::kHidden);
  EXPECT_EQ(GetAttr(folder.Path()), attr::kDirectory);
}

TEST(Attributes, ExistenceIgnoresAttributes) {
  TempFolder folder;
  const std::string file = folder / "f";
  EXPECT_FALSE(FileExists(file));
  WriteFile(file, "x");
  for (std::uint32_t a : {attr::kHidden, attr::kReadOnly, attr::kArchive | attr::kSystem}) {
    SetAttr(file, a);
    EXPECT_TRUE(FileExists(file)) << a;
  }
  // The two checks exclude each other: a folder is no file and a file is no folder.
  EXPECT_FALSE(FileExists(folder.Path()));
  EXPECT_TRUE(FolderExists(folder.Path()));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(FolderExists(folder / "none"));
}

TEST(FileErrors, MissingFileOrFolder) {
  TempFolder folder;
  const std::string missing = folder / "none.xml";
  const std::string deep = folder / "nofolder/none.xml";
  // The same calls run against two paths: one whose folder exists, which must give 53, and one
  // whose folder is missing too, which must give 76. Copy and Rename have a valid target here, so
  // the error can come from the source alone.
  std::map<std::string, std::function<void(const std::string&)>> calls = {
      {"GetAttr", [](const std::string& p) { GetAttr(p); }},
      {"SetAttr", [](const std::string& p) { SetAttr(p, attr::kArchive); }},
      {"Kill", [](const std::string& p) { Kill(p); }},
      {"FileLen", [](const std::string& p) { FileLen(p); }},
      {"ReadAllText", [](const std::string& p) { ReadAllText(p); }},
      {"FileCopy", [&](const std::string& p) { FileCopy(p, folder / "copy"); }},
      {"Rename", [&](const std::string& p) { Rename(p, folder / "renamed"); }},
  };
  for (const auto& entry : calls) {
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    const auto& call = entry.second;
    EXPECT_EQ(ErrorOf([&] { call(missing); }), 53) << entry.first;
    EXPECT_EQ(ErrorOf([&] { call(deep); }), 76) << entry.first;
  }
  // For RmDir the missing thing is itself a folder, hence 76 and not 53.
  EXPECT_EQ(ErrorOf([&] { RmDir(folder / "none"); }), 76);
  EXPECT_EQ(ErrorOf([&] { MkDir(folder / "a/b"); }), 76);
  EXPECT_EQ(ErrorOf([&] { WriteFileAtomically(deep, "x"); }), 76);
  EXPECT_EQ(ErrorOf([&] { AppendToFile(deep, "x"); }), 76);
  // From here on the source exists, so the 76 must come from the folder of the target.
  WriteFile(missing, "x");
  EXPECT_EQ(ErrorOf([&] { FileCopy(missing, folder / "nofolder/copy"); }), 76);
  EXPECT_EQ(ErrorOf([&] { Rename(missing, folder / "nofolder/renamed"); }), 76);
  EXPECT_EQ(ErrorOf([&] { Kill(folder.Path()); }), 53) << "Kill deletes files only";
}

// Root may write almost anywhere; the kernel's own file systems refuse it.
TEST(FileErrors, PermissionDenied) {
  EXPECT_EQ(ErrorOf([] { Kill("/proc/self/status"); }), 70);
  EXPECT_EQ(ErrorOf([] { MkDir("/sys/velmora-test"); }), 70);
  EXPECT_EQ(ErrorOf([] { WriteFileAtomically("/sys/kernel/velmora-test", "x"); }), 70);
}

TEST(FileErrors, ExistingTarget) {
  TempFolder folder;
  WriteFile(folder / "a", "a");
  WriteFile(folder / "b", "b");
  // POSIX rename would silently replace b; this Rename must refuse and leave its content alone.
  EXPECT_EQ(ErrorOf([&] { Rename(folder / "a", folder / "b"); }), 58);
  EXPECT_EQ(ReadFile(folder / "b"), "b");
  EXPECT_EQ(ErrorOf([&] { MkDir(folder.Path()); }), 58);
  MkDir(folder / "sub");
  // A file in the way also stops the renaming of a folder.
  EXPECT_EQ(ErrorOf([&] { Rename(folder / "sub", folder / "a"); }), 58);
}

TEST(Files, RenameCopyDeleteAndFolders) {
  TempFolder folder;
  MkDir(folder / "Recibidos");
  MkDir(folder / "Retrasados");
  const std::string answer = folder / "Recibidos/ID1.xml";
  WriteFile(answer, "<r/>");
  SetAttr(answer, attr::kHidden);

  // The copy carries the attributes and replaces an older copy.
  WriteFile(folder / "Retrasados/ID1.xml", "older and longer");
  // The older copy is read-only and longer than the new text. A copy that wrote over it without
  // truncating would leave a tail behind, and the length of 4 below would not hold.
  SetAttr(folder / "Retrasados/ID1.xml", attr::kReadOnly);
  FileCopy(answer, folder / "Retrasados/ID1.xml");
  EXPECT_EQ(ReadFile(folder / "Retrasados/ID1.xml"), "<r/>");
  EXPECT_EQ(GetAttr(folder / "Retrasados/ID1.xml"), attr::kHidden);
  EXPECT_EQ(FileLen(folder / "Retrasados/ID1.xml"), 4);

  // Rename also moves between folders: the file leaves Recibidos for the parent folder.
  Rename(answer, folder / "ID1.xml");
  EXPECT_FALSE(FileExists(answer));
  EXPECT_EQ(ReadAllText(folder / "ID1.xml"), "<r/>");
  Kill(folder / "ID1.xml");
  EXPECT_FALSE(FileExists(folder / "ID1.xml"));

  EXPECT_EQ(ErrorOf([&] { RmDir(folder / "Retrasados"); }), 58) << "not empty";
  Kill(folder / "Retrasados/ID1.xml");
  RmDir(folder / "Retrasados");
  EXPECT_FALSE(FolderExists(folder / "Retrasados"));
}

TEST(Files, WriteFileAtomicallyAppliesMode) {
  TempFolder folder;
  const std::string file = folder / "Enviados.xml";
  WriteFileAtomically(file, "secreto", 0600);
  EXPECT_EQ(ModeOf(file), 0600u);
  WriteFile(folder / "old", "");
  ::chmod((folder / "old").c_str(), 0645);
  // The existing file had mode 0645; the mode passed replaces it whole, including the execute bit
  // for others.
  WriteFileAtomically(folder / "old", "new", 0640);
  EXPECT_EQ(ModeOf(folder / "old"), 0640u);
  EXPECT_EQ(ReadFile(folder / "old"), "new");
  // Two entries, Enviados.xml and old: a temporary file left behind would make it three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
}

TEST(Append, HeaderOnlyWhenCreated) {
  TempFolder folder;
  const std::string log = folder / "Interface.log";
  // The result tells whether the call created the file, which is also when the header is written.
  EXPECT_TRUE(AppendToFile(log, "one\r\n", 0600, "BANNER\r\n"));
  EXPECT_EQ(ModeOf(log), 0600u);
  SetAttr(log, attr::kHidden);
  // The file exists now, so neither the header nor the mode 0644 is applied.
  EXPECT_FALSE(AppendToFile(log, "two\r\n", 0644, "BANNER\r\n"));
  EXPECT_EQ(ReadFile(log), "BANNER\r\none\r\ntwo\r\n");
  EXPECT_EQ(GetAttr(log), attr::kHidden) << "appending keeps the file";
  // Once the file is gone the next append counts as a creation again and brings the header back.
  Kill(log);
  EXPECT_TRUE(AppendToFile(log, "three\r\n", 0644, "BANNER\r\n"));
  EXPECT_EQ(ReadFile(log), "BANNER\r\nthree\r\n");
}

TEST(Append, NeverThroughALink) {
  TempFolder folder;
  // The link dangles at first, so following it would create real.log. Further down the target
  // exists, and following the link would append to it.
  std::filesystem::create_symlink(folder / "real.log", folder / "Interface.log");
  EXPECT_THROW(AppendToFile(folder / "Interface.log", "one\n", 0644, "BANNER\n"), platform::Error);
  EXPECT_FALSE(std::filesystem::exists(folder / "real.log"));
  WriteFile(folder / "real.log", "kept\n");
  EXPECT_THROW(AppendToFile(folder / "Interface.log", "two\n", 0644, "BANNER\n"), platform::Error);
  EXPECT_EQ(ReadFile(folder / "real.log"), "kept\n");
}

// Six processes race to create the same log and append to it: exactly one
// header, first, and every line whole.
TEST(Append, ProcessesNeverInterleave) {
  TempFolder folder;
  const std::string log = folder / "Interface.log";
  const std::string go = folder / "go";
  constexpr int kProcesses = 6, kLines = 150;
  std::vector<pid_t> pids;
  for (int i = 0; i < kProcesses; ++i) {
    std::string tag = "p";  // built in two steps: GCC 12 warns wrongly on "p" + to_string()
    tag += std::to_string(i);
    // Each helper waits until the go file exists, so the appends start close together instead of
    // one process finishing before the next begins.
    pids.push_back(ostest::Spawn({OS_HELPER, "append", log, tag, std::to_string(kLines), go}));
  }
  WriteFile(go, "");
  EXPECT_EQ(ostest::WaitAll(pids), std::vector<int>(kProcesses, 0));

  std::istringstream in(ReadFile(log));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  // getline removes the LF alone, so the CR of the line end is still there.
  EXPECT_EQ(line, "HEADER\r");
  std::map<std::string, int> next;  // per process, lines arrive in order
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    auto colon1 = line.find(':'), colon2 = line.find(':', colon1 + 1);
    ASSERT_NE(colon2, std::string::npos) << line.substr(0, 40);
    std::string tag = line.substr(0, colon1);
    int i = std::stoi(line.substr(colon1 + 1, colon2 - colon1 - 1));
    // A new tag starts at 0 in the map, so a lost, repeated or reordered line shows as a wrong
    // number.
    EXPECT_EQ(i, next[tag]++) << tag;
    EXPECT_EQ(line.substr(colon2 + 1), std::string(700, static_cast<char>('a' + i % 26)) + "\r");
  }
  // 6 processes times 150 lines make 900, the header not counted.
  EXPECT_EQ(count, kProcesses * kLines);
}

}  // namespace

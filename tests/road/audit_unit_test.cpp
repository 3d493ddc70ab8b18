// The audit trail's files, linked directly: the daily file follows the date of
// each write while a request keeps its keys in the file of its header; and
// the section writes of large profile files, across processes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interface/auditor.h"
#include "interface/file_admin.h"
#include "module_logs.h"
#include "profile_readings.h"
#include "platform/convert.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/profile_section.h"
#include "temp_app.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace fs = std::filesystem;
using dispensing::CAuditor;

namespace {

class AuditFolder : public ::testing::Test {
 protected:
  AuditFolder() {
    platform::OverrideModuleFolder(folder_.Path());
    dispensing::CFileAdmin().MakeAuditor();
  }
  ~AuditFolder() override { platform::OverrideModuleFolder({}); }
  std::string Audit(const std::string& name) const { return folder_ / ("Auditoria/" + name); }

  testsupport::TempFolder folder_;
  testsupport::ModuleLogs logs_{folder_};
};

// 2024-03-07 23:59:58 and the seconds after it, as platform dates.
double At(int seconds) {
  if (seconds < 2) return *platform::MakeDate({2024, 3, 7, 23, 59, 58 + seconds});
  return *platform::MakeDate({2024, 3, 8, 0, 0, seconds - 2});
}

}  // namespace

TEST_F(AuditFolder, DailyFileFollowsTheDateAndARequestStaysInItsHeadersFile) {
  auto auditor = std::make_shared<CAuditor>();
  auditor->SetDiaryStore(true);
  int now = 0;
  auditor->SetClock([&] { return At(now); });
  EXPECT_EQ(auditor->OutputFileName(), Audit("240307.log"));
  ASSERT_TRUE(auditor->Save("LATE", dispensing::audHeader));
  ASSERT_TRUE(auditor->Save("LATE", dispensing::audMarkPetitionDone));

  now = 5;  // past midnight
  EXPECT_EQ(auditor->OutputFileName(), Audit("240308.log"));
  // The executor's keys and the facade's answer record go where the header went...
  ASSERT_TRUE(auditor->Save("LATE", dispensing::audMarkMsgSended));
  ASSERT_TRUE(auditor->Save("LATE", dispensing::audSetResponse, dispensing::rcvXML));
  EXPECT_TRUE(auditor->StoreInDelayed("LATE"));
  // ...and a new request starts in the new day's file.
  ASSERT_TRUE(auditor->Save("NEXT", dispensing::audHeader));
  ASSERT_TRUE(auditor->Save("NEXT", dispensing::audSetResponse, dispensing::rcvService));

  auto key = [&](const std::string& file, const std::string& id, const std::string& k) {
    return platform::GetProfileString(Audit(file), id, k, "<none>");
  };
  EXPECT_EQ(key("240307.log", "LATE", "PETICION_GENERADA"), "Si");
  EXPECT_EQ(key("240307.log", "LATE", "MENSAJE_ENVIADO"), "Si");
  EXPECT_EQ(key("240307.log", "LATE", "RESPUESTA_GENERADA"), "xml");
  EXPECT_EQ(key("240307.log", "LATE", "FECHA_ENVIO"), "23:59:58");
  EXPECT_EQ(key("240308.log", "LATE", "MENSAJE_ENVIADO"), "<none>");
  EXPECT_EQ(key("240308.log", "NEXT", "FECHA_ENVIO"), "00:00:03");
  EXPECT_EQ(key("240308.log", "NEXT", "RESPUESTA_GENERADA"), "srv");
  EXPECT_EQ(key("240307.log", "NEXT", "FECHA_ENVIO"), "<none>");

  // The same identifier again on the new day: a record of its own there.
  ASSERT_TRUE(auditor->Save("LATE", dispensing::audHeader));
  EXPECT_FALSE(auditor->StoreInDelayed("LATE"));
  EXPECT_EQ(key("240307.log", "LATE", "RESPUESTA_GENERADA"), "xml");
}

struct SectionCase {
  const char* name;
  const char* before;  // the file before the write
  const char* section;
  const char* key;
  const char* value;
};

void PrintTo(const SectionCase& row, std::ostream* os) { *os << row.name; }

class SectionWrite : public AuditFolder, public ::testing::WithParamInterface<SectionCase> {};

using audittest::Readings;
using audittest::ReadingsOf;

// Whatever the file holds, after a section write every reader reads what it
// would read from the file the whole-file writer leaves, through the index
// as through the profile reader.
TEST_P(SectionWrite, ReadsAsTheWholeFileWritersFile) {
  const SectionCase& row = GetParam();
  const std::string indexed = Audit("indexed.log"), whole = Audit("whole.log");
  for (const std::string& file : {indexed, whole}) testsupport::WriteFile(file, row.before);
  auto expectSameReadings = [&] {
    const Readings expected = ReadingsOf(whole);
    EXPECT_EQ(ReadingsOf(indexed), expected);
    for (const auto& [sectionAndKey, value] : expected) {
      const auto slash = sectionAndKey.find('/');
      EXPECT_EQ(platform::GetProfileSectionString(indexed, sectionAndKey.substr(0, slash),
                                                  sectionAndKey.substr(slash + 1), "<none>"),
                value)
          << sectionAndKey;
    }
  };
  // Write thrice: once to build the index, then through it, the value
  // shrinking and growing again.
  for (const std::string suffix : {"-again", "", "-again-and-again"}) {
    const std::string value = row.value + suffix;
    ASSERT_TRUE(platform::WriteProfileSection(indexed, row.section, {{row.key, value}}));
    ASSERT_TRUE(platform::WriteProfileString(whole, row.section, row.key, value));
    expectSameReadings();
  }
  // Someone else rewrites the file: the index notices and is rebuilt.
  for (const std::string& file : {indexed, whole}) testsupport::WriteFile(file, std::string("[zz]\nk=1\n") + row.before);
  ASSERT_TRUE(platform::WriteProfileSection(indexed, row.section, {{row.key, "after"}}));
  ASSERT_TRUE(platform::WriteProfileString(whole, row.section, row.key, "after"));
  expectSameReadings();
}

// A record reset by a retry, then filled again, never moves or rewrites the
// records after it, whose bytes stay where they were; the file stays the same
// file, and every reader reads the record's new keys. The bytes a record
// frees become a line of blanks at its end (or, a single byte, a blank at the
// end of its last line), which its growth takes back.
TEST_F(AuditFolder, RecordShrunkAndRefilledLeavesTheRecordsAfterItInPlace) {
  const std::string file = Audit("audit.log");
  const std::string full = "[R1]\r\nRESPUESTA_GENERADA=srv\r\nTEXTO_RESPUESTA=a long text\r\n";
  const std::string after = "[R2]\r\nRESPUESTA_GENERADA=srv\r\n[R3]\r\nK=1\r\n";
  testsupport::WriteFile(file, full + after);
  auto inodeOf = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto inode = inodeOf(file);
  auto blanks = [](std::size_t count) { return std::string(count, ' ') + "\r\n"; };
  const struct {
    const char* source;
    const char* text;
    std::string record;  // R1's bytes after the write
  } steps[] = {
      {"", "", "[R1]\r\nRESPUESTA_GENERADA=\r\nTEXTO_RESPUESTA=\r\n" + blanks(12)},
      {"srv", "", "[R1]\r\nRESPUESTA_GENERADA=srv\r\nTEXTO_RESPUESTA=\r\n" + blanks(9)},
      {"", "x", "[R1]\r\nRESPUESTA_GENERADA=\r\nTEXTO_RESPUESTA=x\r\n" + blanks(11)},
      {"sr", "a long text", "[R1]\r\nRESPUESTA_GENERADA=sr\r\nTEXTO_RESPUESTA=a long text \r\n"},
      {"xml", "a long text", "[R1]\r\nRESPUESTA_GENERADA=xml\r\nTEXTO_RESPUESTA=a long text\r\n"},
      {"", "", "[R1]\r\nRESPUESTA_GENERADA=\r\nTEXTO_RESPUESTA=\r\n" + blanks(12)}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.source) + "/" + step.text);
    ASSERT_TRUE(platform::WriteProfileSection(file, "R1", {{"RESPUESTA_GENERADA", step.source}, {"TEXTO_RESPUESTA", step.text}}));
    EXPECT_EQ(testsupport::ReadFile(file), step.record + after);
    EXPECT_EQ(inodeOf(file), inode);
    for (const auto& read : {platform::GetProfileString(file, "R1", "RESPUESTA_GENERADA", "<none>"),
                             platform::GetProfileSectionString(file, "R1", "RESPUESTA_GENERADA", "<none>")})
      EXPECT_EQ(read, step.source);
    EXPECT_EQ(platform::GetProfileString(file, "R1", "TEXTO_RESPUESTA", "<none>"), step.text);
    for (const auto& read : {platform::GetProfileString(file, "R2", "RESPUESTA_GENERADA", "<none>"),
                             platform::GetProfileSectionString(file, "R2", "RESPUESTA_GENERADA", "<none>")})
      EXPECT_EQ(read, "srv");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Audit, SectionWrite,
    ::testing::Values(SectionCase{"EmptyFile", "", "R1", "K", "v"},
                      SectionCase{"NewSectionAfterOthers", "[A]\r\nK=1\r\n[B]\r\nK=2\r\n", "C", "K", "v"},
                      SectionCase{"LastSectionGrows", "[A]\r\nK=1\r\n[B]\r\nK=\r\nL=x\r\n", "B", "K", "longer"},
                      SectionCase{"MiddleSectionGrows", "[A]\r\nK=1\r\n[B]\r\nK=\r\n[C]\r\nK=3\r\n", "b", "K", "xyz"},
                      SectionCase{"ShrinksInTheMiddle", "[A]\r\nK=long value\r\n[B]\r\nK=2\r\n", "A", "K", "s"},
                      SectionCase{"ShrinksByOneByte", "[A]\r\nK=12\r\n[B]\r\nK=2\r\n", "A", "K", "1"},
                      SectionCase{"LastSectionShrinks", "[A]\r\nK=1\r\n[B]\r\nK=long value\r\n", "B", "K", "s"},
                      SectionCase{"FirstOfTwoSameNamedSections", "[A]\r\nK=1\r\n[a]\r\nK=2\r\n", "A", "K", "v"},
                      SectionCase{"UnixLineEnds", "[A]\nK=1\n", "B", "K", "v"},
                      SectionCase{"LoneCarriageReturns", "[A]\rK=1\r[B]\rK=2\r[C]\rK=3\r", "B", "K", "v"},
                      SectionCase{"NoLineEndAtTheEnd", "[A]\r\nK=1", "A", "L", "v"},
                      SectionCase{"BlanksAroundTheName", "  [ A ]  \r\nK=1\r\n", "a", "K", "22"},
                      SectionCase{"ByteOrderMark", "\xEF\xBB\xBF[A]\r\nK=1\r\n[B]\r\nK=2\r\n", "A", "K", "v"},
                      SectionCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", "A", "K", "v"}),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

TEST_F(AuditFolder, SectionWritesOfSeveralProcessesAreNeverLost) {
  const std::string file = Audit("audit.log");
  constexpr int kProcesses = 4, kRecords = 60;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = true;
      for (int r = 0; r < kRecords; ++r) {
        const std::string id = "P" + std::to_string(p) + "R" + std::to_string(r);
        ok &= platform::WriteProfileSection(file, id, {{"FECHA_ENVIO", "x"}, {"RESPUESTA_GENERADA", ""}});
        // Another process's record, grown while others are added after it.
        const std::string other = "P" + std::to_string((p + 1) % kProcesses) + "R" + std::to_string(r / 2);
        platform::WriteProfileSection(file, other, {{"MENSAJE_ENVIADO", "Si"}});
        ok &= platform::WriteProfileSection(file, id, {{"RESPUESTA_GENERADA", "srv"}});
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcesses; ++p)
    for (int r = 0; r < kRecords; ++r) {
      const std::string id = "P" + std::to_string(p) + "R" + std::to_string(r);
      EXPECT_EQ(platform::GetProfileString(file, id, "RESPUESTA_GENERADA"), "srv") << id;
      EXPECT_EQ(platform::GetProfileString(file, id, "FECHA_ENVIO"), "x") << id;
      EXPECT_EQ(platform::GetProfileSectionString(file, id, "RESPUESTA_GENERADA"), "srv") << id;
    }
  EXPECT_EQ(testsupport::ModeOf(file), 0600u);
}

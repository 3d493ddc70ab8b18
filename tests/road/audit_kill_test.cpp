// A writer of the audit file killed in the middle of its work, a real
// process each time: stopped before each of its writes in turn (and after
// each sector of a write, where a kill or a power cut can cut it), and at
// random moments while records grow and shrink in a large file. Every other
// record stays byte for byte where it was, the record written reads as it
// did before or as it does after, and the indexed reader and the profile
// reader agree once the next writer has been by.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audit_writer_text.h"
#include "child_process.h"
#include "platform/profile.h"
#include "platform/profile_section.h"
#include "platform/text.h"
#include "profile_readings.h"
#include "temp_app.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

using Keys = std::vector<std::pair<std::string, std::string>>;

// A record as dispensings older than record rooms left it.
std::string OldRecord(const std::string& id) {
  return "[" + id +
         "]\r\nFECHA_ENVIO=23/01/02 10:11:12\r\nPETICION_GENERADA=Si\r\nMENSAJE_ENVIADO=Si\r\n"
         "MENSAJE_RECIBIDO=Si\r\nRESPUESTA_GENERADA=srv\r\nTEXTO_RESPUESTA=\r\n";
}

std::string OldRecords(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += OldRecord("R" + std::to_string(i));
  return text;
}

const Keys kRetryHeader{{"FECHA_ENVIO", "24/05/06 07:08:09"}, {"PETICION_GENERADA", "No"},
                        {"MENSAJE_ENVIADO", "No"},           {"MENSAJE_RECIBIDO", "No"},
                        {"RESPUESTA_GENERADA", ""},          {"TEXTO_RESPUESTA", ""}};
const std::vector<std::string> kKeyNames{"FECHA_ENVIO",      "PETICION_GENERADA",  "MENSAJE_ENVIADO",
                                         "MENSAJE_RECIBIDO", "RESPUESTA_GENERADA", "TEXTO_RESPUESTA"};

// One section of a file: its name, where its header line starts, and its
// bytes up to the next header line.
struct Record {
  std::string name;
  std::size_t offset;
  std::string bytes;
};

std::vector<Record> RecordsOf(const std::string& text) {
  std::vector<Record> records;
  for (std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    const std::size_t open = line.find_first_not_of(" \t");
    if (open != std::string_view::npos && line[open] == '[') {
      std::string name(platform::text::Trim(line.substr(open + 1, line.find(']') - open - 1)));
      records.push_back({name, pos, {}});
    }
    if (!records.empty()) records.back().bytes += line;
    pos = end;
  }
  return records;
}

std::map<std::string, std::string> ValuesOf(const std::string& file, const std::string& section) {
  const platform::ProfileReading reading(file);
  std::map<std::string, std::string> values;
  for (const std::string& key : kKeyNames) values[key] = reading.Get(section, key, "<none>");
  return values;
}

// The audit writer, started with its standard output on a pipe of ours.
class Writer {
 public:
  Writer(const std::vector<std::string>& args, const std::string& errors) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argv{AUDIT_WRITER};
    argv.insert(argv.end(), args.begin(), args.end());
    try {
      pid_ = testsupport::detail::Spawn(argv, ends[1], errors);
    } catch (...) {
      ::close(ends[0]);
      ::close(ends[1]);
      throw;
    }
    ::close(ends[1]);
    out_ = ends[0];
  }
  ~Writer() {
    Kill();
    ::close(out_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The next line it reports; "" once it has ended.
  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ExitStatus();
  }
  // -1 when it did not exit by itself.
  int ExitStatus() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

struct KillCase {
  const char* name;
  std::string before;  // the file
  std::string section;
  Keys keys;
};

void PrintTo(const KillCase& row, std::ostream* out) { *out << row.name; }

class KilledWriter : public testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override {
    const KillCase& row = GetParam();
    WriteFile(folder_ / "before.log", row.before);
    before_ = ValuesOf(folder_ / "before.log", row.section);
    WriteFile(folder_ / "after.log", row.before);
    for (const auto& [key, value] : row.keys)
      ASSERT_TRUE(platform::WriteProfileString(folder_ / "after.log", row.section, key, value));
    after_ = ValuesOf(folder_ / "after.log", row.section);
    ASSERT_NE(before_, after_);
  }

  // The write of the row, by a writer stopped at its `stopAt`-th write and
  // killed; "" when it ended first, else its report.
  std::string Run(long stopAt, long cut) {
    const KillCase& row = GetParam();
    WriteFile(file_, row.before);
    fs::remove(platform::SectionIndexFile(file_));
    std::vector<std::string> args{"write", file_, std::to_string(stopAt), std::to_string(cut), row.section};
    for (const auto& [key, value] : row.keys) args.push_back(key + "=" + value);
    Writer writer(args, folder_ / "writer.err");
    const std::string report = writer.ReadLine();
    if (report.empty()) {
      EXPECT_EQ(writer.ExitStatus(), 0) << ReadFile(folder_ / "writer.err");
    }
    return report;
  }

  // What every reader finds now, and after the next writer has been by.
  void ExpectOldOrNew(bool ended) {
    const KillCase& row = GetParam();
    const std::string text = ReadFile(file_);
    for (const Record& record : RecordsOf(row.before)) {
      if (platform::text::EqualNoCase(record.name, row.section)) continue;
      EXPECT_EQ(text.substr(record.offset, record.bytes.size()), record.bytes) << "record " << record.name;
    }
    const auto values = ValuesOf(file_, row.section);
    if (ended) EXPECT_EQ(values, after_);
    else EXPECT_TRUE(values == before_ || values == after_) << testing::PrintToString(values);

    ASSERT_TRUE(platform::WriteProfileSection(file_, "NEXT", {{"K", "1"}}));
    EXPECT_EQ(ValuesOf(file_, row.section), values);
    const audittest::Readings readings = audittest::ReadingsOf(file_);
    EXPECT_EQ(readings.count("next/k") ? readings.at("next/k") : "<none>", "1");
    for (const auto& [sectionAndKey, value] : readings) {
      const auto slash = sectionAndKey.find('/');
      EXPECT_EQ(platform::GetProfileSectionString(file_, sectionAndKey.substr(0, slash), sectionAndKey.substr(slash + 1),
                                                  "<none>"),
                value)
          << sectionAndKey;
    }
  }

  testsupport::TempFolder folder_;
  const std::string file_ = folder_ / "audit.log";
  std::map<std::string, std::string> before_, after_;
};

}  // namespace

TEST_P(KilledWriter, LeavesEachRecordAsBeforeOrAsAfterAtEveryStep) {
  for (long stopAt = 1;; ++stopAt) {
    SCOPED_TRACE("stopped at write " + std::to_string(stopAt));
    const std::string report = Run(stopAt, 0);
    if (report.empty()) {
      ExpectOldOrNew(true);
      break;
    }
    ExpectOldOrNew(false);
    // "stopped t N": a write into the file itself, crossing N sector boundaries.
    if (report.starts_with("stopped t "))
      for (long cut = 1, boundaries = std::stol(report.substr(10)); cut <= boundaries; ++cut) {
        SCOPED_TRACE("cut at its sector boundary " + std::to_string(cut));
        ASSERT_EQ(Run(stopAt, cut), report);
        ExpectOldOrNew(false);
      }
    ASSERT_LT(stopAt, 40) << "the write never ends";
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Audit, KilledWriter,
    testing::Values(
        // The new record crosses the sector boundary at 1536.
        KillCase{"NewRecord", OldRecords(10), "R10", kRetryHeader},
        // R1 lies within the first sector, R3 across the first sector boundary.
        KillCase{"RetryWithinOneSector", OldRecords(8), "R1", kRetryHeader},
        KillCase{"RetryAcrossASectorBoundary", OldRecords(8), "r3", kRetryHeader},
        KillCase{"AnswerGrowsIntoTheRoom",
                 "[R0]\r\nFECHA_ENVIO=x\r\nRESPUESTA_GENERADA=\r\nTEXTO_RESPUESTA=\r\n" + std::string(30, ' ') + "\r\n" +
                     OldRecords(4),
                 "R0", {{"RESPUESTA_GENERADA", "srv"}}},
        KillCase{"TextGrowsPastTheRoom", OldRecords(8), "R3",
                 {{"RESPUESTA_GENERADA", "xml"}, {"TEXTO_RESPUESTA", std::string(300, 't')}}},
        // A copy of R3 cut short by an earlier kill, shadowed by the first:
        // it must never come to be read.
        KillCase{"RecordWithALaterCopy", OldRecords(8) + "[r3]\r\nFECHA_ENVIO=2", "R3",
                 {{"TEXTO_RESPUESTA", std::string(100, 't')}}},
        KillCase{"ByteOrderMark", "\xEF\xBB\xBF" + OldRecords(4), "R0",
                 {{"TEXTO_RESPUESTA", std::string(100, 't')}}}),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// Records grown and shrunk all the while by a writer killed at a random
// moment, again and again, in a file of five thousand records.
TEST(KilledGrowth, AtRandomMomentsLeavesEveryOtherRecordByteForByte) {
  constexpr int kRecords = 5000, kGrown = 4, kKills = 12;
  testsupport::TempFolder folder;
  const std::string file = folder / "audit.log";
  std::string before;
  for (int i = 0; i < kRecords; ++i) before += OldRecord("OLD" + std::to_string(i));
  WriteFile(file, before);
  const std::vector<Record> records = RecordsOf(before);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kRecords));

  std::mt19937 random(20240601);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    {
      Writer writer({"grow", file, std::to_string(kGrown)}, folder / "writer.err");
      ASSERT_EQ(writer.ReadLine(), "ready") << ReadFile(folder / "writer.err");
      // The moment of the kill is the test's subject: any moment must do.
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
    }
    const std::string text = ReadFile(file);
    int damaged = 0;
    for (std::size_t i = kGrown; i < records.size(); ++i)
      if (text.compare(records[i].offset, records[i].bytes.size(), records[i].bytes) != 0 && ++damaged <= 3)
        ADD_FAILURE() << records[i].name << " changed: "
                      << text.substr(records[i].offset, records[i].bytes.size());
    EXPECT_EQ(damaged, 0);

    ASSERT_TRUE(platform::WriteProfileSection(file, "NEXT" + std::to_string(kill), {{"K", "1"}}));
    const platform::ProfileReading reading(file);
    for (int r = 0; r < kGrown; ++r) {
      const std::string id = "OLD" + std::to_string(r);
      const std::string number = reading.Get(id, "RESPUESTA_GENERADA"), textRead = reading.Get(id, "TEXTO_RESPUESTA");
      if (number != "srv" || !textRead.empty()) {
        const bool counted = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
        EXPECT_TRUE(counted && textRead == audittest::TextOf(std::stol(number))) << id << ": " << number << " " << textRead;
      }
      EXPECT_EQ(reading.Get(id, "FECHA_ENVIO"), "23/01/02 10:11:12") << id;
      for (const char* key : {"RESPUESTA_GENERADA", "TEXTO_RESPUESTA", "FECHA_ENVIO"})
        EXPECT_EQ(platform::GetProfileSectionString(file, id, key), reading.Get(id, key)) << id << " " << key;
    }
    if (HasFailure()) break;
  }
}

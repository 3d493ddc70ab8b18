// A writer of the audit file killed in the middle of its work, a real
// process each time: stopped before each of its writes in turn (and after
// each sector of a write, where a kill or a power cut can cut it), and at
// random moments while records grow and shrink in a large file. Every other
// record stays byte for byte where it was, the record written reads as it
// did before or as it does after, and the indexed reader and the profile
// reader agree once the next writer has been by.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audit_writer_text.h"
#include "killed_writer.h"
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

// Every key the profile reader reads from the file, the indexed reader reads
// the same.
void ExpectIndexedReaderAgrees(const std::string& file) {
  for (const auto& [sectionAndKey, value] : audittest::ReadingsOf(file)) {
    const auto slash = sectionAndKey.find('/');
    EXPECT_EQ(platform::GetProfileSectionString(file, sectionAndKey.substr(0, slash), sectionAndKey.substr(slash + 1),
                                                "<none>"),
              value)
        << sectionAndKey;
  }
}

std::map<std::string, std::string> ValuesOf(const std::string& file, const std::string& section) {
  const platform::ProfileReading reading(file);
  std::map<std::string, std::string> values;
  for (const std::string& key : kKeyNames) values[key] = reading.Get(section, key, "<none>");
  return values;
}

using Writer = audittest::AuditWriter;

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

  // What every reader finds now, before any other writer has been by (the
  // index serves some of those reads, whatever the stop left), and after the
  // next writer has been by.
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
    {
      SCOPED_TRACE("before the next writer");
      ExpectIndexedReaderAgrees(file_);
    }

    ASSERT_TRUE(platform::WriteProfileSection(file_, "NEXT", {{"K", "1"}}));
    EXPECT_EQ(ValuesOf(file_, row.section), values);
    const audittest::Readings readings = audittest::ReadingsOf(file_);
    EXPECT_EQ(readings.count("next/k") ? readings.at("next/k") : "<none>", "1");
    ExpectIndexedReaderAgrees(file_);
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

// A torn tail: what a writer killed in the middle of its append leaves at the
// end of the file. Nobody reads it, the index keeps serving every reader in
// the meantime, and the next writer cuts it off, touching no other byte, so
// that the file goes on as the same writes without the stop leave it.
namespace {

// What this thread has read and written so far, as the kernel counts it: a
// reader or writer the index serves reads and writes a few pages, one that
// takes the whole-file path reads (and writes) the whole file.
struct Io {
  long long read = 0, written = 0;
};

Io IoOfThisThread() {
  std::ifstream in("/proc/thread-self/io");
  Io io;
  std::string name;
  long long value = 0;
  while (in >> name >> value) {
    if (name == "rchar:") io.read = value;
    if (name == "wchar:") io.written = value;
  }
  return io;
}

// "" when the files hold the same bytes, else where they first differ.
std::string Difference(const std::string& file, const std::string& twin) {
  const std::string a = ReadFile(file), b = ReadFile(twin);
  if (a == b) return {};
  const std::size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ": " +
         testing::PrintToString(a.substr(from, 80)) + " / " + testing::PrintToString(b.substr(from, 80));
}

std::uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

constexpr int kTornRecords = 1000;

class TornTail : public testing::Test {
 protected:
  // `before` in the file and in its twin, each with its index built by a
  // write that appends nothing.
  void Start(const std::string& before) {
    for (const std::string& file : {file_, twin_}) {
      WriteFile(file, before);
      ASSERT_TRUE(platform::WriteProfileSection(file, "R0", {{"MENSAJE_ENVIADO", "No"}}));
    }
    fileInode_ = InodeOf(file_);
    indexInode_ = InodeOf(platform::SectionIndexFile(file_));
    ASSERT_NE(indexInode_, 0u);
  }

  // The write of `keys` into `section`, stopped in its append at the end of
  // the file after `cut` bytes of it and killed; then the next writers: a
  // mark that appends nothing, and the write again. The twin takes the same
  // writes unstopped. The length of the torn tail.
  std::size_t TearAndRepair(const std::string& section, const Keys& keys, long cut) {
    const std::string untorn = ReadFile(file_);
    const std::map<std::string, std::string> before = ValuesOf(file_, section);
    const std::string report = audittest::TearAnAppend(file_, section, keys, cut, folder_ / "writer.err");
    EXPECT_TRUE(report.starts_with("stopped t ")) << report << ReadFile(folder_ / "writer.err");
    const std::string torn = ReadFile(file_);
    EXPECT_GT(torn.size(), untorn.size());
    EXPECT_TRUE(torn.starts_with(untorn));

    {
      SCOPED_TRACE("torn, before the next writer");
      EXPECT_EQ(ValuesOf(file_, section), before);
      const platform::ProfileReading whole(file_);
      for (const std::string& id : {section, std::string("R0"), std::string("R1"),
                                    "R" + std::to_string(kTornRecords - 1)})
        for (const std::string& key : kKeyNames) {
          const Io start = IoOfThisThread();
          const std::string read = platform::GetProfileSectionString(file_, id, key, "<none>");
          const Io spent{IoOfThisThread().read - start.read, 0};
          EXPECT_EQ(read, whole.Get(id, key, "<none>")) << id << "/" << key;
          EXPECT_LT(spent.read, static_cast<long long>(untorn.size() / 4)) << "the index did not serve " << id;
        }
    }

    const Keys mark{{"MENSAJE_RECIBIDO", ++writes_ % 2 ? "No" : "Si"}};
    for (const auto& [id, write] : {std::pair{std::string("R1"), mark}, std::pair{section, keys}}) {
      SCOPED_TRACE("the next writer, into " + id);
      const Io start = IoOfThisThread();
      EXPECT_TRUE(platform::WriteProfileSection(file_, id, write));
      const Io now = IoOfThisThread();
      EXPECT_TRUE(platform::WriteProfileSection(twin_, id, write));
      EXPECT_EQ(Difference(file_, twin_), "");
      EXPECT_LT(now.read - start.read, static_cast<long long>(untorn.size() / 4)) << "read whole";
      EXPECT_LT(now.written - start.written, static_cast<long long>(untorn.size() / 4)) << "written whole";
    }
    EXPECT_EQ(InodeOf(file_), fileInode_) << "the file was written anew";
    EXPECT_EQ(InodeOf(platform::SectionIndexFile(file_)), indexInode_) << "the index was rebuilt";
    EXPECT_EQ(ValuesOf(file_, section), ValuesOf(twin_, section));
    return torn.size() - untorn.size();
  }

  testsupport::TempFolder folder_;
  const std::string file_ = folder_ / "audit.log", twin_ = folder_ / "twin.log";
  std::uint64_t fileInode_ = 0, indexInode_ = 0;
  int writes_ = 0;
};

}  // namespace

// Another file put in the torn one's place, under the same inode and as long
// as the index says the file is (a copy written over it, or a new file that
// took the inode of a removed one), is no torn file: the index serves no read
// of it, and the next writer rebuilds the index.
TEST_F(TornTail, AnotherFileInItsPlaceIsReadWhole) {
  Start(OldRecords(kTornRecords));
  const std::string untorn = ReadFile(file_);
  ASSERT_EQ(audittest::TearAnAppend(file_, "NEW", kRetryHeader, 40, folder_ / "writer.err").substr(0, 10), "stopped t ");
  std::string other = untorn;
  for (auto at = other.find("[R"); at != std::string::npos; at = other.find("[R", at)) other[++at] = 'Q';
  {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);  // the same inode, its bytes replaced
    out << other;
  }
  ASSERT_EQ(InodeOf(file_), fileInode_);
  const std::string last = "Q" + std::to_string(kTornRecords - 1);
  for (const std::string id : {"Q0", "Q3", "R3", last.c_str()})
    EXPECT_EQ(platform::GetProfileSectionString(file_, id, "FECHA_ENVIO", "<none>"),
              platform::GetProfileString(file_, id, "FECHA_ENVIO", "<none>"))
        << id;
  ASSERT_TRUE(platform::WriteProfileSection(file_, "Q3", {{"RESPUESTA_GENERADA", "xml"}}));
  EXPECT_NE(InodeOf(platform::SectionIndexFile(file_)), indexInode_) << "the index was not rebuilt";
  for (const std::string id : {"Q3", "R3", last.c_str()})
    EXPECT_EQ(platform::GetProfileSectionString(file_, id, "RESPUESTA_GENERADA", "<none>"),
              platform::GetProfileString(file_, id, "RESPUESTA_GENERADA", "<none>"))
        << id;
  EXPECT_EQ(platform::GetProfileString(file_, "Q3", "RESPUESTA_GENERADA", "<none>"), "xml");
}

// Bytes another hand adds after a stopped append that had written nothing
// yet are no torn tail when a reader would read them, or read the lines
// before them otherwise: every reader reads them, through the index or not,
// before the next writer and after it, which keeps them.
TEST(TornTailOrNot, WhatAnotherHandAppendsIsRead) {
  const struct {
    const char* name;
    std::string before, added;
  } rows[] = {
      {"NamedSection", OldRecords(3), "[X]\r\nK=1\r\n"},
      {"NamedAfterUnnamed", OldRecords(3), "[]Y]\r\nK=0\r\n[X]\r\nK=1\r\n"},
      {"KeysOfTheLastSection", OldRecords(3), "L=3\r\nM=4\r\n"},
      {"GluedToALastLineWithoutItsEnd", OldRecords(3) + "[A]\r\nK=1", "[X]\r\nL=2\r\n"},
      {"AfterACrAloneThatEndsNoLineForTheSectionReader", OldRecords(3) + "[A]\r\nK=1", "\r[X]\r\nL=2\r\n"},
  };
  testsupport::TempFolder folder;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = folder / (std::string(row.name) + ".log");
    WriteFile(file, row.before);
    ASSERT_TRUE(platform::WriteProfileSection(file, "R0", {{"MENSAJE_ENVIADO", "No"}}));
    ASSERT_EQ(audittest::TearAnAppend(file, "NEW", kRetryHeader, 0, folder / "writer.err").substr(0, 10), "stopped t ");
    {
      std::ofstream out(file, std::ios::binary | std::ios::app);
      out << row.added;
    }
    {
      SCOPED_TRACE("before the next writer");
      ExpectIndexedReaderAgrees(file);
    }
    ASSERT_TRUE(platform::WriteProfileSection(file, "NEXT", {{"K", "1"}}));
    EXPECT_NE(ReadFile(file).find(row.added), std::string::npos) << "cut off";
    ExpectIndexedReaderAgrees(file);
  }
}

// A new record's append stopped after each of its bytes in turn: right after
// the CR of its first line (a lone CR at the very end of the file), within a
// key, with its line ends cut, whole but without its name.
TEST_F(TornTail, NewRecordStoppedAtEveryByteIsCutOffWhileTheIndexServes) {
  Start(OldRecords(kTornRecords));
  for (long cut = 1;; ++cut) {
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    const std::string section = "N" + std::to_string(1000 + cut);
    const std::size_t torn = TearAndRepair(section, kRetryHeader, cut);
    if (HasFailure() || torn < static_cast<std::size_t>(cut)) break;  // the whole record, unnamed
    ASSERT_LT(cut, 1000) << "the append never ends";
  }
}

std::string WithUnixLineEnds(std::string text) {
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

// The k-th write of a row: a section and its keys.
using TornWrite = std::function<std::pair<std::string, Keys>(int k)>;

struct TornCase {
  const char* name;
  std::string before;
  TornWrite write;
  std::vector<long> cuts;  // the k-th write is stopped after cuts[k] bytes of its append
};

void PrintTo(const TornCase& row, std::ostream* out) { *out << row.name; }

class TornTails : public TornTail, public testing::WithParamInterface<TornCase> {};

TEST_P(TornTails, AreCutOffWhileTheIndexServes) {
  const TornCase& row = GetParam();
  Start(row.before);
  for (std::size_t k = 0; k < row.cuts.size(); ++k) {
    SCOPED_TRACE("cut after byte " + std::to_string(row.cuts[k]));
    const auto [section, keys] = row.write(static_cast<int>(k));
    TearAndRepair(section, keys, row.cuts[k]);
    if (HasFailure()) break;
  }
}

// A new record's header, a new identifier each time.
std::pair<std::string, Keys> NewRecord(int k) { return {"NEW" + std::to_string(k), kRetryHeader}; }

INSTANTIATE_TEST_SUITE_P(
    Audit, TornTails,
    testing::Values(
        // R3's new copy ("[]3]" before its name), its text longer each time,
        // cut right after the CR of its header line, within its text, and
        // whole but unnamed; the old copy stays the one read until the write
        // is done again.
        TornCase{"MovedCopy", OldRecords(kTornRecords),
                 [](int k) {
                   return std::pair<std::string, Keys>{
                       "R3", {{"RESPUESTA_GENERADA", "xml"}, {"TEXTO_RESPUESTA", std::string(300 * (k + 1), 't')}}};
                 },
                 {5, 100, 100000}},
        // The last line had no line end: the append's owed CR LF, cut after its
        // CR, and after the record's opening bracket.
        TornCase{"LineEndOwedToTheLastLine", OldRecords(kTornRecords) + "[A]\r\nK=1", NewRecord, {1}},
        TornCase{"OwedLineEndWhole", OldRecords(kTornRecords) + "[A]\r\nK=1", NewRecord, {3}},
        TornCase{"UnixLineEnds", WithUnixLineEnds(OldRecords(kTornRecords)), NewRecord, {5, 6, 30}}),
    [](const testing::TestParamInfo<TornCase>& info) { return std::string(info.param.name); });

// A tail torn before the index was told of the append (a file torn before
// writers told it, or a stop whose word to the index was lost): the next
// writer reads the whole file once, as after any change it was not told of,
// but the CR that ends the file is no sign of lines ended by a CR alone: the
// file is not written anew, that line gets its LF, and the index serves again.
TEST(TornTailUntold, EndingInACrGetsItsLineFeedAndTheIndexServesAgain) {
  testsupport::TempFolder folder;
  const std::string file = folder / "audit.log", twin = folder / "twin.log";
  const std::string before = OldRecords(kTornRecords) + "[]NEW]\r";
  WriteFile(file, before);
  WriteFile(twin, before + "\n");
  const std::uint64_t inode = InodeOf(file);
  ASSERT_TRUE(platform::WriteProfileSection(file, "NEXT", kRetryHeader));
  ASSERT_TRUE(platform::WriteProfileSection(twin, "NEXT", kRetryHeader));
  EXPECT_EQ(Difference(file, twin), "");
  EXPECT_EQ(InodeOf(file), inode) << "written anew whole";
  for (const std::string& id : {std::string("NEXT"), std::string("R5")}) {
    const Io start = IoOfThisThread();
    const std::string read = platform::GetProfileSectionString(file, id, "FECHA_ENVIO", "<none>");
    EXPECT_LT(IoOfThisThread().read - start.read, static_cast<long long>(before.size() / 4)) << "read whole";
    EXPECT_EQ(read, platform::GetProfileString(file, id, "FECHA_ENVIO", "<none>"));
  }
}

// A file whose lines really end in a CR alone keeps the whole-file path,
// whatever ends it: each section write leaves the bytes the whole-file
// writer leaves.
TEST(LinesEndedByACrAlone, KeepTheWholeFilePath) {
  for (const std::string before : {"[A]\rK=1\r[B]\rK=2\r", "[A]\rK=1\r[B]\rK=2", "[A]\r\nK=1\r[B]\r\nK=2\r\n",
                                   "[A]\r\nK=1\r\n[B]\rK=2\r"}) {
    SCOPED_TRACE(testing::PrintToString(before));
    testsupport::TempFolder folder;
    const std::string file = folder / "sectioned.log", twin = folder / "whole.log";
    WriteFile(file, before);
    WriteFile(twin, before);
    for (const auto& [section, key] : {std::pair{"B", "L"}, std::pair{"B", "K"}, std::pair{"C", "K"}}) {
      ASSERT_TRUE(platform::WriteProfileSection(file, section, {{key, "a longer value"}}));
      ASSERT_TRUE(platform::WriteProfileString(twin, section, key, "a longer value"));
      EXPECT_EQ(Difference(file, twin), "") << section << "/" << key;
    }
  }
}

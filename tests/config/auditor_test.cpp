// CAuditor: the audit records, their file modes and the late-answer question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "interface/auditor.h"
#include "interface/file_admin.h"
#include "platform/convert.h"
#include "platform/profile.h"
#include "platform/profile_section.h"

namespace fs = std::filesystem;
using configtest::ModuleFolder;
using configtest::ErrorNumbers;
using dispensing::CAuditor;
using testsupport::ReadFile;

namespace {

// The six keys of an audit record, in the order the header writes them.
const std::vector<std::string> kKeys = {"FECHA_ENVIO",      "PETICION_GENERADA",  "MENSAJE_ENVIADO",
                                        "MENSAJE_RECIBIDO", "RESPUESTA_GENERADA", "TEXTO_RESPUESTA"};
// Text logged with error 32006 when an identifier is refused.
const std::string kNoId = "No se encuentra el identificador de la preescripción";

// Reads one record back as a map. Keys that are absent are left out, while keys present without a
// value are kept as "", so comparing two maps also shows a key that was lost or added.
std::map<std::string, std::string> Record(const std::string& file, const std::string& id) {
  std::map<std::string, std::string> record;
  for (const std::string& key : kKeys) {
    std::string value = platform::GetProfileString(file, id, key, "<missing>");
    if (value != "<missing>") record[key] = value;
  }
  return record;
}

// A fresh module folder with its audit directory and an auditor working in it. folder is declared
// first so that it exists before the constructor runs and is destroyed after the auditor.
struct Audit {
  ModuleFolder folder;
  std::shared_ptr<CAuditor> auditor;
  Audit() {
    // Makes the Auditoria directory. Save doesn't make it and fails with error 75 when it is
    // missing.
    dispensing::CFileAdmin().MakeAuditor();
    auditor = std::make_shared<CAuditor>();
  }
};

std::string Today() { return platform::FormatDate(platform::Now(), "yymmdd"); }

// One call of Save and the single key it should change. response and text are optional because
// most actions use neither.
struct ActionCase {
  dispensing::AuditTypeEnum action;
  std::optional<dispensing::ReceivedTypeEnum> response;
  std::optional<std::string> text;
  const char* key;  // nullptr: nothing changes
  const char* value;
};

// Run in this order on one record, each row building on the ones before: the missing response, for
// instance, has to clear the "int" of the row above it. A response outside the enum is written as
// empty text, and an unknown action changes nothing yet still counts as success.
const std::vector<ActionCase> kActions = {
    {dispensing::audMarkPetitionDone, {}, {}, "PETICION_GENERADA", "Si"},
    {dispensing::audMarkMsgSended, {}, {}, "MENSAJE_ENVIADO", "Si"},
    {dispensing::audMarkMsgReceived, {}, {}, "MENSAJE_RECIBIDO", "Si"},
    {dispensing::audSetResponse, dispensing::rcvService, {}, "RESPUESTA_GENERADA", "srv"},
    {dispensing::audSetResponse, dispensing::rcvXML, {}, "RESPUESTA_GENERADA", "xml"},
    {dispensing::audSetResponse, dispensing::rcvIni, {}, "RESPUESTA_GENERADA", "ini"},
    {dispensing::audSetResponse, dispensing::rcvInternal, {}, "RESPUESTA_GENERADA", "int"},
    {dispensing::audSetResponse, std::nullopt, {}, "RESPUESTA_GENERADA", ""},
    {dispensing::audSetResponse, static_cast<dispensing::ReceivedTypeEnum>(9), {}, "RESPUESTA_GENERADA", ""},
    {dispensing::audSetTextResponse, {}, "texto libre", "TEXTO_RESPUESTA", "texto libre"},
    {dispensing::audSetTextResponse, {}, std::nullopt, "TEXTO_RESPUESTA", ""},
    {static_cast<dispensing::AuditTypeEnum>(7), {}, {}, nullptr, nullptr},
};

TEST(Auditor, SaveEachActionInBothFiles) {
  for (bool daily : {false, true}) {
    SCOPED_TRACE(daily ? "daily file" : "single file");
    // Built anew for each round, so the daily round starts with an empty directory and the default
    // settings.
    Audit audit;
    const std::string day = Today();
    audit.auditor->SetDiaryStore(daily);
    const std::string file = audit.auditor->OutputFileName();
    if (daily) EXPECT_EQ(file, audit.folder / "Auditoria/" + day + ".log");
    else EXPECT_EQ(file, audit.folder / "Auditoria/audit.log");

    ASSERT_TRUE(audit.auditor->Save("R1", dispensing::audHeader));
    // The daily file has the date in its name, so its records carry the time alone; the single
    // file puts the date in front.
    const std::string time = R"(\d{2}:\d{2}:\d{2})";
    // regex_match must cover the whole file, so this also proves that the header writes nothing
    // else: six keys in fixed order, then a line of 30 blanks, with CRLF line ends throughout.
    std::regex header("\\[R1\\]\r\nFECHA_ENVIO=" + (daily ? time : R"(\d{2}/\d{2}/\d{2} )" + time) +
                      "\r\nPETICION_GENERADA=No\r\nMENSAJE_ENVIADO=No\r\nMENSAJE_RECIBIDO=No\r\n"
                      "RESPUESTA_GENERADA=\r\nTEXTO_RESPUESTA=\r\n {30}\r\n");
    EXPECT_TRUE(std::regex_match(ReadFile(file), header)) << ReadFile(file);
    // The file is created readable and writable by its owner only.
    EXPECT_EQ(configtest::ModeOf(file), 0600u);

    // Starts from the header's values and is carried along through the rows. Comparing the whole
    // record after each Save shows a change to a key the action should have left alone.
    auto expected = Record(file, "R1");
    for (const ActionCase& row : kActions) {
      SCOPED_TRACE(std::to_string(row.action) + " " + (row.value ? row.value : "-"));
      EXPECT_TRUE(audit.auditor->Save("R1", row.action, row.response, row.text));
      if (row.key) expected[row.key] = row.value;
      EXPECT_EQ(Record(file, "R1"), expected);
    }
    EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
  }
}

// A second header for a known identifier puts the starting values back into the section it already
// has. Two '[' in the file, for R1 and R2, show that no second [R1] was added.
TEST(Auditor, HeaderAgainResetsTheRecord) {
  Audit audit;
  CAuditor& auditor = *audit.auditor;
  auditor.Save("R1", dispensing::audHeader);
  auditor.Save("R2", dispensing::audHeader);
  auditor.Save("R1", dispensing::audMarkMsgSended);
  auditor.Save("R1", dispensing::audSetResponse, dispensing::rcvInternal);
  auditor.Save("R1", dispensing::audHeader);
  const std::string text = ReadFile(auditor.OutputFileName());
  EXPECT_EQ(std::count(text.begin(), text.end(), '['), 2);
  auto record = Record(auditor.OutputFileName(), "R1");
  EXPECT_EQ(record["MENSAJE_ENVIADO"], "No");
  EXPECT_EQ(record["RESPUESTA_GENERADA"], "");
  EXPECT_EQ(record.size(), 6u);
}

// With auditing off, Save reports success without touching the disk. The empty identifier passes
// too, though it is refused when auditing is on: the switch comes before the check of the
// identifier.
TEST(Auditor, AuditingOffWritesNothing) {
  Audit audit;
  audit.auditor->SetEnable(false);
  for (const ActionCase& row : kActions) EXPECT_TRUE(audit.auditor->Save("R1", row.action, row.response, row.text));
  EXPECT_TRUE(audit.auditor->Save("R1", dispensing::audHeader));
  EXPECT_TRUE(audit.auditor->Save("", dispensing::audHeader));
  EXPECT_TRUE(fs::is_empty(audit.folder / "Auditoria"));
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
}

TEST(Auditor, RefusedIdentifiersAre32006) {
  Audit audit;
  // The identifier becomes a section name in the file. A "]" would end the header early and a line
  // break followed by "[" would begin another section; the empty text, a path and a blank are
  // refused as well.
  for (std::string id : {"", "a]b", "x\r\n[y", "../x", "a b"}) {
    SCOPED_TRACE(testing::PrintToString(id));
    // Emptied for each identifier, so that the comparison below sees exactly one error for each
    // refusal.
    common::objError().ResetErrorsCollection();
    EXPECT_FALSE(audit.auditor->Save(id, dispensing::audHeader));
    EXPECT_EQ(ErrorNumbers(), std::vector<int>{32006});
    EXPECT_EQ(audit.folder.LogLines().back(), "CAuditor.Save:(32006)" + kNoId);
  }
  // The refusal comes before the file is opened: not even an empty one is left behind.
  EXPECT_TRUE(fs::is_empty(audit.folder / "Auditoria"));
}

TEST(Auditor, UnwritableFileIsReported) {
  Audit audit;
  fs::remove(audit.folder / "Auditoria");  // the callers' MakeAuditor did not happen
  // The failure is both returned as false and recorded as error 75; Save doesn't throw it at the
  // caller.
  EXPECT_FALSE(audit.auditor->Save("R1", dispensing::audHeader));
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{75});
}

// An answer is late when the record already has a value in RESPUESTA_GENERADA. A missing file, a
// missing section and an empty key all mean "not yet" and are no errors.
TEST(Auditor, StoreInDelayedAsksForTheAnswerMark) {
  Audit audit;
  CAuditor& auditor = *audit.auditor;
  EXPECT_FALSE(auditor.StoreInDelayed("R1"));  // no file yet
  auditor.Save("R1", dispensing::audHeader);
  EXPECT_FALSE(auditor.StoreInDelayed("R1"));  // answer key empty
  EXPECT_FALSE(auditor.StoreInDelayed("R9"));  // no section
  // Any source will do: "int" is enough to make the next question true.
  auditor.Save("R1", dispensing::audSetResponse, dispensing::rcvInternal);
  EXPECT_TRUE(auditor.StoreInDelayed("R1"));
  EXPECT_NE(ReadFile(audit.folder / "Interface.txt").find("OUT\tCAuditor.StoreInDelayed\tTrue\t"),
            std::string::npos);

  auditor.SetEnable(false);  // an old record no longer makes an answer late
  EXPECT_FALSE(auditor.StoreInDelayed("R1"));
  auditor.SetEnable(true);

  // Everything asked so far left no error; the two bad identifiers that follow are the only ones
  // to add to the list.
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
  EXPECT_FALSE(auditor.StoreInDelayed(""));
  EXPECT_FALSE(auditor.StoreInDelayed("R1]"));
  EXPECT_EQ(ErrorNumbers(), (std::vector<int>{32006, 32006}));
  EXPECT_EQ(audit.folder.LogLines().back(), "CAuditor.StoreInDelayed:(32006)" + kNoId);
  auto item = common::objError().Errores()->Item(platform::Variant(std::int32_t{1})).As<common::CErrorItem>();
  EXPECT_EQ(item->Source(), "CAuditor.StoreInDelayed");
}

// An audit file saved with a byte-order mark (as some editors save it): its
// first record is found by every write of its identifier, which keeps one
// record, and both readers read the same keys.
TEST(Auditor, FileWithAByteOrderMarkKeepsOneRecordPerIdentifier) {
  Audit audit;
  CAuditor& auditor = *audit.auditor;
  const std::string file = auditor.OutputFileName();
  // Written by hand with the mark directly before [R1], where a reader that doesn't skip it would
  // miss the first section. Both records lack some keys, so the saves have to add them as well as
  // replace values.
  testsupport::WriteFile(file, "\xEF\xBB\xBF[R1]\r\nFECHA_ENVIO=23/01/02 10:11:12\r\nRESPUESTA_GENERADA=\r\n"
                               "[R2]\r\nRESPUESTA_GENERADA=srv\r\n");
  ASSERT_TRUE(auditor.Save("R1", dispensing::audMarkMsgSended));
  ASSERT_TRUE(auditor.Save("R1", dispensing::audSetResponse, dispensing::rcvInternal));
  ASSERT_TRUE(auditor.Save("R1", dispensing::audSetTextResponse, std::nullopt, "texto"));
  EXPECT_TRUE(auditor.StoreInDelayed("R1"));
  // Resets R2's "srv" to an empty answer, which is why the question on the next line is answered
  // with no.
  ASSERT_TRUE(auditor.Save("R2", dispensing::audHeader));
  EXPECT_FALSE(auditor.StoreInDelayed("R2"));

  const std::string text = ReadFile(file);
  // The mark must still be the first thing in the file, with the first section right after it.
  EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF["));
  for (const char* header : {"[R1]", "[R2]"}) {
    // Counts the headers of each identifier; a second one would mean that a save had missed the
    // existing section and appended a new one.
    std::size_t count = 0;
    for (auto at = text.find(header); at != std::string::npos; at = text.find(header, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << header;
  }
  // Just the two keys from the file and the two added by the saves. A save that marks one key
  // doesn't fill in the rest of the record, so PETICION_GENERADA and MENSAJE_RECIBIDO stay absent.
  const auto record = Record(file, "R1");
  EXPECT_EQ(record, (std::map<std::string, std::string>{{"FECHA_ENVIO", "23/01/02 10:11:12"},
                                                        {"MENSAJE_ENVIADO", "Si"},
                                                        {"RESPUESTA_GENERADA", "int"},
                                                        {"TEXTO_RESPUESTA", "texto"}}));
  // Compares the two ways of reading a key, absent ones included: both must then return the
  // default.
  for (const std::string id : {"R1", "R2"})
    for (const std::string& key : kKeys)
      EXPECT_EQ(platform::GetProfileSectionString(file, id, key, "<missing>"),
                platform::GetProfileString(file, id, key, "<missing>"))
          << id << " " << key;
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
}

// The daily file keeps the date of the thread's first use of its auditor.
TEST(Auditor, DailyNameFollowsTheDateOfEachWrite) {
  // The name is worked out from the current date at each use, not fixed when the auditor is first
  // used: one auditor moves to another file when the date changes beneath it.
  ModuleFolder folder;
  dispensing::CFileAdmin().MakeAuditor();
  const char* previous = std::getenv("TZ");
  // Copied because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  const std::string saved = previous ? previous : "";
  auto setZone = [](const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  };
  // 26 hours apart: the two zones never share a date.
  std::string created, afterChange, otherThread;
  // POSIX zone texts count westwards, so EAST-14 is 14 hours ahead of UTC and WEST+12 is 12 hours
  // behind it.
  setZone("EAST-14");
  std::string eastDay = platform::FormatDate(platform::Now(), "yymmdd");
  std::thread([&] {
    CAuditor& auditor = dispensing::objAuditor();
    auditor.SetDiaryStore(true);
    created = auditor.OutputFileName();
    // Changes the local date while the thread keeps its auditor, in place of waiting for midnight.
    setZone("WEST+12");
    EXPECT_TRUE(auditor.Save("R1", dispensing::audHeader));
    afterChange = auditor.OutputFileName();
  }).join();
  std::string westDay = platform::FormatDate(platform::Now(), "yymmdd");
  // A second thread, starting after the change, must arrive at the same name as the long-lived
  // one.
  std::thread([&] {
    dispensing::objAuditor().SetDiaryStore(true);
    otherThread = dispensing::objAuditor().OutputFileName();
  }).join();
  // An unset TZ is not the same as an empty one, so it is removed again if there was none. Later
  // tests in this process depend on the local date.
  if (previous) setZone(saved.c_str());
  else unsetenv("TZ"), tzset();

  // A long-lived caller's auditor writes each new request into the file of its day.
  EXPECT_EQ(created, folder / "Auditoria/" + eastDay + ".log");
  EXPECT_EQ(afterChange, folder / "Auditoria/" + westDay + ".log");
  EXPECT_TRUE(fs::exists(afterChange));
  // Asking for OutputFileName doesn't create the file, and the only Save came after the change of
  // zone.
  EXPECT_FALSE(fs::exists(created));
  EXPECT_EQ(otherThread, folder / "Auditoria/" + westDay + ".log");
  // Guards the test itself: with equal dates the checks above would prove nothing.
  EXPECT_NE(eastDay, westDay);
}

// Reaches the auditor by member names through platform::Object, with plain integers for the enums.
// Auditing is on and the daily file off by default.
TEST(Auditor, PublishedMembers) {
  Audit audit;
  std::shared_ptr<platform::Object> auditor = audit.auditor;
  EXPECT_TRUE(auditor->Get("Enable").ToBool());
  EXPECT_FALSE(auditor->Get("DiaryStore").ToBool());
  auditor->Put("DiaryStore", true);
  EXPECT_EQ(auditor->Get("OutputFileName").ToString(), audit.folder / "Auditoria/" + Today() + ".log");
  EXPECT_TRUE(auditor->Call("Save", "R1", std::int32_t{0}).ToBool());
  // Action 4 sets the response, and source 1 is written as "xml".
  EXPECT_TRUE(auditor->Call("Save", "R1", std::int32_t{4}, std::int32_t{1}).ToBool());
  // Action 5 sets the text. The -1 in the place of the response is ignored, as the "xml" still
  // found below shows.
  EXPECT_TRUE(auditor->Call("Save", "R1", std::int32_t{5}, std::int32_t{-1}, "t").ToBool());
  auto record = Record(audit.auditor->OutputFileName(), "R1");
  EXPECT_EQ(record["RESPUESTA_GENERADA"], "xml");
  EXPECT_EQ(record["TEXTO_RESPUESTA"], "t");
  // StoreInDelayed is there for C++ callers but not by name: the call must throw, and reaching the
  // line after it is the failure.
  try {
    auditor->Call("StoreInDelayed", "R1");
    ADD_FAILURE() << "StoreInDelayed is published";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, platform::err::kMemberNotFound);
  }
}

// Values outside the enums give empty text, like the "none" and "unselected" ones, so a bad number
// can't put a strange word into the file.
TEST(Auditor, EnumTexts) {
  using namespace dispensing;
  const std::vector<std::pair<ReceivedTypeEnum, const char*>> received = {
      {rcvNone, ""}, {rcvService, "srv"}, {rcvXML, "xml"}, {rcvIni, "ini"}, {rcvInternal, "int"},
      {static_cast<ReceivedTypeEnum>(4), ""}};
  for (auto [value, text] : received) EXPECT_EQ(ReceivedText(value), text) << value;
  const std::vector<std::pair<BoolTypeEnum, const char*>> flags = {
      {blUnselected, ""}, {blnNo, "No"}, {blnYes, "Si"}, {static_cast<BoolTypeEnum>(2), ""}};
  for (auto [value, text] : flags) EXPECT_EQ(BoolText(value), text) << value;
}

}  // namespace

// The INI settings a facade reads when it is set up, seen from outside: which
// exchanged files a request leaves, what the logs and the audit trail hold.
#include <algorithm>
#include <filesystem>
#include <regex>

#include "platform/profile.h"
#include "road_fixture.h"
#include "tests/support/test_names.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::string>;

// A service address nothing listens on: the executor fails at once and the
// facade falls back to its internal answer.
constexpr const char* kUnreachable = "http://127.0.0.1:1/service?wsdl";

struct DeleteCase {
  const char* name;
  const char* deleteRequest;  // EliminarXMLPeticion
  const char* deleteAnswer;   // EliminarXMLRespuesta
  bool serviceAnswers;
  Files sent;      // left in Enviados/
  Files received;  // left in Recibidos/
};

class DeleteSettings : public Road, public ::testing::WithParamInterface<DeleteCase> {};

}  // namespace

// A single request and a batch, each setting on its own: the request file
// goes with EliminarXMLPeticion whatever the answer, the answer file with
// EliminarXMLRespuesta, and only a received answer has one.
TEST_P(DeleteSettings, LeaveOnlyTheFilesTheyKeep) {
  const DeleteCase& c = GetParam();
  IniChanges changes{{"Asincrono/EliminarXMLPeticion", c.deleteRequest},
                     {"Asincrono/EliminarXMLRespuesta", c.deleteAnswer}};
  if (!c.serviceAnswers) changes["Configuracion/Servicio"] = kUnreachable;
  RoadApp& road = Start(kScenario, changes);
  EXPECT_TRUE(road.Single(road.Request("P1"))->Get("DatosValidos").ToBool());
  EXPECT_TRUE(road.Batch(road.List({road.Request("B1")}))->Get("DatosValidos").ToBool());
  EXPECT_EQ(road.Events().back(), c.serviceAnswers ? "AlTerminarSolicitudDispensacion(True,1)"
                                                   : "AlTerminarSolicitudDispensacion(False,3)");
  road.WaitForExecutors();
  EXPECT_EQ(road.FilesIn("Enviados"), c.sent);
  EXPECT_EQ(road.FilesIn("Recibidos"), c.received);
  EXPECT_EQ(road.FilesIn("Retrasados"), Files{});
}

INSTANTIATE_TEST_SUITE_P(
    Road, DeleteSettings,
    ::testing::Values(
        DeleteCase{"KeepBoth", "0", "0", true, {"MD__B1.xml", "P1.xml"}, {"MD__B1.xml", "P1.xml"}},
        DeleteCase{"DeleteRequestOnly", "1", "0", true, {}, {"MD__B1.xml", "P1.xml"}},
        DeleteCase{"DeleteAnswerOnly", "0", "1", true, {"MD__B1.xml", "P1.xml"}, {}},
        DeleteCase{"DeleteRequestOnlyWithTheInternalAnswer", "1", "0", false, {}, {}},
        DeleteCase{"DeleteAnswerOnlyWithTheInternalAnswer", "0", "1", false, {"MD__B1.xml", "P1.xml"}, {}}),
    testsupport::NameBy<DeleteCase>([](const DeleteCase& c) { return c.name; }));

namespace {

// What one record of the road holds after a request, under one setting.
struct RecordCase {
  const char* name;
  IniChanges changes;
  const char* file;      // relative to the app folder
  const char* mustHold;  // "" when the file must not exist
};

class RecordSettings : public Road, public ::testing::WithParamInterface<RecordCase> {};

}  // namespace

TEST_P(RecordSettings, DecideWhatARequestLeavesInTheRecords) {
  const RecordCase& c = GetParam();
  RoadApp& road = Start(kScenario, c.changes);
  EXPECT_TRUE(road.Single(road.Request("P1"))->Get("DispensacionRealizada").ToBool());
  road.WaitForExecutors();
  const std::string path = road / c.file;
  if (std::string(c.mustHold).empty()) {
    EXPECT_FALSE(fs::exists(path)) << testsupport::ReadFile(path);
    return;
  }
  const std::string text = testsupport::ReadFile(path);
  EXPECT_NE(text.find(c.mustHold), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Road, RecordSettings,
    ::testing::Values(
        RecordCase{"MessageLogOn", {{"Configuracion/GenerarLog", "1"}}, "Interface.log",
                   "CInterface.SolicitudDispensacion:Iniciando una solicitud de dispensación P1"},
        RecordCase{"MessageLogOff", {{"Configuracion/GenerarLog", "0"}}, "Interface.log", ""},
        RecordCase{"MessageLogOnlyAtOne", {{"Configuracion/GenerarLog", "2"}}, "Interface.log", ""},
        RecordCase{"TraceOn", {{"Configuracion/GenerarTrace", "1"}}, "Interface.txt",
                   "OUT\tCInterface.SolicitudDispensacion\tTrue\t"},
        RecordCase{"TraceOff", {{"Configuracion/GenerarTrace", "0"}}, "Interface.txt", ""},
        RecordCase{"AuditOn", {{"Seguimiento/Auditar", "1"}}, "Auditoria/audit.log", "PETICION_GENERADA=Si"},
        RecordCase{"AuditOff", {{"Seguimiento/Auditar", "0"}}, "Auditoria/audit.log", ""},
        RecordCase{"AuditOffAtTwo", {{"Seguimiento/Auditar", "2"}}, "Auditoria/audit.log", ""},
        RecordCase{"DailyAuditFileLeavesTheSingleFileAlone", {{"Seguimiento/ArchivoDiario", "1"}},
                   "Auditoria/audit.log", ""}),
    testsupport::NameBy<RecordCase>([](const RecordCase& c) { return c.name; }));

// With ArchivoDiario both processes write one file named after the day, and
// it holds the whole record of the request.
TEST_F(Road, DailyAuditFileHoldsTheWholeRecord) {
  RoadApp& road = Start(kScenario, {{"Seguimiento/ArchivoDiario", "1"}});
  EXPECT_TRUE(road.Single(road.Request("P1"))->Get("DispensacionRealizada").ToBool());
  road.WaitForExecutors();
  Files files = road.FilesIn("Auditoria");
  // Hidden entries are the trail's own index and locks, not audit files.
  std::erase_if(files, [](const std::string& name) { return name.starts_with('.'); });
  ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
  EXPECT_TRUE(std::regex_match(files[0], std::regex("[0-9]{6}\\.log"))) << files[0];
  const std::string daily = road / ("Auditoria/" + files[0]);
  for (const char* key : {"PETICION_GENERADA", "MENSAJE_ENVIADO", "MENSAJE_RECIBIDO"})
    EXPECT_EQ(platform::GetProfileString(daily, "P1", key), "Si") << key;
  EXPECT_EQ(platform::GetProfileString(daily, "P1", "RESPUESTA_GENERADA"), "srv");
}

namespace {

struct LogSizeCase {
  const char* name;
  std::size_t logBytes;  // of the message log found at set-up
  const char* limit;     // TamanioMaximoLog
  bool kept;
};

class LogSizeLimit : public Road, public ::testing::WithParamInterface<LogSizeCase> {};

}  // namespace

// Setting up a facade deletes a message log that has reached
// TamanioMaximoLog. The log is off once the settings are read, so that no
// later line (which applies the same rule) decides instead.
TEST_P(LogSizeLimit, DecidesWhetherTheFacadeKeepsTheMessageLog) {
  const LogSizeCase& c = GetParam();
  RoadApp& road = Start(kScenario, {{"Configuracion/TamanioMaximoLog", c.limit}, {"Configuracion/GenerarLog", "0"}});
  const std::string marker = "registro anterior\r\n";
  testsupport::WriteFile(road / "Interface.log", marker + std::string(c.logBytes - marker.size(), 'x'));
  auto facade = road.Facade();
  ASSERT_TRUE(facade->Get("Enabled").ToBool());
  EXPECT_EQ(road.MessageLog().starts_with(marker), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Road, LogSizeLimit,
    ::testing::Values(LogSizeCase{"BelowTheLimit", 499, "500", true},
                      LogSizeCase{"AtTheLimit", 500, "500", false},
                      LogSizeCase{"AboveTheLimit", 4000, "500", false},
                      LogSizeCase{"LimitWithATrailingWord", 2047, "2048 bytes", true},
                      LogSizeCase{"MissingLimitIsZero", 100, "<missing>", false}),
    testsupport::NameBy<LogSizeCase>([](const LogSizeCase& c) { return c.name; }));

// An Interface.ini whose lines end with a CR alone, as old Mac editors save
// it: the counters are updated in their one section, never in a second one
// that readers would not see.
TEST_F(Road, CounterUpdatesKeepOneSectionInAFileOfLoneCarriageReturns) {
  RoadApp& road = Start(kScenario, {{"MensajeSOAP/Enviados", "5"}, {"MensajeSOAP/Recibidos", "3"}});
  std::string ini = testsupport::ReadFile(road / "Interface.ini");
  ini = std::regex_replace(ini, std::regex("\r?\n"), "\r");
  testsupport::WriteFile(road / "Interface.ini", ini);
  road.Facade();
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(road.Single(road.Request("CR" + std::to_string(i)))->Get("DispensacionRealizada").ToBool()) << i;
  road.WaitForExecutors();
  const std::string after = testsupport::ReadFile(road / "Interface.ini");
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 0) << "a line end of another kind";
  std::size_t sections = 0;
  for (auto pos = after.find("[MensajeSOAP]"); pos != std::string::npos; pos = after.find("[MensajeSOAP]", pos + 1))
    ++sections;
  EXPECT_EQ(sections, 1u);
  EXPECT_EQ(platform::GetProfileString(road / "Interface.ini", "MensajeSOAP", "Enviados"), "15");
  EXPECT_EQ(platform::GetProfileString(road / "Interface.ini", "MensajeSOAP", "Recibidos"), "13");
}

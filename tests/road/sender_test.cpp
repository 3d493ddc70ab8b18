// CExecutor created by ProgID in the test process, on request files a facade
// wrote: connection reuse, an empty answer, and which answer records make
// an answer late.
#include <filesystem>

#include "platform/files.h"
#include "platform/profile.h"
#include "road_fixture.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

// Writes Enviados/<id>.xml through a facade that has no executor to start.
void WriteRequestFile(RoadApp& road, const std::string& id) {
  // Without the program the facade still writes the request file, but nothing sends it, which
  // leaves the sending to the test's own object. On a second call the file is already gone, and
  // remove then just returns false.
  fs::remove(road / "executor");
  road.Single(road.Request(id));
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(fs::exists(road / ("Enviados/" + id + ".xml")));
}

// Records the names of the events and drops their arguments. The handler keeps `this`, so a Sender
// must stay where it was built while its object can raise events.
struct Sender {
  platform::ObjectRef object = platform::CreateObject("Interface.CExecutor");
  std::vector<std::string> events;
  Sender() {
    object->Advise([this](std::string_view event, std::span<platform::Variant>) { events.emplace_back(event); });
  }
  bool Send(const std::string& id) {
    // Set before each call, so that one object can send several requests in turn.
    object->Put("IDPrescripcion", id);
    return object->Call("SolicitudDispensacion", id).ToBool();
  }
};

}  // namespace

TEST_F(Road, SenderConnectsOnceForTwoRequests) {
  RoadApp& road = Start(kScenario);
  WriteRequestFile(road, "P1");
  WriteRequestFile(road, "P2");
  Sender sender;
  ASSERT_TRUE(sender.object->Get("Enabled").ToBool());
  EXPECT_TRUE(sender.Send("P1"));
  EXPECT_TRUE(sender.Send("P2"));
  EXPECT_TRUE(sender.object->Get("Conectado").ToBool());
  EXPECT_TRUE(sender.object->Get("DatosEnviados").ToBool());
  // AlConectar comes once, in the first request; the second goes straight from start to end.
  EXPECT_EQ(sender.events, (std::vector<std::string>{"AlIniciarSolicitudDispensacion", "AlConectar",
                                                     "AlTerminarSolicitudDispensacion", "AlIniciarSolicitudDispensacion",
                                                     "AlTerminarSolicitudDispensacion"}));
  const std::string log = road.MessageLog();
  EXPECT_NE(log.find("P2 CExecutor.ConectarServicio:El servicio ya está conectado"), std::string::npos);
  EXPECT_NE(log.find("P2 Recuperado el valor 'True' para la propiedad Conectado"), std::string::npos);
  for (const char* id : {"P1", "P2"})
    EXPECT_EQ(platform::GetAttr(road / ("Recibidos/" + std::string(id) + ".xml")), platform::attr::kHidden);
  // Two sends make 2: the facade runs that wrote the request files added nothing to the counter.
  EXPECT_EQ(platform::GetProfileString(road / "Interface.ini", "MensajeSOAP", "Enviados"), "2");
}

TEST_F(Road, SenderGivenNothingLeavesNoAnswerFile) {
  RoadApp& road = Start("[dispensing *]\nanswer = empty\n");
  WriteRequestFile(road, "P1");
  Sender sender;
  EXPECT_FALSE(sender.Send("P1"));
  std::vector<std::int32_t> numbers;
  for (const platform::Variant& item : *sender.object->Get("Errores").As<platform::Collection>())
    numbers.push_back(item.ToObject()->Get("Number").ToLong());
  EXPECT_EQ(numbers.back(), 32000);
  EXPECT_FALSE(fs::exists(road / "Recibidos/P1.xml"));
  // The audit trail marks the message as received even though the answer was empty, while the
  // Recibidos counter below stays at 0.
  EXPECT_EQ(road.Audit("P1", "MENSAJE_ENVIADO"), "Si");
  EXPECT_EQ(road.Audit("P1", "MENSAJE_RECIBIDO"), "Si");
  EXPECT_EQ(platform::GetProfileString(road / "Interface.ini", "MensajeSOAP", "Enviados"), "1");
  EXPECT_EQ(platform::GetProfileString(road / "Interface.ini", "MensajeSOAP", "Recibidos"), "0");
  EXPECT_NE(road.MessageLog().find("P1 CExecutor.SolicitudDispensacion:(32000)"), std::string::npos);
}

// Only a fallback answer of the facade makes the sender's answer late; with
// "srv" the facade is reading the sender's own file.
TEST_F(Road, OnlyAFallbackRecordMakesTheAnswerLate) {
  RoadApp& road = Start(kScenario);
  const std::string audit = road / "Auditoria/audit.log";
  // The map iterates in key order, so P1 gets "", P2 "int", P3 "srv" and P4 "xml".
  const std::map<std::string, bool> lateByRecord{{"", false}, {"srv", false}, {"xml", true}, {"int", true}};
  int n = 0;
  for (const auto& [record, late] : lateByRecord) {
    const std::string id = "P" + std::to_string(++n);
    WriteRequestFile(road, id);
    // Written after the facade's run, so that the sender finds this row's value and not one the
    // facade left.
    ASSERT_TRUE(platform::WriteProfileString(audit, id, "RESPUESTA_GENERADA", record));
    Sender sender;
    EXPECT_TRUE(sender.Send(id));
    // The answer must be in exactly one of the two folders: for "xml" that is Retrasados/P4.xml,
    // with no Recibidos/P4.xml.
    const std::string kept = road / ((late ? "Retrasados/" : "Recibidos/") + id + ".xml");
    const std::string gone = road / ((late ? "Recibidos/" : "Retrasados/") + id + ".xml");
    EXPECT_EQ(platform::GetAttr(kept), platform::attr::kHidden) << record;
    EXPECT_FALSE(fs::exists(gone)) << record;
  }
}

TEST_F(Road, WithAuditingOffALateAnswerStaysMarkedInRecibidos) {
  // The service holds its answer until the wait has run out.
  RoadApp& road = Start("[service]\n" + kHeldUntilStopped,
                        {{"Asincrono/PeticionTimeOut", "1"}, {"Seguimiento/Auditar", "0"}});
  auto answer = road.Single(road.Request("P1"));
  EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(False,3)");
  // Released only after Single has returned with its fallback, which makes the answer certain to
  // be late.
  road.SendHeldAnswers(1);
  road.WaitForExecutors();
  EXPECT_EQ(platform::GetAttr(road / "Recibidos/P1.xml"), platform::attr::kHidden);
  EXPECT_EQ(road.FilesIn("Retrasados"), std::vector<std::string>{});
  // With no audit file there is no RESPUESTA_GENERADA record to mark the answer as late, so it
  // stays in Recibidos.
  EXPECT_FALSE(fs::exists(road / "Auditoria/audit.log"));
}

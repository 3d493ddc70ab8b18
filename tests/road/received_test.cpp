// Requests that the service answers in time: single and batch, accepted,
// with warnings, rejected; what went over the wire; the audit and the files
// each request leaves; a proxy on loopback.
#include <filesystem>

#include "platform/files.h"
#include "platform/profile.h"
#include "road_fixture.h"
#include "tinyproxy_process.h"

using namespace roadtest;
namespace fs = std::filesystem;

// Follows one accepted request through all that it leaves: the answer object, the events, the
// message on the wire, the audit, the kept files, the log, the trace and the counters in the INI
// file.
TEST_F(Road, SingleAcceptedCarriesTheRequestFieldsOverTheWire) {
  RoadApp& road = Start(kScenario);
  auto request = road.Request("P1");
  auto answer = road.Single(request);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_TRUE(answer->Get("DispensacionRealizada").ToBool());
  // DISP_OK is the code the default INI names in CodigoDispensacionCorrecta; it stays in the list
  // of warnings even when there is no other.
  EXPECT_EQ(Texts(answer->Get("m_colCodigoAviso")), std::vector<std::string>{"DISP_OK"});
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{});
  // The values in brackets are the event's arguments, joined by commas by the listener that
  // RoadApp sets up.
  EXPECT_EQ(road.Events(), (std::vector<std::string>{"AlIniciarSolicitudDispensacion(P1)",
                                                     "AlTerminarSolicitudDispensacion(True,1)"}));

  const auto wire = road.Service().Requests();
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0].operation, "SolicitudDispensacion");
  const std::map<std::string, std::string> expected{
      {"idPrescripcion", "P1"},    {"importe", "12.50"},      {"importeAportacion", "1.25"},
      {"codFarmacia", "F001"},     {"fechaDispensacion", "20240307"}, {"idioma", "es"},
      {"idUsuario", "U1"},         {"idFarmaceutico", "PH1"}, {"claveUsuario", kPassword},
      {"envasesDispensados", "2"}, {"numeroReceta", "NR-77"}, {"codProvincia", "48"},
      {"codigoDispensado", "650671"}};
  // ElementText matches the whole element name, so "importe" does not pick up "importeAportacion".
  for (const auto& [name, value] : expected) EXPECT_EQ(ElementText(wire[0].body, name), value) << name;

  // The audit trail of both processes, and the files kept by the INI settings.
  EXPECT_EQ(road.Audit("P1", "PETICION_GENERADA"), "Si");
  EXPECT_EQ(road.Audit("P1", "MENSAJE_ENVIADO"), "Si");
  EXPECT_EQ(road.Audit("P1", "MENSAJE_RECIBIDO"), "Si");
  // "srv" is the value for an answer that came from the service; where nothing answers, the
  // identifier limit test expects "int" under the same key.
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "srv");
  EXPECT_EQ(road.FilesIn("Enviados"), std::vector<std::string>{"P1.xml"});
  EXPECT_EQ(road.FilesIn("Recibidos"), std::vector<std::string>{"P1.xml"});
  EXPECT_EQ(platform::GetAttr(road / "Recibidos/P1.xml"), platform::attr::kHidden);  // a kept answer keeps its mark
  EXPECT_EQ(road.FilesIn("Retrasados"), std::vector<std::string>{});
  // The mask keeps the nine permission bits. Equality means that group and others have no access
  // to the sent message, which carries the user's password.
  EXPECT_EQ(fs::status(road / "Enviados/P1.xml").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // The executor writes its last lines after it has marked the answer.
  road.WaitForExecutors();
  // The log is read after the wait because both the facade (CInterface) and the executor
  // (CExecutor) write to it. The loop looks for each line by itself and says nothing about their
  // order.
  const std::string log = road.MessageLog();
  for (const char* line : {"CInterface.SolicitudDispensacion:Iniciando una solicitud de dispensación P1",
                           "P1 CExecutor.SolicitudDispensacion:Iniciando la solicitud de dispensación P1",
                           "P1 SolicitudDispensacion:Recibiendo mensaje SOAP 'RespuestaPeticion' P1",
                           "P1 CExecutor.SolicitudDispensacion:Antes de poner la propiedad a hidden",
                           "CInterface.WaitResponse: Hemos encontrado el fichero pero esta liberado????"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // Trace fields are separated by tabs. The tab after True is part of the text looked for, so the
  // value has to end there.
  const std::string trace = testsupport::ReadFile(road / "Interface.txt");
  for (const char* line : {"OUT\tCInterface.WaitResponse\tTrue\t", "OUT\tCInterface.SolicitudDispensacion\tTrue\t",
                           "OUT\tCExecutor.SolicitudDispensacion\tTrue\t", "OUT\tCExecutor.ConectarServicio\tTrue\t"})
    EXPECT_NE(trace.find(line), std::string::npos) << line;

  // Facade() makes a new object in place of the one that sent the request, so these properties
  // come from a facade that has dispensed nothing. The log is read again below, since `log` was
  // taken before this one existed.
  auto facade = road.Facade();
  EXPECT_EQ(facade->Get("NombreServicio").ToString(), road.Service().WsdlUrl());
  EXPECT_EQ(facade->Get("NombreLog").ToString(), road / "Interface.log");
  EXPECT_NE(road.MessageLog().find("Recuperado el valor '" + road.Service().WsdlUrl() +
                                   "' para la propiedad NombreServicio"),
            std::string::npos);
  // Both keys start at "0" in the default INI, so "1" was written into the file during this run,
  // after one message sent and one received.
  EXPECT_EQ(platform::GetProfileString(road / "Interface.ini", "MensajeSOAP", "Enviados"), "1");
  EXPECT_EQ(platform::GetProfileString(road / "Interface.ini", "MensajeSOAP", "Recibidos"), "1");
}

// The two flags are independent: DatosValidos stays true for a rejection, because the service did
// give a usable answer, and DispensacionRealizada alone tells whether the product was dispensed.
TEST_F(Road, SingleWithWarningsAndWithRejections) {
  RoadApp& road = Start(kScenario);
  auto warned = road.Single(road.Request("P-WARN"));
  EXPECT_TRUE(warned->Get("DatosValidos").ToBool());
  EXPECT_TRUE(warned->Get("DispensacionRealizada").ToBool());
  // The count includes DISP_OK: three entries for two real warnings.
  EXPECT_EQ(warned->Get("m_intNAvisos").ToLong(), 3);
  EXPECT_EQ(Texts(warned->Get("m_colCodigoAviso")), (std::vector<std::string>{"DISP_OK", "AV1", "AV2"}));
  // Texts and codes run in parallel, entry by entry, and the ampersand arrives decoded.
  EXPECT_EQ(Texts(warned->Get("m_colTextoAviso")),
            (std::vector<std::string>{"Dispensación realizada correctamente", "Aviso uno", "Aviso & dos"}));

  // A second request on the same facade.
  auto rejected = road.Single(road.Request("P-REJ"));
  // Had the lists of the first answer leaked into this one, AV1 and AV2 would show up beside AV9
  // below.
  EXPECT_TRUE(rejected->Get("DatosValidos").ToBool());
  EXPECT_FALSE(rejected->Get("DispensacionRealizada").ToBool());
  EXPECT_EQ(rejected->Get("m_intNMotivosRechazo").ToLong(), 2);
  EXPECT_EQ(Texts(rejected->Get("m_colCodigoMotivosRechazo")), (std::vector<std::string>{"R01", "R02"}));
  EXPECT_EQ(Texts(rejected->Get("m_colTextoMotivosRechazo")),
            (std::vector<std::string>{"Receta caducada", "Producto no autorizado"}));
  EXPECT_EQ(Texts(rejected->Get("m_colCodigoAviso")), std::vector<std::string>{"AV9"});
  // A rejection by the service is no error of the facade, so the list stays empty after both
  // requests.
  EXPECT_EQ(road.ErrorNumbers(), std::vector<std::int32_t>{});
}

// An accepted batch is one message and one answer file for all its items, under the identifier
// made from "MD__" and the first request's, here MD__B1.
TEST_F(Road, BatchAccepted) {
  RoadApp& road = Start(kScenario);
  auto list = road.List({road.Request("B1"), road.Request("B2", "493270")});
  // Passes the optional second argument; the other batch tests leave it out and get the facade's
  // own default.
  auto answer = road.Batch(list, false);
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_TRUE(answer->Get("DispensacionRealizada").ToBool());
  // An accepted batch lists no results per item; BatchWithResults shows the other case.
  EXPECT_EQ(answer->Get("ResultadoDispensacion").As<platform::Collection>()->Count(), 0);
  EXPECT_EQ(road.Events(), (std::vector<std::string>{"AlIniciarSolicitudDispensacion(MD__B1)",
                                                     "AlTerminarSolicitudDispensacion(True,1)"}));
  const auto wire = road.Service().Requests();
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0].operation, "SolicitudDispensacionMasiva");
  // 493270 is the second request's product, so finding it shows that the message holds more than
  // the first item.
  EXPECT_NE(wire[0].body.find("493270"), std::string::npos);
  EXPECT_EQ(ElementText(wire[0].body, "claveUsuario"), kPassword);
  EXPECT_EQ(road.Audit("MD__B1", "RESPUESTA_GENERADA"), "srv");
  // The facade took the answer: the kept file no longer carries the mark.
  EXPECT_EQ(platform::GetAttr(road / "Recibidos/MD__B1.xml"), platform::attr::kArchive);
  EXPECT_NE(road.MessageLog().find("CInterface.SolicitudDispensaciones:MakeAuditor True"), std::string::npos);
}

TEST_F(Road, BatchWithResults) {
  RoadApp& road = Start(kScenario);
  // The products differ so that the rows below can be told apart by CodigoDispensado.
  auto answer = road.Batch(road.List({road.Request("B1"), road.Request("P-REJ", "919191")}));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  // One rejected item is enough to make the flag of the whole batch false, although the other was
  // accepted.
  EXPECT_FALSE(answer->Get("DispensacionRealizada").ToBool());
  auto results = answer->Get("ResultadoDispensacion").As<platform::Collection>();
  // Once there are results, the accepted item is listed as well as the rejected one.
  ASSERT_EQ(results->Count(), 2);
  std::vector<std::string> rows;
  for (const platform::Variant& r : *results)
    rows.push_back(r.ToObject()->Get("Codigo").ToString() + "|" + r.ToObject()->Get("Description").ToString() +
                   "|" + r.ToObject()->Get("CodigoDispensado").ToString() + "|" +
                   r.ToObject()->Get("TipoRespuesta").ToString());
  // The last field is TipoRespuesta: 0 in the accepted row and 1 in the rejected one.
  EXPECT_EQ(rows, (std::vector<std::string>{"DISP_OK|Dispensación realizada correctamente|650671|0",
                                            "R01|Receta caducada|919191|1"}));
}

// Both settings are "0" by default, which leaves one file in each folder per request, as the tests
// above expect. Here a single and a batch request on the same facade must both clean up.
TEST_F(Road, BothDeleteSettingsLeaveNoExchangedFile) {
  RoadApp& road = Start(kScenario, {{"Asincrono/EliminarXMLPeticion", "1"}, {"Asincrono/EliminarXMLRespuesta", "1"}});
  EXPECT_TRUE(road.Single(road.Request("P1"))->Get("DatosValidos").ToBool());
  EXPECT_TRUE(road.Batch(road.List({road.Request("B1")}))->Get("DatosValidos").ToBool());
  EXPECT_EQ(road.FilesIn("Enviados"), std::vector<std::string>{});
  EXPECT_EQ(road.FilesIn("Recibidos"), std::vector<std::string>{});
}

TEST_F(Road, ProxyOnLoopbackCarriesTheRequest) {
  // The proxy is started with the user and password that the default INI already holds, so the row
  // has to change only the switches, the address and the time limit. It must be running before
  // Start, because its port goes into the INI text.
  testsupport::TinyproxyProcess proxy("farmacia", kProxyPassword);
  RoadApp& road = Start(kScenario, {{"Proxy/UtilizarProxy", "1"},
                                    {"Proxy/UsarProxy", "1"},
                                    {"Proxy/Servidor", "127.0.0.1"},
                                    {"Proxy/Puerto", std::to_string(proxy.Port())},
                                    {"Proxy/TimeOut", "30000"}});
  auto answer = road.Single(road.Request("P1"));
  EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
  EXPECT_TRUE(answer->Get("DispensacionRealizada").ToBool());
  EXPECT_EQ(road.Audit("P1", "RESPUESTA_GENERADA"), "srv");
  const std::string endpoint = road.Service().Endpoint();
  // This is the check that proves the route: a request sent straight to the service would pass the
  // ones above, but the proxy's log would not name the endpoint.
  EXPECT_NE(proxy.Log().find(endpoint), std::string::npos) << proxy.Log();
  // Exactly one request arrived, so nothing was sent a second time around the proxy.
  ASSERT_EQ(road.Service().Requests().size(), 1u);
  EXPECT_EQ(ElementText(road.Service().Requests()[0].body, "idPrescripcion"), "P1");
}

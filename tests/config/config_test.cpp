// CConfig: loading Interface.ini, the message counters, the internal answer keys.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "interface/config.h"
#include "platform/files.h"
#include "platform/profile.h"

using configtest::ModuleFolder;
using configtest::ErrorNumbers;
using dispensing::CConfig;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Every loaded value as text, in the order LoadIni reads them.
using Snapshot = std::array<std::string, 14>;

// The positions carry meaning: the load table refers to them by number, with Servicio at 0,
// PeticionTimeOut at 5 and TamanioMaximoLog at 12. A value inserted in the middle shifts the later
// ones, so kOld, kBaseLoaded and the numbers in kLoadCases must shift with it.
Snapshot Of(const CConfig& c) {
  auto n = [](auto v) { return std::to_string(v); };
  return {c.Servicio(),
          c.EsquemaXML(),
          n(c.GuardarPeticionSOAP()),
          n(c.GenerarLog()),
          n(c.GenerarTrace()),
          n(c.PeticionTimeOut()),
          n(c.AutoRespuesta()),
          n(c.EliminarXMLPeticion()),
          n(c.EliminarXMLRespuesta()),
          n(c.ArchivoDiario()),
          c.Auditar() ? "True" : "False",
          n(c.IntervaloComprobacion()),
          n(c.TamanioMaximoLog()),
          c.CodigoDispensacionOk()};
}

// What a previous load left in the object.
void SetOld(CConfig& c) {
  c.SetServicio("old");
  c.SetEsquemaXML("old ");
  // The braced list deduces a single element type, so only setters with the same signature can
  // stand in it. SetTamanioMaximoLog is called on its own below; its value must hold 1048576, far
  // beyond 16 bits.
  for (auto set : {&CConfig::SetGuardarPeticionSOAP, &CConfig::SetGenerarLog, &CConfig::SetGenerarTrace,
                   &CConfig::SetPeticionTimeOut, &CConfig::SetAutoRespuesta, &CConfig::SetEliminarXMLPeticion,
                   &CConfig::SetEliminarXMLRespuesta, &CConfig::SetArchivoDiario, &CConfig::SetIntervaloComprobacion})
    (c.*set)(7);
  c.SetAuditar(false);
  c.SetTamanioMaximoLog(7);
  c.SetCodigoDispensacionOk("OLD");
}
// Mirrors SetOld in the order of Of. Each entry differs from the kBaseLoaded entry at the same
// position (7 against 30, False against True), so a comparison shows for each value whether the
// load replaced it. Keep that true when changing either list.
const Snapshot kOld = {"old", "old ", "7", "7", "7", "7", "7", "7", "7", "7", "False", "7", "7", "OLD"};

struct Key {
  const char* section;
  const char* key;
  const char* value;
};
// Keys of one section must stay adjacent, because IniText starts a new heading whenever the
// section changes. This is file order, not load order: TamanioMaximoLog stands before
// PeticionTimeOut here but is read long after it.
const std::vector<Key> kBase = {
    {"Configuracion", "Servicio", "http://127.0.0.1:8080/service?wsdl"},
    {"Configuracion", "EsquemaXML", ""},
    {"Configuracion", "GuardarPeticionSOAP", "0"},
    {"Configuracion", "GenerarLog", "1"},
    {"Configuracion", "GenerarTrace", "0"},
    {"Configuracion", "TamanioMaximoLog", "1048576"},
    {"Configuracion", "CodigoDispensacionCorrecta", "DISP_OK"},
    {"Asincrono", "PeticionTimeOut", "30"},
    {"Asincrono", "IntervaloComprobacion", "1"},
    {"Asincrono", "AutoRespuesta", "0"},
    {"Asincrono", "EliminarXMLPeticion", "1"},
    {"Asincrono", "EliminarXMLRespuesta", "2"},
    {"Seguimiento", "ArchivoDiario", "3"},
    {"Seguimiento", "Auditar", "1"},
};
// What kBase turns into. Two entries are not the file's own text: the empty EsquemaXML is replaced
// by the built-in namespaces, and Auditar=1 becomes True.
const Snapshot kBaseLoaded = {"http://127.0.0.1:8080/service?wsdl", std::string(dispensing::BuiltInNamespaces()),
                              "0", "1", "0", "30", "0", "1", "2", "3", "True", "1", "1048576", "DISP_OK"};

using Mods = std::map<std::string, std::optional<std::string>>;  // nullopt: key left out

// Writes kBase as an ini text with the changes applied. A change is found by key name alone, which
// works because no name occurs twice in kBase; a name that is not in kBase has no effect, so a
// misspelt one would quietly test the base text.
std::string IniText(const Mods& mods) {
  std::string text, section;
  for (const Key& k : kBase) {
    // The assignment inside the expression both remembers the section and yields its text, so a
    // heading is written once, before the section's first key, even if that key is then left out.
    if (section != k.section) text += "[" + (section = k.section) + "]\r\n";
    auto mod = mods.find(k.key);
    if (mod == mods.end()) text += std::string(k.key) + "=" + k.value + "\r\n";
    else if (mod->second) text += std::string(k.key) + "=" + *mod->second + "\r\n";
  }
  return text;
}

struct LoadCase {
  const char* name;
  Mods mods;
  int error;                           // 0: the load succeeds
  // Also the position of the value that failed: PeticionTimeOut is at 5, so its overflow leaves 0
  // to 4 loaded and 5 to 13 old. A successful load has 14.
  std::size_t loaded;                  // values that took the file's value; the rest keep the old one
  // Positions must be below `loaded`, since the tail is set back to the old values after these are
  // applied.
  std::map<std::size_t, std::string> expected;  // loaded values other than kBaseLoaded's
};

const std::vector<LoadCase> kLoadCases = {
    {"every value", {}, 0, 14, {}},
    {"blanks around values", {{"GenerarLog", "   1  "}, {"Servicio", "  http://h/s?wsdl "}}, 0, 14, {{0, "http://h/s?wsdl"}}},
    {"halves round to even",
     {{"GenerarLog", "1.5"}, {"GenerarTrace", "2.5"}, {"AutoRespuesta", "-0.5"}},
     0, 14, {{3, "2"}, {4, "2"}, {6, "0"}}},
    {"the 16-bit limits", {{"PeticionTimeOut", "32767"}, {"AutoRespuesta", "-32768"}}, 0, 14, {{5, "32767"}, {6, "-32768"}}},
    {"40000 overflows", {{"PeticionTimeOut", "40000"}}, 6, 5, {}},
    {"-32769 overflows", {{"AutoRespuesta", "-32769"}}, 6, 6, {}},
    {"empty number", {{"GuardarPeticionSOAP", ""}}, 13, 2, {}},
    {"missing number", {{"EliminarXMLRespuesta", std::nullopt}}, 13, 8, {}},
    {"non-numeric number", {{"ArchivoDiario", "si"}}, 13, 9, {}},
    {"Auditar 2 is off", {{"Auditar", "2"}}, 0, 14, {{10, "False"}}},
    {"Auditar empty", {{"Auditar", ""}}, 13, 10, {}},
    {"IntervaloComprobacion 0 loads", {{"IntervaloComprobacion", "0"}}, 0, 14, {{11, "0"}}},
    {"TamanioMaximoLog leading number", {{"TamanioMaximoLog", "2048 word"}}, 0, 14, {{12, "2048"}}},
    {"TamanioMaximoLog missing", {{"TamanioMaximoLog", std::nullopt}}, 0, 14, {{12, "0"}}},
    {"TamanioMaximoLog not a number", {{"TamanioMaximoLog", "abc"}}, 0, 14, {{12, "0"}}},
    {"TamanioMaximoLog rounds", {{"TamanioMaximoLog", "2.5"}}, 0, 14, {{12, "2"}}},
    {"EsquemaXML set", {{"EsquemaXML", "xmlns:a=\"urn:a\""}}, 0, 14, {{1, "xmlns:a=\"urn:a\" "}}},
    {"empty code", {{"CodigoDispensacionCorrecta", ""}}, 0, 14, {{13, ""}}},
};

TEST(LoadIni, TableOfIniTexts) {
  for (const LoadCase& row : kLoadCases) {
    SCOPED_TRACE(row.name);
    // Built anew for each row, so no ini file, log or error number of an earlier row is seen by
    // the next.
    ModuleFolder folder;
    WriteFile(folder.Ini(), IniText(row.mods));
    CConfig config;
    config.SetIniFile(folder.Ini());
    SetOld(config);
    // This text lives outside the CConfig object and survives from row to row, so it is reset
    // here; otherwise a failed load could not be told from one that overwrote it.
    dispensing::strEsquemaXML() = "previous";

    EXPECT_EQ(config.LoadIni(), row.error == 0);

    Snapshot expected = kBaseLoaded;
    for (const auto& [index, value] : row.expected) expected[index] = value;
    // Runs after the overrides: LoadIni stops at the first value it cannot convert, and what
    // follows keeps its old content.
    for (std::size_t i = row.loaded; i < expected.size(); ++i) expected[i] = kOld[i];
    EXPECT_EQ(Of(config), expected);
    // The shared namespace text changes only when the whole load succeeds. In a failed row such as
    // "40000 overflows" the object already holds the new EsquemaXML, yet the shared text is still
    // "previous".
    if (row.error == 0) {
      EXPECT_EQ(dispensing::strEsquemaXML(), expected[1]);
      EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
    } else {
      EXPECT_EQ(dispensing::strEsquemaXML(), "previous");
      EXPECT_EQ(ErrorNumbers(), std::vector<int>{row.error});
      // Knows just the two errors in the table; a row with another number needs its own text here.
      std::string text = row.error == 6 ? "Desbordamiento" : "No coinciden los tipos";
      EXPECT_EQ(folder.LogLines().back(), "CConfig.LoadIni:(" + std::to_string(row.error) + ")" + text);
    }
  }
}

// No ini file is written. The two leading texts accept an absent key, Servicio as empty and
// EsquemaXML as the built-in namespaces; GuardarPeticionSOAP, at position 2, is the first that
// needs a number and ends the load with 13.
TEST(LoadIni, MissingFileFailsAtTheFirstNumber) {
  ModuleFolder folder;
  CConfig config;
  config.SetIniFile(folder.Ini());
  SetOld(config);
  dispensing::strEsquemaXML() = "previous";
  EXPECT_FALSE(config.LoadIni());
  Snapshot expected = kOld;
  expected[0] = "";
  expected[1] = std::string(dispensing::BuiltInNamespaces());
  EXPECT_EQ(Of(config), expected);
  EXPECT_EQ(dispensing::strEsquemaXML(), "previous");
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{13});
}

// A configured EsquemaXML gets a blank appended on loading as well, so both forms end alike and
// whatever is joined to them needs no separator.
TEST(LoadIni, BuiltInNamespacesEndWithABlank) {
  EXPECT_EQ(dispensing::BuiltInNamespaces(),
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" ");
}

// The shipped sample loads and names every key either module reads.
TEST(LoadIni, SampleIniHasEveryKeyAndLoads) {
  ModuleFolder folder;
  WriteFile(folder.Ini(), ReadFile(VELMORA_SOURCE_DIR "/interface/Interface.ini"));
  CConfig config;
  config.SetIniFile(folder.Ini());
  ASSERT_TRUE(config.LoadIni());
  // Searching backwards from position 0 can only match at the start, so this checks the prefix and
  // leaves the port open.
  EXPECT_EQ(config.Servicio().rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(config.EsquemaXML(), dispensing::BuiltInNamespaces());
  EXPECT_EQ(config.CodigoDispensacionOk(), "DISP_OK");  // the test service's ok_code
  EXPECT_TRUE(config.Auditar());
  // Checked separately because LoadIni accepts 0 here without an error.
  EXPECT_GT(config.IntervaloComprobacion(), 0);

  // Grouped by section because names repeat: IntervaloComprobacion and GuardarPeticionSOAP each
  // belong to two sections, and finding one does not prove the other.
  const std::map<std::string, std::vector<std::string>> keys = {
      {"Configuracion", {"Servicio", "EsquemaXML", "GuardarPeticionSOAP", "GenerarLog", "GenerarTrace",
                         "TamanioMaximoLog", "CodigoDispensacionCorrecta"}},
      {"Asincrono", {"PeticionTimeOut", "IntervaloComprobacion", "AutoRespuesta", "EliminarXMLPeticion",
                     "EliminarXMLRespuesta"}},
      {"Seguimiento", {"ArchivoDiario", "Auditar"}},
      {"Proxy", {"UtilizarProxy", "TimeOut", "Servidor", "Usuario", "Password", "Puerto", "UsarProxy"}},
      {"MensajeSOAP", {"Enviados", "Recibidos"}},
      {"RespuestaDefecto", {"CodigoAviso", "TextoAviso", "NumAvisos", "CodigoMotivosRechazo",
                            "TextoMotivosRechazo", "NumMotivosRechazo", "ResultResp"}},
      {"Tarjeta", {"InsercionTarjetaTimeOut", "IntervaloComprobacion", "QuitarCeros", "CertIssuerSimpleName",
                   "CertIssuerSimpleName4", "IdentificadorTIS", "GrupoCertificado"}},
      {"Initiator", {"GuardarPeticionSOAP"}},
  };
  // The marker default tells an absent key from one that is present but empty, so keys may be
  // shipped blank.
  for (const auto& [section, names] : keys)
    for (const std::string& key : names)
      EXPECT_NE(platform::GetProfileString(folder.Ini(), section, key, "<missing>"), "<missing>")
          << section << "/" << key;
  EXPECT_EQ(platform::GetProfileString(folder.Ini(), "Proxy", "Password"), "");  // no secret shipped
}

// --- counters -------------------------------------------------------------

struct CounterCase {
  const char* name;
  std::optional<std::string> initial;               // nullopt: key absent
  std::vector<std::pair<bool, std::string>> calls;  // result of each call and the key after it
};

// The first count on an absent, empty or non-numeric key is 0, not 1. "1.5" is rounded before the
// addition, 2 + 1 = 3; adding first would give 2.5, which rounds to 2. At 2147483647 the call
// fails and the key keeps its text, so the counter never wraps round.
const std::vector<CounterCase> kCounterCases = {
    {"absent", std::nullopt, {{true, "0"}, {true, "1"}}},
    {"empty", "", {{true, "0"}}},
    {"not numeric", "abc", {{true, "0"}, {true, "1"}}},
    {"blanks", " 41 ", {{true, "42"}}},
    {"fraction", "1.5", {{true, "3"}}},
    {"up to the limit", "2147483646", {{true, "2147483647"}, {false, "2147483647"}}},
    {"past the 32-bit range", "99999999999", {{false, "99999999999"}}},
};

TEST(Counters, TableOfStartingValues) {
  for (const CounterCase& row : kCounterCases) {
    for (bool sended : {true, false}) {
      const std::string key = sended ? "Enviados" : "Recibidos";
      const std::string other = sended ? "Recibidos" : "Enviados";
      const std::string procedure = sended ? "CConfig.UpdateAndSaveSended" : "CConfig.UpdateAndSaveReceived";
      SCOPED_TRACE(std::string(row.name) + " " + key);
      ModuleFolder folder;
      // The other counter and a key in another section are planted as witnesses: the checks after
      // the calls show that an update rewrites its own key and nothing else.
      WriteFile(folder.Ini(), "[Configuracion]\r\nServicio=x\r\n[MensajeSOAP]\r\n" +
                                  (row.initial ? key + "=" + *row.initial + "\r\n" : "") + other + "=5\r\n");
      CConfig config;
      config.SetIniFile(folder.Ini());
      std::vector<int> errors;
      for (const auto& [result, value] : row.calls) {
        EXPECT_EQ(sended ? config.UpdateAndSaveSended() : config.UpdateAndSaveReceived(), result);
        EXPECT_EQ(platform::GetProfileString(folder.Ini(), "MensajeSOAP", key, "<missing>"), value);
        // Each failing call adds one more 6 to the list, and a successful call adds nothing.
        if (!result) {
          errors.push_back(6);
          EXPECT_EQ(folder.LogLines().back(), procedure + ":(6)Desbordamiento");
        }
      }
      EXPECT_EQ(ErrorNumbers(), errors);
      EXPECT_EQ(platform::GetProfileString(folder.Ini(), "MensajeSOAP", other), "5");
      EXPECT_EQ(platform::GetProfileString(folder.Ini(), "Configuracion", "Servicio"), "x");
    }
  }
}

TEST(Counters, TraceCarriesTheResult) {
  ModuleFolder folder;
  // One counter has room and the other stands at its limit, which gives the trace a True and a
  // False result to carry.
  WriteFile(folder.Ini(), "[MensajeSOAP]\r\nEnviados=1\r\nRecibidos=2147483647\r\n");
  dispensing::objConfig().UpdateAndSaveSended();
  dispensing::objConfig().UpdateAndSaveReceived();
  std::string trace = ReadFile(folder / "Interface.txt");
  EXPECT_NE(trace.find("IN \tCConfig.UpdateAndSaveSended\t\t"), std::string::npos);
  EXPECT_NE(trace.find("OUT\tmodGlobal.GetPrivateProfileStringEx\t1\t"), std::string::npos);
  EXPECT_NE(trace.find("OUT\tCConfig.UpdateAndSaveSended\tTrue\t"), std::string::npos);
  EXPECT_NE(trace.find("OUT\tCConfig.UpdateAndSaveReceived\tFalse\t"), std::string::npos);
}

TEST(Counters, NewIniIsPrivateAndReadOnlyIniFails) {
  ModuleFolder folder;
  EXPECT_TRUE(dispensing::objConfig().UpdateAndSaveSended());
  EXPECT_EQ(ReadFile(folder.Ini()), "[MensajeSOAP]\r\nEnviados=0\r\n");
  EXPECT_EQ(configtest::ModeOf(folder.Ini()), 0600u);

  // Another count would write Enviados=1. The unchanged text shows that a refused write leaves the
  // old file whole.
  platform::SetAttr(folder.Ini(), platform::attr::kReadOnly);
  EXPECT_FALSE(dispensing::objConfig().UpdateAndSaveSended());  // never reported as done
  EXPECT_EQ(ReadFile(folder.Ini()), "[MensajeSOAP]\r\nEnviados=0\r\n");
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{75});
}

// --- internal answer keys and published members ---------------------------

TEST(Config, LoadInternalResponse) {
  ModuleFolder folder;
  WriteFile(folder.Ini(), "[RespuestaDefecto]\r\nCodigoAviso= A1 \r\nTextoAviso=\r\n");
  CConfig& config = dispensing::objConfig();
  // Blanks around the value are trimmed and the key name is matched without regard to case. A key
  // that is empty and one that is absent both give an empty text and no error; only an empty name
  // is reported.
  EXPECT_EQ(config.LoadInternalResponse("CodigoAviso"), "A1");
  EXPECT_EQ(config.LoadInternalResponse("codigoaviso"), "A1");
  EXPECT_EQ(config.LoadInternalResponse("TextoAviso"), "");
  EXPECT_EQ(config.LoadInternalResponse("NumAvisos"), "");
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{});
  EXPECT_EQ(config.LoadInternalResponse(""), "");
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{32011});
  EXPECT_EQ(folder.LogLines().back(),
            "CConfig.LoadInternalResponse:(32011)El nombre del campo a buscar en el archivo .ini para generar la "
            "respuesta por defecto no es válido");
}

TEST(Config, PublishesOnlyTheTwoTexts) {
  ModuleFolder folder;
  WriteFile(folder.Ini(), IniText({{"EsquemaXML", "xmlns:a=\"urn:a\""}}));
  auto config = std::make_shared<CConfig>();
  config->SetIniFile(folder.Ini());
  ASSERT_TRUE(config->LoadIni());
  EXPECT_EQ(config->Get("esquemaxml").ToString(), "xmlns:a=\"urn:a\" ");
  EXPECT_EQ(config->Get("CodigoDispensacionOk").ToString(), "DISP_OK");
  // These exist as C++ members but must not be reachable by name. Reaching ADD_FAILURE means that
  // the call went through; an exception of another type is not caught here and fails the test as
  // well.
  for (const char* internal : {"LoadIni", "UpdateAndSaveSended", "Servicio", "IniFile"}) {
    try {
      config->Call(internal);
      ADD_FAILURE() << internal << " is published";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.Number, platform::err::kMemberNotFound) << internal;
    }
  }
}

}  // namespace

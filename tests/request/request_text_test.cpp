// The dispensing request: its texts, file, node list, date conversion and
// mandatory-field check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "interface/config.h"
#include "interface/peticion_dispensacion.h"
#include "platform/xml/document.h"
#include "common/error_list.h"
#include "request_env.h"

using dispensing::CPeticionDispensacion;
using requesttest::ErrorNumbers;
using requesttest::ModuleEnv;
using requesttest::WellFormed;
using testsupport::ReadFile;

namespace {

// The shared request with the prescribe-and-dispense fields filled too.
std::shared_ptr<CPeticionDispensacion> FilledRequest() {
  // The ordinary identifier matters: with it the prescriber, prescription date and TIS set below
  // stay out of the text. They show up once a test changes the identifier to one starting with
  // ITP.
  auto r = requesttest::FilledRequest("2024001");
  r->SetCodigoColegiadoPrescriptor("C77");
  r->SetFechaPrescripcion("01/03/2024");
  r->SetTis("TIS123");
  return r;
}

// The twelve elements that open the text whatever the identifier is. Both arguments are the
// expected output, not the input: importe already escaped, fecha already turned into yyyymmdd, or
// empty when the date could not be converted. The password is the eighth element, hence index 7 in
// the node list tests.
std::string Head(const std::string& importe, const std::string& fecha) {
  return "<PeticionDispensacion " + dispensing::strEsquemaXML() + "> <importe >" + importe +
         "</importe>\r\n<importeAportacion >1.25</importeAportacion>\r\n<codFarmacia >F001</codFarmacia>\r\n"
         "<fechaDispensacion >" + fecha + "</fechaDispensacion>\r\n<idioma >es</idioma>\r\n<idUsuario >U1</idUsuario>\r\n"
         "<idFarmaceutico >PH1</idFarmaceutico>\r\n<claveUsuario >s3cr3t</claveUsuario>\r\n"
         "<envasesDispensados >2</envasesDispensados>\r\n<numeroReceta >R9</numeroReceta>\r\n"
         "<codProvincia >48</codProvincia>\r\n<codigoDispensado >650671</codigoDispensado>\r\n";
}

// For an ITP identifier the element idPrescripcion is written empty, whatever the setter was
// given, and the prescription data follow it. Rows append the date, TIS, formula name and, where
// set, regime or type.
const std::string kItpHead =
    "<idPrescripcion ></idPrescripcion>\r\n<codColegiadoPrescriptor >C77</codColegiadoPrescriptor>\r\n";

// One row: setup changes a filled request, importe and fecha go to Head, branch is the expected
// text from idPrescripcion up to the closing tag, and errors lists the expected error numbers in
// order.
struct TextCase {
  const char* name;
  std::function<void(CPeticionDispensacion&)> setup;
  std::string importe, fecha, branch;
  std::vector<std::int32_t> errors;
};

}  // namespace

// Compares whole texts, so element order, the blank before each ">" and the CR LF line ends are
// all part of what is checked. A change to any of them in ToString must be made here too.
TEST(RequestText, ExactTextsTable) {
  const std::vector<TextCase> cases = {
      {"ordinary identifier kept untrimmed, no regime or type",
       [](auto& r) {
         // The blanks around the identifier must survive. The regime and type are set on purpose:
         // with an ordinary identifier neither may reach the text.
         r.SetIDPrescripcion(" 2024001 ");
         r.SetRegimenReceta(dispensing::Pensionista);
         r.SetTipoPrescripcion(dispensing::Principio_Activo);
       },
       "12.50", "20240307", "<idPrescripcion > 2024001 </idPrescripcion>\r\n", {}},
      {"blank before ITP, regime set, type not set",
       [](auto& r) {
         // Leading blanks do not hide the ITP prefix. Trabajador is written as 0, so zero is a
         // real value and not "unset"; the unset type loses its whole element, whereas the unset
         // formula name leaves an empty one.
         r.SetIDPrescripcion("  ITP0001");
         r.SetRegimenReceta(dispensing::Trabajador);
       },
       "12.50", "20240307",
       kItpHead + "<fechaPrescripcion >20240301</fechaPrescripcion>\r\n<TIS >TIS123</TIS>\r\n"
                  "<nombreFormula ></nombreFormula>\r\n<regimenReceta >0</regimenReceta>\r\n",
       {}},
      {"lower-case itp, type set, regime not set",
       [](auto& r) {
         // The prefix is recognised in lower case as well. Here the type is written, as 3, and the
         // unset regime is the element left out.
         r.SetIDPrescripcion("itp0001");
         r.SetTipoPrescripcion(dispensing::Formula_Magistral);
         r.SetFormulaMagistral("Crema & gel");
       },
       "12.50", "20240307",
       kItpHead + "<fechaPrescripcion >20240301</fechaPrescripcion>\r\n<TIS >TIS123</TIS>\r\n"
                  "<nombreFormula >Crema &amp; gel</nombreFormula>\r\n<tipoPrescripcion >3</tipoPrescripcion>\r\n",
       {}},
      {"escaping", [](auto& r) { r.SetImporte("1&2<3>\"'"); }, "1&amp;2&lt;3&gt;\"'", "20240307",
       "<idPrescripcion >2024001</idPrescripcion>\r\n", {}},
      {"day that does not exist", [](auto& r) { r.SetFechaDispensacion("2024/02/31"); }, "12.50", "",
       "<idPrescripcion >2024001</idPrescripcion>\r\n", {32004}},
      {"empty prescription date, no error",
       [](auto& r) {
         // An empty prescription date and an impossible one give the same empty element. The
         // difference lies in the error list: nothing here, 32004 for 31/02/2024 in the next row.
         r.SetIDPrescripcion("ITP1");
         r.SetFechaPrescripcion("");
       },
       "12.50", "20240307",
       kItpHead + "<fechaPrescripcion ></fechaPrescripcion>\r\n<TIS >TIS123</TIS>\r\n<nombreFormula ></nombreFormula>\r\n",
       {}},
      {"bad prescription date",
       [](auto& r) {
         r.SetIDPrescripcion("ITP1");
         r.SetFechaPrescripcion("31/02/2024");
       },
       "12.50", "20240307",
       kItpHead + "<fechaPrescripcion ></fechaPrescripcion>\r\n<TIS >TIS123</TIS>\r\n<nombreFormula ></nombreFormula>\r\n",
       {32004}},
      {"date with a time part", [](auto& r) { r.SetFechaDispensacion("2024/03/07 10:11:12"); }, "12.50", "20240307",
       "<idPrescripcion >2024001</idPrescripcion>\r\n", {}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new environment and a new request for each row, because the error list is compared whole:
    // a number left by an earlier row would fail this one. Head is also called while this
    // environment is in place, so it reads the same namespace text as ToString.
    ModuleEnv env;
    auto r = FilledRequest();
    c.setup(*r);
    std::string text = r->ToString();
    EXPECT_EQ(text, Head(c.importe, c.fecha) + c.branch + "</PeticionDispensacion>\r\n");
    EXPECT_TRUE(WellFormed(text)) << text;
    EXPECT_EQ(ErrorNumbers(), c.errors);
  }
}

TEST(RequestText, InvalidDateIsLoggedAndTheTextStillBuilt) {
  ModuleEnv env;
  auto r = FilledRequest();
  r->SetFechaDispensacion("no es fecha");
  // The returned text is dropped; what counts here is what the failed conversion leaves in the
  // message log and in the error list.
  r->ToString();
  std::string log = env.MessageLog();
  EXPECT_NE(log.find("CPeticionDispensacion.ParseDate:Parseando las fechas\r\n"), std::string::npos);
  EXPECT_NE(log.find("CPeticionDispensacion.ParseDate:(32004)La fecha no es válida\r\n"), std::string::npos);
  auto items = common::objError().Errores();
  ASSERT_EQ(items->Count(), 1);
  // Items count from 1, so with a count of one this is the single error. Its source names the
  // method that failed to convert the date, not ToString, which called for it.
  auto item = items->Item(std::int32_t{1}).As<common::CErrorItem>();
  EXPECT_EQ(item->Source(), "CPeticionDispensacion.ParseDate");
  // The password reaches neither log.
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(ReadFile(env / "Interface.txt").find("s3cr3t"), std::string::npos);
}

TEST(RequestText, BatchItem) {
  ModuleEnv env;
  auto r = FilledRequest();
  // The batch item leaves out pharmacy, language, user, pharmacist, password and province. Six of
  // Head's twelve elements remain, and idPrescripcion makes seven. Unlike ToString, nothing
  // follows the closing tag.
  EXPECT_EQ(r->ToStringNew(),
            "<R58ItemPeticionDispensacion><importe >12.50</importe>\r\n<importeAportacion >1.25</importeAportacion>\r\n"
            "<fechaDispensacion >20240307</fechaDispensacion>\r\n<envasesDispensados >2</envasesDispensados>\r\n"
            "<numeroReceta >R9</numeroReceta>\r\n<codigoDispensado >650671</codigoDispensado>\r\n"
            "<idPrescripcion >2024001</idPrescripcion>\r\n</R58ItemPeticionDispensacion>");
  platform::xml::Document doc;
  ASSERT_TRUE(doc.loadXML(r->ToStringNew()));
  // The line ends between the elements do not count as child nodes, so this is the number of
  // elements.
  EXPECT_EQ(doc.documentElement().childNodes().length(), 7u);
  r->SetIDPrescripcion("ITP5");
  r->SetRegimenReceta(dispensing::Pensionista);
  ASSERT_TRUE(doc.loadXML(r->ToStringNew()));
  // Seven as before plus prescriber, prescription date, TIS, formula name and regime make twelve.
  // The type was never set, so it adds none.
  EXPECT_EQ(doc.documentElement().childNodes().length(), 12u);
}

TEST(RequestFile, WrittenForItsOwnerOnlyAndReadsBack) {
  ModuleEnv env;
  auto r = FilledRequest();
  ASSERT_TRUE(r->ToXMLFile(env / "req.xml"));
  struct stat st {};
  ASSERT_EQ(stat((env / "req.xml").c_str(), &st), 0);
  // The file holds the password in clear text, as the check on item 7 shows, so group and others
  // must have no access at all.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(WellFormed(ReadFile(env / "req.xml")));
  platform::xml::Document doc;
  ASSERT_TRUE(doc.Load(env / "req.xml"));
  auto children = doc.documentElement().childNodes();
  // Head's twelve elements and idPrescripcion.
  ASSERT_EQ(children.length(), 13u);
  EXPECT_EQ(children.item(7).nodeName(), "claveUsuario");
  EXPECT_EQ(children.item(7).text(), "s3cr3t");  // the executor needs it
  EXPECT_NE(env.MessageLog().find("CPeticionDispensacion.ToXML:Generando archivo " + (env / "req.xml") +
                                  " con la petición de la dispensación"),
            std::string::npos);
}

TEST(RequestFile, TextThatCannotStandInXmlFailsWith32003) {
  // Three ways to spoil the XML: a control character XML 1.0 forbids, a lead byte 0xC3 not
  // followed by a continuation byte, and an attribute without a value in the root tag. The second
  // row also sets an ITP identifier, since otherwise the TIS would not be written and the bad
  // bytes would go unnoticed.
  const std::vector<std::pair<const char*, std::function<void(CPeticionDispensacion&)>>> cases = {
      {"control character", [](auto& r) { r.SetNumeroReceta(std::string("R\x01", 2)); }},
      {"invalid UTF-8", [](auto& r) { r.SetTis("\xC3\x28"); r.SetIDPrescripcion("ITP1"); }},
      {"malformed namespace text", [](auto&) { dispensing::strEsquemaXML() = "xmlns:x "; }},
  };
  for (const auto& [name, setup] : cases) {
    SCOPED_TRACE(name);
    ModuleEnv env;
    auto r = FilledRequest();
    setup(*r);
    EXPECT_FALSE(r->ToXMLFile(env / "req.xml"));
    EXPECT_FALSE(std::filesystem::exists(env / "req.xml"));
    EXPECT_TRUE(r->ToXML().empty());
    // Two failed calls, ToXMLFile and then ToXML, add one error each. Neither throws: the first
    // returns false and leaves no file, the second returns an empty list.
    EXPECT_EQ(ErrorNumbers(), (std::vector<std::int32_t>{32003, 32003}));
  }
}

TEST(RequestNodeList, SavedCopyHoldsNoPassword) {
  ModuleEnv env;
  auto r = FilledRequest();
  std::vector<std::string> events;
  r->Advise([&](std::string_view name, std::span<platform::Variant>) { events.emplace_back(name); });
  // An earlier copy is already there, so the test also shows that saving replaces it.
  testsupport::WriteFile(env / "Interface.xml", "old");
  r->SetSaveSOAPMsgToFile(true);
  platform::xml::NodeList list = r->ToXML();
  ASSERT_EQ(list.length(), 13u);
  EXPECT_EQ(list.item(0).nodeName(), "importe");
  // The caller's list keeps the password while the saved copy, checked below, has the same element
  // emptied. Blanking must therefore not touch the nodes that are returned.
  EXPECT_EQ(list.item(7).text(), "s3cr3t");
  EXPECT_EQ(events, (std::vector<std::string>{"onBeforeTransformToXML", "onEndTransformToXML"}));

  std::string copy = ReadFile(env / "Interface.xml");
  EXPECT_EQ(copy.find("s3cr3t"), std::string::npos);
  platform::xml::Document doc;
  ASSERT_TRUE(doc.Load(env / "Interface.xml"));
  EXPECT_EQ(doc.documentElement().childNodes().item(7).nodeName(), "claveUsuario");
  // The element stays in its place with no text, so positions in the copy match those in the list
  // sent.
  EXPECT_EQ(doc.documentElement().childNodes().item(7).text(), "");
  EXPECT_EQ(doc.documentElement().childNodes().item(0).text(), "12.50");

  // The first copy has to go, or the last check would find it and could not tell whether the
  // second call wrote anything.
  std::filesystem::remove(env / "Interface.xml");
  r->SetSaveSOAPMsgToFile(false);
  EXPECT_EQ(r->ToXML().length(), 13u);
  EXPECT_FALSE(std::filesystem::exists(env / "Interface.xml"));
}

TEST(RequestNodeList, FromXmlReadsNothing) {
  ModuleEnv env;
  auto r = FilledRequest();
  std::vector<std::string> events;
  r->Advise([&](std::string_view name, std::span<platform::Variant>) { events.emplace_back(name); });
  platform::xml::Document doc;
  // The value 99 differs from the request's 12.50, so a FromXML that did read the nodes would be
  // caught. The call reports success and raises its two events all the same.
  ASSERT_TRUE(doc.loadXML("<a><importe>99</importe></a>"));
  EXPECT_TRUE(r->FromXML(doc.documentElement().childNodes()));
  EXPECT_EQ(r->Importe(), "12.50");
  EXPECT_EQ(events, (std::vector<std::string>{"onBeforeTransformFromXML", "onEndTransformFromXML"}));
}

TEST(RequiredFields, TruthTable) {
  using Setup = std::function<void(CPeticionDispensacion&)>;
  // Makes every prescription field count and be present: the blank and the lower case still make
  // an ITP identifier, and prescriber, date and TIS come from FilledRequest. The chosen type needs
  // no formula. Rows call this first and then spoil one field; the other order would undo their
  // change.
  auto itp = [](CPeticionDispensacion& r) {
    r.SetIDPrescripcion(" itp-generated");
    r.SetRegimenReceta(dispensing::Trabajador);
    r.SetTipoPrescripcion(dispensing::Especialidad_Farmaceutica);
  };
  // The last value is the expected answer. An ordinary identifier skips the prescription data,
  // while a blank or ITP one demands them, plus a formula name when the type is Formula_Magistral.
  // A blank password counts as filled, but a blank TIS or formula does not.
  const std::vector<std::tuple<const char*, Setup, bool>> cases = {
      {"existing prescription, Tis empty", [](auto& r) { r.SetTis(""); }, true},
      {"blank password counts as filled", [](auto& r) { r.SetClaveUsuario(" "); }, true},
      {"no password", [](auto& r) { r.SetClaveUsuario(""); }, false},
      {"no province", [](auto& r) { r.SetIdProvincia(""); }, false},
      {"no co-payment", [](auto& r) { r.SetImporteAportacion(""); }, false},
      {"dispensing date not a date", [](auto& r) { r.SetFechaDispensacion("2024/13/32"); }, false},
      {"day-first dispensing date", [](auto& r) { r.SetFechaDispensacion("07/03/2024"); }, true},
      {"product and form number never mandatory", [](auto& r) { r.SetCodigoDispensado(""); r.SetNumeroReceta(""); }, true},
      {"blank identifier, all prescription data", [&](auto& r) { itp(r); r.SetIDPrescripcion("  "); }, true},
      {"blank identifier, no regime", [&](auto& r) { itp(r); r.SetIDPrescripcion(""); r.SetRegimenReceta(dispensing::RegimenVacio); }, false},
      {"blank identifier, formula type without formula",
       [&](auto& r) { itp(r); r.SetIDPrescripcion(""); r.SetTipoPrescripcion(dispensing::Formula_Magistral); }, false},
      {"blank identifier, formula type with formula",
       [&](auto& r) { itp(r); r.SetIDPrescripcion(""); r.SetTipoPrescripcion(dispensing::Formula_Magistral); r.SetFormulaMagistral("F"); }, true},
      // A generated identifier still leaves the prescription data checked.
      {"ITP identifier, all prescription data", itp, true},
      {"ITP identifier, no Tis", [&](auto& r) { itp(r); r.SetTis("  "); }, false},
      {"ITP identifier, no prescriber", [&](auto& r) { itp(r); r.SetCodigoColegiadoPrescriptor(""); }, false},
      {"ITP identifier, bad prescription date", [&](auto& r) { itp(r); r.SetFechaPrescripcion("2024/02/30"); }, false},
      {"ITP identifier, no type", [&](auto& r) { itp(r); r.SetTipoPrescripcion(dispensing::PrescripcionVacio); }, false},
      {"ITP identifier, no regime", [&](auto& r) { itp(r); r.SetRegimenReceta(dispensing::RegimenVacio); }, false},
      {"ITP identifier, formula missing", [&](auto& r) { itp(r); r.SetTipoPrescripcion(dispensing::Formula_Magistral); r.SetFormulaMagistral(" "); }, false},
  };
  // One environment for the whole table, so that the checks after the loop cover every row: even
  // the rows with impossible dates must leave no error, unlike the same dates in ToString.
  ModuleEnv env;
  EXPECT_FALSE(CPeticionDispensacion().RequiredFields());
  for (const auto& [name, setup, expected] : cases) {
    SCOPED_TRACE(name);
    auto r = FilledRequest();
    setup(*r);
    EXPECT_EQ(r->RequiredFields(), expected);
  }
  EXPECT_TRUE(ErrorNumbers().empty());
  EXPECT_NE(ReadFile(env / "Interface.txt").find("OUT\tCPeticionDispensacion.IObject_RequiredFields\tFalse\t"),
            std::string::npos);
}

TEST(RequestLateBinding, MembersByName) {
  ModuleEnv env;
  auto r = std::make_shared<CPeticionDispensacion>();
  // Names are found whatever their case, and an unset regime or type reads as -1, since 0 is a
  // valid regime.
  EXPECT_EQ(r->Get("regimenreceta"), platform::Variant(std::int32_t{-1}));
  EXPECT_EQ(r->Get("TipoPrescripcion"), platform::Variant(std::int32_t{-1}));
  EXPECT_EQ(r->Get("SaveSOAPMsgToFile"), platform::Variant(false));
  r->Put("importe", platform::Variant("3.10"));
  // A 16-bit integer is accepted for a property that reads back as 32-bit.
  r->Put("RegimenReceta", platform::Variant(std::int16_t{1}));
  EXPECT_EQ(r->Importe(), "3.10");
  EXPECT_EQ(r->RegimenReceta(), dispensing::Pensionista);
  EXPECT_EQ(r->Call("RequiredFields"), platform::Variant(false));
  auto list = r->Call("ToXML").As<platform::xml::NodeListObject>();
  ASSERT_TRUE(list);
  // Fields never set still give empty elements. The identifier is empty, which takes the short
  // form, so the regime set above adds nothing: twelve and idPrescripcion.
  EXPECT_EQ(list->length(), 13);
  EXPECT_EQ(r->Call("FromXML", platform::ObjectRef(list)), platform::Variant(true));
  EXPECT_EQ(r->Class().Events().size(), 4u);
}

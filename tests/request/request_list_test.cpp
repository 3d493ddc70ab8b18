// The batch request list: copies, generated identifiers, the batch text and file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "interface/config.h"
#include "interface/listado_dispensaciones.h"
#include "platform/xml/document.h"
#include "common/error_list.h"
#include "request_env.h"

using dispensing::CListadoDispensaciones;
using dispensing::CPeticionDispensacion;
using requesttest::ErrorNumbers;
using requesttest::FilledRequest;
using requesttest::ModuleEnv;
using requesttest::WellFormed;

namespace {

// What FilledRequest("P1") becomes inside the batch. The date 2024/03/07 is written as 20240307.
// Pharmacy, user and province are missing here because they stand once, in the common part.
const std::string kItem1 =
    "<R58ItemPeticionDispensacion><importe >12.50</importe>\r\n<importeAportacion >1.25</importeAportacion>\r\n"
    "<fechaDispensacion >20240307</fechaDispensacion>\r\n<envasesDispensados >2</envasesDispensados>\r\n"
    "<numeroReceta >R9</numeroReceta>\r\n<codigoDispensado >650671</codigoDispensado>\r\n"
    "<idPrescripcion >P1</idPrescripcion>\r\n</R58ItemPeticionDispensacion>\r\n";

// The head of the batch, up to the opened list of dispensings. It is a function and not a constant
// because ModuleEnv sets the namespace text when a test starts; a constant would be built before
// that.
std::string Common() {
  return "<PeticionDispensacion " + dispensing::strEsquemaXML() +
         "> <codFarmacia >F001</codFarmacia>\r\n<idioma >es</idioma>\r\n<idUsuario >U1</idUsuario>\r\n"
         "<idFarmaceutico >PH1</idFarmaceutico>\r\n<claveUsuario >s3cr3t</claveUsuario>\r\n"
         "<codProvincia >48</codProvincia>\r\n<dispensaciones >\r\n";
}

}  // namespace

TEST(BatchList, TextOfOneRequest) {
  ModuleEnv env;
  CListadoDispensaciones list;
  list.aniadirDispensacion(FilledRequest("P1"));
  std::string text = list.ToString();
  EXPECT_EQ(text, Common() + kItem1 + "</dispensaciones>\r\n</PeticionDispensacion>\r\n");
  EXPECT_TRUE(WellFormed(text));
}

// The head comes from the first request alone. The second names the pharmacy F999, which must
// appear nowhere in the text, so requests for different pharmacies cannot share a batch without
// losing that data.
TEST(BatchList, TextOfThreeRequestsCarriesTheFirstPharmacyOnly) {
  ModuleEnv env;
  CListadoDispensaciones list;
  list.aniadirDispensacion(FilledRequest("P1"));
  auto second = FilledRequest("P2", "F999");
  second->SetImporte("3.00");
  list.aniadirDispensacion(second);
  // An empty identifier selects the longer form, which also needs the prescriber, the prescription
  // date, the TIS, the regime and the type. These are set below.
  auto third = FilledRequest("", "F001");
  third->SetTis("TIS7");
  third->SetCodigoColegiadoPrescriptor("C1");
  // This date is written with the day first, so 01/03/2024 must come out as 20240301.
  third->SetFechaPrescripcion("01/03/2024");
  third->SetRegimenReceta(dispensing::Pensionista);
  third->SetTipoPrescripcion(dispensing::Principio_Activo);
  list.aniadirDispensacion(third);
  ASSERT_EQ(list.Dispensaciones()->Count(), 3);

  std::string text = list.ToString();
  EXPECT_TRUE(WellFormed(text)) << text;
  EXPECT_EQ(text.substr(0, Common().size()), Common());
  EXPECT_EQ(text.find("F999"), std::string::npos);
  // The second item differs from the first in two texts only. The angle brackets in the search tie
  // the replacement to the whole content of the identifier element.
  std::string second_item = kItem1;
  second_item.replace(second_item.find("12.50"), 5, "3.00");
  second_item.replace(second_item.find(">P1<"), 4, ">P2<");
  // Adding this request generates an identifier, but idPrescripcion is still written empty. The
  // enumeration values go out as numbers, 1 for the regime and 2 for the type.
  std::string third_item =
      "<R58ItemPeticionDispensacion><importe >12.50</importe>\r\n<importeAportacion >1.25</importeAportacion>\r\n"
      "<fechaDispensacion >20240307</fechaDispensacion>\r\n<envasesDispensados >2</envasesDispensados>\r\n"
      "<numeroReceta >R9</numeroReceta>\r\n<codigoDispensado >650671</codigoDispensado>\r\n"
      "<idPrescripcion ></idPrescripcion>\r\n<codColegiadoPrescriptor >C1</codColegiadoPrescriptor>\r\n"
      "<fechaPrescripcion >20240301</fechaPrescripcion>\r\n<TIS >TIS7</TIS>\r\n<nombreFormula ></nombreFormula>\r\n"
      "<regimenReceta >1</regimenReceta>\r\n<tipoPrescripcion >2</tipoPrescripcion>\r\n"
      "</R58ItemPeticionDispensacion>\r\n";
  EXPECT_EQ(text, Common() + kItem1 + second_item + third_item + "</dispensaciones>\r\n</PeticionDispensacion>\r\n");
}

TEST(BatchList, GeneratedIdentifierReachesCallerAndCopy) {
  ModuleEnv env;
  CListadoDispensaciones list;
  // An identifier made only of blanks counts as none, so one is generated.
  auto r = FilledRequest("   ");
  r->SetTis("TIS7");
  r->SetCodigoColegiadoPrescriptor("C1");
  r->SetFechaPrescripcion("01/03/2024");
  r->SetRegimenReceta(dispensing::Trabajador);
  r->SetTipoPrescripcion(dispensing::Especialidad_Farmaceutica);
  list.aniadirDispensacion(r);
  // The pattern reads as ITP, then F001, 48, F001 and U1 as FilledRequest sets them, TIS7 from
  // above and twelve digits that vary.
  EXPECT_TRUE(std::regex_match(r->IDPrescripcion(), std::regex(R"(ITPF00148F001U1TIS7\d{12})"))) << r->IDPrescripcion();
  ASSERT_EQ(list.Requests().size(), 1u);
  // The caller's object and the stored copy must carry the same identifier, otherwise the caller
  // could not match the request with the one in the list.
  EXPECT_EQ(list.Requests()[0]->IDPrescripcion(), r->IDPrescripcion());
  EXPECT_NE(env.MessageLog().find("CListadoDispensaciones.aniadirDispensacion:FIN. añadido : " + r->IDPrescripcion()),
            std::string::npos);
}

TEST(BatchList, CopiesAreIndependent) {
  ModuleEnv env;
  CListadoDispensaciones list;
  auto r = FilledRequest("P1");
  r->SetLector("L1");
  r->SetNecesitaVisado("1");
  r->SetNombreMedicamento("Med");
  r->SetNombrePaciente("Ana");
  r->SetSaveSOAPMsgToFile(true);
  list.aniadirDispensacion(r);
  // The same object is changed and added again. Each add takes a copy of that moment, so the list
  // ends with 12.50 and 99.00, and the last change to 0.01 reaches neither.
  r->SetImporte("99.00");
  r->SetIDPrescripcion("P2");
  list.aniadirDispensacion(r);
  r->SetImporte("0.01");

  auto copies = list.Requests();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(copies[0].get(), r.get());
  EXPECT_EQ(copies[0]->Importe(), "12.50");
  EXPECT_EQ(copies[0]->IDPrescripcion(), "P1");
  EXPECT_EQ(copies[1]->Importe(), "99.00");
  EXPECT_EQ(copies[0]->Lector(), "L1");
  EXPECT_EQ(copies[0]->NecesitaVisado(), "1");
  EXPECT_EQ(copies[0]->NombreMedicamento(), "Med");
  EXPECT_EQ(copies[0]->NombrePaciente(), "Ana");
  EXPECT_EQ(copies[0]->NumeroReceta(), "R9");
  // The flag was True on the original: the copy takes over the data fields but not this setting.
  EXPECT_FALSE(copies[0]->SaveSOAPMsgToFile());
}

TEST(BatchList, MissingFieldsAddNothing) {
  ModuleEnv env;
  CListadoDispensaciones list;
  auto r = FilledRequest("");  // prescribe-and-dispense without its data: the generated identifier must not hide it
  list.aniadirDispensacion(r);
  EXPECT_EQ(list.Dispensaciones()->Count(), 0);
  EXPECT_EQ(ErrorNumbers(), (std::vector<std::int32_t>{32002}));
  EXPECT_EQ(r->IDPrescripcion().substr(0, 3), "ITP");
  // Collections count from 1, so this is the first error listed.
  auto item = common::objError().Errores()->Item(std::int32_t{1}).As<common::CErrorItem>();
  EXPECT_EQ(item->Source(), "CListadoDispensaciones.añadirDispensacion");
  std::string log = env.MessageLog();
  EXPECT_NE(log.find("CListadoDispensaciones.aniadirDispensacion:INICIO1. intItems : 0 y 0\r\n"), std::string::npos);
  EXPECT_NE(log.find("CListadoDispensaciones.aniadirDispensacion:(32002)Inicialice los campos obligatorios\r\n"),
            std::string::npos);
  // The closing line is logged even though nothing was added, so it is no proof that the request
  // is in the list; the count is.
  EXPECT_NE(log.find("CListadoDispensaciones.aniadirDispensacion:FIN. añadido : " + r->IDPrescripcion() + "\r\n"),
            std::string::npos);
  // FilledRequest sets this password, and no log line of the add may contain it.
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
}

TEST(BatchList, SlotsAndReset) {
  ModuleEnv env;
  CListadoDispensaciones list;
  list.aniadirDispensacion(FilledRequest("P1"));
  list.aniadirDispensacion(FilledRequest("P2"));
  list.ResetDispensacionesCol();
  EXPECT_EQ(list.Dispensaciones()->Count(), 0);
  list.aniadirDispensacion(FilledRequest("P3"));
  std::string log = env.MessageLog();
  // The line is written before the add, so the second request finds one item already there.
  EXPECT_NE(log.find("intItems : 1 y 1\r\n"), std::string::npos);
  auto last = log.rfind("INICIO1.");
  // The last opening line belongs to the add after the reset and must start again from 0. The 22
  // characters end with the blank after the digit, so a longer number would not match.
  EXPECT_EQ(log.substr(last, 22), "INICIO1. intItems : 0 ");
}

TEST(BatchList, EmptyListGivesNoTextAndNoFile) {
  ModuleEnv env;
  CListadoDispensaciones list;
  EXPECT_EQ(list.ToString(), "");
  EXPECT_EQ(ErrorNumbers(), (std::vector<std::int32_t>{32014}));
  // Cleared so that the numbers below come from ToXMLFile alone: 32014 again for the empty list,
  // then 32003 for the file that could not be written.
  common::objError().ResetErrorsCollection();
  EXPECT_FALSE(list.ToXMLFile(env / "MD__x.xml"));
  // A failed write must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(env / "MD__x.xml"));
  EXPECT_EQ(ErrorNumbers(), (std::vector<std::int32_t>{32014, 32003}));
}

TEST(BatchList, FileForItsOwnerOnly) {
  ModuleEnv env;
  CListadoDispensaciones list;
  list.aniadirDispensacion(FilledRequest("P1"));
  ASSERT_TRUE(list.ToXMLFile(env / "MD__P1.xml"));
  struct stat st {};
  ASSERT_EQ(stat((env / "MD__P1.xml").c_str(), &st), 0);
  // The text contains the user's password, so only the owner may read or write the file. The mask
  // drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  platform::xml::Document doc;
  ASSERT_TRUE(doc.Load(env / "MD__P1.xml"));
  auto children = doc.documentElement().childNodes();
  // Six common fields and the list of dispensings, which comes last and so has index 6, counted
  // from 0.
  ASSERT_EQ(children.length(), 7u);
  EXPECT_EQ(children.item(6).nodeName(), "dispensaciones");
  EXPECT_EQ(children.item(6).childNodes().length(), 1u);
  EXPECT_NE(env.MessageLog().find("CListadoDispensaciones.ToXML:Generando archivo " + (env / "MD__P1.xml") +
                                  " con la petición de la dispensación\r\n"),
            std::string::npos);
}

TEST(BatchList, LateBound) {
  ModuleEnv env;
  auto list = std::make_shared<CListadoDispensaciones>();
  auto r = FilledRequest("  ");
  platform::Variant result = list->Call("AniadirDispensacion", platform::ObjectRef(r));
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_EQ(r->IDPrescripcion().substr(0, 3), "ITP");  // the caller's object got the identifier
  auto collection = list->Get("Dispensaciones").As<platform::Collection>();
  // The request has no identifier and lacks the prescription data, so it is not added, even though
  // the caller's object did receive a generated identifier.
  EXPECT_EQ(collection->Count(), 0);
  list->Call("ResetDispensacionesCol");
}

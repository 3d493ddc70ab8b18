// The single answer: reading node lists and files, writing the answer file,
// and the internal answers.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "interface/config.h"
#include "interface/resp_error.h"
#include "interface/respuesta_peticion.h"
#include "platform/xml/objects.h"
#include "platform/xml/document.h"
#include "common/error_list.h"
#include "request_env.h"

using dispensing::CRespuestaPeticion;
using requesttest::ErrorNumbers;
using requesttest::Fixture;
using requesttest::ModuleEnv;
using requesttest::Texts;
using requesttest::WellFormed;

namespace {

using Texts_ = std::vector<std::string>;

// Parses the text and hands back the root's child nodes, the form FromXML takes. EXPECT_TRUE only
// records a failed load and does not leave the function, so give it well-formed text. Callers use
// the list after the local document has gone out of scope.
platform::xml::NodeList Children(const std::string& text) {
  platform::xml::Document doc;
  EXPECT_TRUE(doc.loadXML(text));
  return doc.documentElement().childNodes();
}

}  // namespace

TEST(SingleAnswer, ReadsTheServiceWording) {
  ModuleEnv env;
  CRespuestaPeticion answer;
  std::vector<std::string> events;
  // The listener records only the names, in the order they are raised, so the comparison further
  // down checks both which events came and their sequence.
  answer.Advise([&](std::string_view name, std::span<platform::Variant>) { events.emplace_back(name); });
  ASSERT_TRUE(answer.FromXMLFile(Fixture("answer_accepted.xml")));
  EXPECT_EQ(answer.m_intNAvisos(), 2);  // ns:NAvisos is another name
  EXPECT_EQ(answer.m_intNMotivosRechazo(), 0);
  // The codes are stored as they stand in the file: the two blanks on either side of DISP_OK are
  // still there.
  EXPECT_EQ(Texts(answer.m_colCodigoAviso()), (Texts_{"  DISP_OK  ", "AV2"}));
  EXPECT_EQ(Texts(answer.m_colTextoAviso()), (Texts_{"Dispensación realizada correctamente", "Envase & caja"}));
  EXPECT_TRUE(Texts(answer.m_colCodigoMotivosRechazo()).empty());
  EXPECT_TRUE(Texts(answer.m_colTextoMotivosRechazo()).empty());
  // ModuleEnv configures DISP_OK as the accepting code. The stored text is "  DISP_OK  ", so this
  // holds only because the comparison ignores the surrounding blanks.
  EXPECT_TRUE(answer.DispensacionRealizada());
  // A successful read does not turn DatosValidos on. LateBound shows that it changes when a caller
  // sets it.
  EXPECT_FALSE(answer.DatosValidos());
  EXPECT_EQ(events, (std::vector<std::string>{"onBeforeTransformFromXML", "onEndTransformFromXML"}));
  EXPECT_TRUE(ErrorNumbers().empty());
}

TEST(SingleAnswer, RejectionCodesNeverMarkTheDispensing) {
  ModuleEnv env;
  CRespuestaPeticion answer;
  // Neither an empty count nor one that is not a number makes the read fail. Both leave 0, so a
  // count of 0 does not mean that the matching list is empty: here there are two rejection codes.
  ASSERT_TRUE(answer.FromXMLFile(Fixture("answer_rejected.xml")));
  EXPECT_EQ(answer.m_intNAvisos(), 0);           // empty text
  EXPECT_EQ(answer.m_intNMotivosRechazo(), 0);   // not numeric
  EXPECT_EQ(Texts(answer.m_colCodigoMotivosRechazo()), (Texts_{"disp_ok", "R01"}));
  EXPECT_EQ(Texts(answer.m_colTextoMotivosRechazo()), (Texts_{"Receta caducada", "Otra"}));
  EXPECT_FALSE(answer.DispensacionRealizada());  // exact, case-sensitive code only
}

// FromXML does not empty the collections before it fills them, while the count is simply
// overwritten. After two reads of the same nodes the list holds two codes and the count still says
// 1, so a caller who wants one answer per object needs a new object for each read.
TEST(SingleAnswer, ReadingTwiceAppends) {
  ModuleEnv env;
  CRespuestaPeticion answer;
  // The item inside codigoAviso is called i here, not SOAP-ENC:string as in the text ToString
  // writes, and its text is still taken.
  auto nodes = Children("<r><NAvisos>1</NAvisos><codigoAviso><i>A</i></codigoAviso></r>");
  ASSERT_TRUE(answer.FromXML(nodes));
  ASSERT_TRUE(answer.FromXML(nodes));
  EXPECT_EQ(Texts(answer.m_colCodigoAviso()), (Texts_{"A", "A"}));
  EXPECT_EQ(answer.m_intNAvisos(), 1);
}

// The counts are 16-bit integers, so 32767 is the largest that fits. A larger one ends the read
// with the runtime's overflow error, number 6, unlike a text that is not numeric, which just gives
// 0.
TEST(SingleAnswer, CountAbove32767FailsAndKeepsWhatWasRead) {
  ModuleEnv env;
  CRespuestaPeticion answer;
  std::vector<std::string> events;
  answer.Advise([&](std::string_view name, std::span<platform::Variant>) { events.emplace_back(name); });
  EXPECT_FALSE(answer.FromXMLFile(Fixture("answer_overflow.xml")));
  // The order matters: the cause, 6, is listed first and the general 32000 after it.
  EXPECT_EQ(ErrorNumbers(), (std::vector<std::int32_t>{6, 32000}));
  // Nothing is rolled back. The code A1, read before the failure, stays in its collection, while
  // the warning texts are still empty because the read stopped.
  EXPECT_EQ(Texts(answer.m_colCodigoAviso()), (Texts_{"A1"}));
  EXPECT_TRUE(Texts(answer.m_colTextoAviso()).empty());
  // The end event is raised only when the read succeeds, so a listener cannot count on one end for
  // each beginning.
  EXPECT_EQ(events, (std::vector<std::string>{"onBeforeTransformFromXML"}));
  EXPECT_NE(env.MessageLog().find("CRespuestaPeticion.IObject_FromXML:(6)"), std::string::npos);
}

// A file that is missing and one that is not well formed end alike, with False and the single
// error 32009; a caller cannot tell them apart by the number.
TEST(SingleAnswer, FilesThatDoNotLoad) {
  for (const char* name : {"not_well_formed.xml", "missing.xml"}) {
    SCOPED_TRACE(name);
    // The environment is made inside the loop because its destructor clears the error list. With
    // one environment for both names, the second pass would find 32009 listed twice.
    ModuleEnv env;
    CRespuestaPeticion answer;
    EXPECT_FALSE(answer.FromXMLFile(Fixture(name)));
    EXPECT_EQ(ErrorNumbers(), (std::vector<std::int32_t>{32009}));
    EXPECT_NE(env.MessageLog().find("CRespuestaPeticion.FromXMLFile:(32009)No se puede cargar el archivo XML"),
              std::string::npos);
  }
}

// Pins the written text character by character, then writes it to a file and reads that back into
// a second object. Any change in element order, blanks or line ends shows up in the first half,
// any loss of content in the second.
TEST(SingleAnswer, ExactTextAndRoundTrip) {
  ModuleEnv env;
  CRespuestaPeticion answer;
  answer.Set_m_intNAvisos(2);
  answer.Set_m_intNMotivosRechazo(0);
  // Ampersand and angle brackets have to be escaped in the text and come back unescaped after the
  // read.
  answer.m_colTextoAviso()->Add(platform::Variant("uno & <dos>"));
  answer.m_colTextoAviso()->Add(platform::Variant("tres"));
  // The leading blank is deliberate: it must survive the round trip and still count as the
  // accepting code.
  answer.m_colCodigoAviso()->Add(platform::Variant(" DISP_OK"));
  const std::string ns = dispensing::strEsquemaXML();
  // Builds one list element as ToString writes it. The count goes into arrayType and must agree
  // with the items given: two items make xsd:string[2], and an empty list is still written, as
  // xsd:string[0]. The namespace text is repeated on every list, not just on the root.
  auto array = [&](const std::string& name, int count, const std::string& items) {
    return "<" + name + " " + ns + "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[" +
           std::to_string(count) + "]\">\r\n" + items + "</" + name + ">\r\n";
  };
  // The order is fixed: the rejection count before the warning count, then the warning texts, the
  // rejection texts, the rejection codes and last the warning codes.
  std::string expected = "<RespuestaPeticion " + ns + "> <NMotivosRechazo >0</NMotivosRechazo>\r\n<NAvisos >2</NAvisos>\r\n" +
                         array("textoAviso", 2,
                               "<SOAP-ENC:string>uno &amp; &lt;dos&gt;</SOAP-ENC:string>\r\n"
                               "<SOAP-ENC:string>tres</SOAP-ENC:string>\r\n") +
                         array("textoMotivosRechazo", 0, "") + array("codigoMotivosRechazo", 0, "") +
                         array("codigoAviso", 1, "<SOAP-ENC:string> DISP_OK</SOAP-ENC:string>\r\n") +
                         "</RespuestaPeticion>\r\n";
  std::string text = answer.ToString();
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(WellFormed(text));

  ASSERT_TRUE(answer.ToXMLFile(env / "answer.xml"));
  EXPECT_NE(env.MessageLog().find("CRespuestaPeticion.ToXML:Generando archivo " + (env / "answer.xml") +
                                  " con la respuesta de la dispensación"),
            std::string::npos);
  // A new object, because reading into the first one would append to the lists it already holds.
  CRespuestaPeticion back;
  ASSERT_TRUE(back.FromXMLFile(env / "answer.xml"));
  EXPECT_EQ(back.m_intNAvisos(), 2);
  EXPECT_EQ(back.m_intNMotivosRechazo(), 0);
  EXPECT_EQ(Texts(back.m_colTextoAviso()), (Texts_{"uno & <dos>", "tres"}));
  EXPECT_EQ(Texts(back.m_colCodigoAviso()), (Texts_{" DISP_OK"}));
  EXPECT_TRUE(back.DispensacionRealizada());
}

TEST(SingleAnswer, WritingFailsWith32003) {
  ModuleEnv env;
  CRespuestaPeticion answer;
  // The length 2 takes in the letter and the control character U+0002. XML 1.0 does not admit that
  // character, not even as a reference, so the answer cannot become a valid document and the write
  // fails with 32003.
  answer.m_colTextoAviso()->Add(platform::Variant(std::string("a\x02", 2)));
  EXPECT_FALSE(answer.ToXMLFile(env / "answer.xml"));
  EXPECT_EQ(ErrorNumbers(), (std::vector<std::int32_t>{32003}));
}

// With True, SetInternalResponse builds the answer from the [RespuestaDefecto] section. Both rows
// share the texts and codes and differ only in how the counts are found.
TEST(SingleAnswer, InternalAnswerFromIni) {
  const std::string section = "[RespuestaDefecto]\nCodigoAviso=AV9\nTextoAviso=Sin respuesta\n"
                              "CodigoMotivosRechazo=\nTextoMotivosRechazo=\n";
  struct Case {
    const char* name;
    std::string extra;
    std::int16_t avisos, motivos;
  };
  // In the second row NumAvisos is not a number and NumMotivosRechazo is absent, so each count
  // falls back to the length of its list. The rejection count is 1, not 0, because the empty
  // CodigoMotivosRechazo was appended as an item.
  for (const Case& c : {Case{"counts from their keys", "NumAvisos=3\nNumMotivosRechazo=0\n", 3, 0},
                        Case{"counts from the lists", "NumAvisos=x\n", 1, 1}}) {
    SCOPED_TRACE(c.name);
    ModuleEnv env;
    env.WriteIni(section + c.extra);
    CRespuestaPeticion answer;
    answer.SetInternalResponse(true);
    EXPECT_EQ(answer.m_intNAvisos(), c.avisos);
    EXPECT_EQ(answer.m_intNMotivosRechazo(), c.motivos);
    EXPECT_EQ(Texts(answer.m_colCodigoAviso()), (Texts_{"AV9"}));
    EXPECT_EQ(Texts(answer.m_colTextoAviso()), (Texts_{"Sin respuesta"}));
    EXPECT_EQ(Texts(answer.m_colCodigoMotivosRechazo()), (Texts_{""}));  // appended as read, empty too
    // AV9 is not the configured DISP_OK, so an answer from the INI file does not count as a
    // dispensing unless it carries that code.
    EXPECT_FALSE(answer.DispensacionRealizada());
    EXPECT_TRUE(ErrorNumbers().empty());
  }
}

// Three different causes must end in the same fixed rejection: one reason, no warnings, and a log
// line that tells the causes apart.
TEST(SingleAnswer, InternalFailureAnswer) {
  struct Case {
    const char* name;
    bool fromIni;
    std::string ini;  // empty: no INI file
    std::string logLine;
  };
  // The first row has a readable INI file, yet False ignores it. In the third, 99999 is above
  // 32767 and overflows the 16-bit count.
  for (const Case& c :
       {Case{"forced", false, "[RespuestaDefecto]\nCodigoAviso=A\n",
             "CRespuestaPeticion.SetInternalResponse:(32013)Se ha forzado la respuesta interna de 'Velmora' para la "
             "dispensación\r\n"},
        Case{"no INI file", true, "",
             "CRespuestaPeticion.SetInternalResponse:(32001)No se puede leer la información del archivo de "
             "inicialización (.ini)\r\n"},
        Case{"count overflows", true, "[RespuestaDefecto]\nCodigoAviso=A\nNumAvisos=99999\n",
             "CRespuestaPeticion.SetInternalResponse:(6)"}}) {
    SCOPED_TRACE(c.name);
    ModuleEnv env;
    // Without this write the configuration still names Interface.ini in the new folder, but no
    // such file is there.
    if (!c.ini.empty()) env.WriteIni(c.ini);
    CRespuestaPeticion answer;
    answer.SetInternalResponse(c.fromIni);
    EXPECT_EQ(answer.m_intNAvisos(), 0);
    EXPECT_EQ(answer.m_intNMotivosRechazo(), 1);
    // In the overflow row the INI file does supply CodigoAviso=A. The list must be empty all the
    // same, so nothing read before the failure may be left in the fixed answer.
    EXPECT_TRUE(Texts(answer.m_colCodigoAviso()).empty());
    EXPECT_TRUE(Texts(answer.m_colTextoAviso()).empty());
    EXPECT_EQ(Texts(answer.m_colCodigoMotivosRechazo()), (Texts_{"errorInterface2.1"}));
    EXPECT_EQ(Texts(answer.m_colTextoMotivosRechazo()),
              (Texts_{"Errores internos en la aplicación 'Velmora' impiden la realizar la dispensación. Consulte el "
                      "archivo de log para determinar la causa del error"}));
    EXPECT_NE(env.MessageLog().find(c.logLine), std::string::npos);
    EXPECT_TRUE(ErrorNumbers().empty());  // the log only
  }
}

TEST(SingleAnswer, LateBound) {
  ModuleEnv env;
  auto answer = std::make_shared<CRespuestaPeticion>();
  // Late-bound names are matched without regard to case, and the count comes back as a 16-bit
  // Variant.
  EXPECT_EQ(answer->Get("M_INTNAVISOS"), platform::Variant(std::int16_t{0}));
  EXPECT_EQ(answer->Call("RequiredFields"), platform::Variant(true));
  // The late-bound ToXML of this new answer gives an object reference that is Nothing.
  EXPECT_TRUE(answer->Call("ToXML").ToObject() == nullptr);
  auto list = std::make_shared<platform::Collection>();
  list->Add(platform::Variant("x"));
  answer->Put("m_colTextoAviso", platform::Variant(platform::ObjectRef(list)));
  // Put keeps the collection it is given, not a copy: both pointers are the same, so later changes
  // to the caller's list show in the answer.
  EXPECT_EQ(answer->m_colTextoAviso().get(), list.get());
  answer->Put("DatosValidos", platform::Variant(true));
  EXPECT_EQ(answer->Get("DatosValidos"), platform::Variant(true));
  // DispensacionRealizada can only be read, since it is worked out from the codes; assigning it
  // raises a platform error.
  EXPECT_THROW(answer->Put("DispensacionRealizada", platform::Variant(true)), platform::Error);
}

// The answer classes called late-bound with a node list of Nothing, and with
// their collections replaced by Nothing: row by row, the error that reaches
// the caller (0 for none) and what the object's list of errors says.
namespace {

// One row of the table. The call makes its own checks on what it returns; error is the number that
// escapes from it, and listed is the error list afterwards, empty unless the row says otherwise.
struct NothingCase {
  std::string name;
  std::function<void()> call;
  std::int32_t error;
  std::vector<std::int32_t> listed = {};
};

// Listings name the row, never its bytes.
void PrintTo(const NothingCase& row, std::ostream* out) { *out << row.name; }

class AnswerGivenNothing : public testing::TestWithParam<NothingCase> {};

TEST_P(AnswerGivenNothing, EndsAsTheRuntimeWould) {
  ModuleEnv env;
  // The error list is shared and not owned by the object under test, so it is emptied before the
  // call to be sure that what is listed comes from this row.
  common::objError().ResetErrorsCollection();
  std::int32_t got = 0;
  try {
    // If nothing is thrown, got keeps its 0, which is how a row states that the error was handled
    // inside.
    GetParam().call();
  } catch (const platform::Error& e) {
    got = e.Number;
  }
  EXPECT_EQ(got, GetParam().error);
  EXPECT_EQ(ErrorNumbers(), GetParam().listed);
}

// A Variant that holds an object reference to nothing, which is not the same as an empty Variant.
const platform::Variant kNothing{platform::ObjectRef()};

// The last argument turns each row's name into part of the test name, so names must be unique and
// made of letters, digits or underscores, without blanks.
INSTANTIATE_TEST_SUITE_P(
    Fixups, AnswerGivenNothing,
    testing::Values(
        // FromXML handles the runtime's 91 itself: False, 91 listed, no end event.
        NothingCase{"FromXMLOfNothing",
                    [] {
                      auto answer = std::make_shared<CRespuestaPeticion>();
                      std::vector<std::string> events;
                      answer->Advise([&](std::string_view name, std::span<platform::Variant>) { events.emplace_back(name); });
                      EXPECT_EQ(answer->Call("FromXML", kNothing), platform::Variant(false));
                      EXPECT_EQ(events, (Texts_{"onBeforeTransformFromXML"}));
                    },
                    0, {91}},
        NothingCase{"FromXMLOfAnEmptyList",
                    [] {
                      auto answer = std::make_shared<CRespuestaPeticion>();
                      // A list that exists but has no nodes is a successful read, unlike Nothing,
                      // which fails with 91.
                      auto empty = std::make_shared<platform::xml::NodeListObject>(platform::xml::NodeList());
                      EXPECT_EQ(answer->Call("FromXML", platform::Variant(empty)), platform::Variant(true));
                    },
                    0},
        // createResp has no handler: the 91 reaches its caller and nothing is listed.
        NothingCase{"CreateRespOfNothing",
                    [] { std::make_shared<dispensing::CRespError>()->Call("createResp", kNothing); }, 91},
        NothingCase{"CollectionSetToNothingIsMadeAnew",
                    [] {
                      auto answer = std::make_shared<CRespuestaPeticion>();
                      // Setting the collection to Nothing does not leave a hole: the next Get
                      // returns an empty collection, and ToString works without raising 91.
                      answer->Put("m_colTextoAviso", kNothing);
                      EXPECT_EQ(answer->Get("m_colTextoAviso").As<platform::Collection>()->Count(), 0);
                      EXPECT_NE(answer->ToString().find("xsd:string[0]"), std::string::npos);
                    },
                    0}),
    [](const testing::TestParamInfo<NothingCase>& info) { return info.param.name; });

}  // namespace

// The query argument: its defaults, its request text and its node list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_list.h"
#include "initiator/argument.h"
#include "initiator/namespace_text.h"
#include "platform/convert.h"

namespace {

using initiator::CArgument;

// Formats the day of the run, so no expected date is written down. The tests ask for yyyy/mm/dd
// when they compare with Fecha and for yyyymmdd when they compare with the request text.
std::string Today(const char* pattern) { return platform::FormatDate(platform::Now(), pattern); }

class ArgumentTest : public ::testing::Test {
 protected:
  // The namespace text and the error list live outside the CArgument objects. Both are cleared
  // before each test, or a text or an error left by an earlier test would change the request text
  // and the error counts checked here.
  void SetUp() override {
    initiator::SetNamespaceText("");
    common::objError().ResetErrorsCollection();
  }
  void TearDown() override { initiator::SetNamespaceText(""); }
};

// RequiredFields depends on TIS alone. It is false on a new object, true once TIS holds even one
// blank, and false again when TIS is emptied, although user and password are filled by then.
TEST_F(ArgumentTest, ANewObjectHasTodayAndNothingElse) {
  CArgument a;
  EXPECT_EQ(a.Fecha(), Today("yyyy/mm/dd"));
  EXPECT_EQ(a.Idioma(), 0);
  EXPECT_EQ(a.TIS(), "");
  EXPECT_EQ(a.Usuario() + a.Password() + a.TitularTarjeta() + a.Lector(), "");
  EXPECT_FALSE(a.RequiredFields());
  a.SetTIS(" ");  // blanks count as filled
  EXPECT_TRUE(a.RequiredFields());
  a.SetTIS("");
  a.SetUsuario("u");
  a.SetPassword("p");
  EXPECT_FALSE(a.RequiredFields());
}

// One request text to check. The expected text stops before the date line because that line
// changes with the day, and the test appends it to every row.
struct TextCase {
  const char* name;
  const char* namespaceText;
  const char* usuario;
  const char* password;
  std::int16_t idioma;
  const char* tis;
  std::string expectedHead;  // up to and including the TIS line
};

// The namespace text lands right after the root name and one space. An empty text therefore gives
// a root ending in " >", the built-in text brings its own trailing blank, and a configured text is
// followed directly by ">". Values are escaped on the way in, so a<b> becomes a&lt;b&gt;.
TEST_F(ArgumentTest, RequestTexts) {
  const std::vector<TextCase> cases = {
      {"before any connection", "", "farm01", "clave", 0, "ABCD1234",
       "<r58PeticionConsultaPNDPorTIS >"
       "<usuario >farm01</usuario>\r\n<passwd >clave</passwd>\r\n<idioma >0</idioma>\r\n<TIS >ABCD1234</TIS>\r\n"},
      {"after a connection", initiator::BuiltInNamespaces().c_str(), "u", "p", 3, "T",
       "<r58PeticionConsultaPNDPorTIS xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" >"
       "<usuario >u</usuario>\r\n<passwd >p</passwd>\r\n<idioma >3</idioma>\r\n<TIS >T</TIS>\r\n"},
      {"a configured namespace text", "xmlns:v=\"urn:v\"", "u", "p", 0, "T",
       "<r58PeticionConsultaPNDPorTIS xmlns:v=\"urn:v\">"
       "<usuario >u</usuario>\r\n<passwd >p</passwd>\r\n<idioma >0</idioma>\r\n<TIS >T</TIS>\r\n"},
      {"escaped values", "", "a<b>", "p&<q", 0, "x&y",
       "<r58PeticionConsultaPNDPorTIS >"
       "<usuario >a&lt;b&gt;</usuario>\r\n<passwd >p&amp;&lt;q</passwd>\r\n<idioma >0</idioma>\r\n"
       "<TIS >x&amp;y</TIS>\r\n"},
      {"negative language", "", "", "", -1, " ",
       "<r58PeticionConsultaPNDPorTIS >"
       "<usuario ></usuario>\r\n<passwd ></passwd>\r\n<idioma >-1</idioma>\r\n<TIS > </TIS>\r\n"},
      {"largest language", "", "", "", 32767, "1",
       "<r58PeticionConsultaPNDPorTIS >"
       "<usuario ></usuario>\r\n<passwd ></passwd>\r\n<idioma >32767</idioma>\r\n<TIS >1</TIS>\r\n"},
  };
  const std::string tail = "<fecha >" + Today("yyyymmdd") + "</fecha>\r\n</r58PeticionConsultaPNDPorTIS>\r\n";
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    initiator::SetNamespaceText(c.namespaceText);
    CArgument a;
    a.SetUsuario(c.usuario);
    a.SetPassword(c.password);
    a.SetIdioma(c.idioma);
    a.SetTIS(c.tis);
    // Holder and reader are filled on purpose. The exact comparison below fails if either of them
    // ever reaches the request text.
    a.SetTitularTarjeta("NOT SENT");
    a.SetLector("C");
    EXPECT_EQ(a.ToString(), c.expectedHead + tail);
  }
}

// The values come back unescaped: p&<q is written as p&amp;&lt;q and read as p&<q again. The user
// was not set, yet its element is still in the list with an empty text, so the list keeps its five
// places.
TEST_F(ArgumentTest, ToXMLGivesTheFiveFieldsInOrderWithValuesRestored) {
  initiator::SetNamespaceText(initiator::BuiltInNamespaces());
  CArgument a;
  a.SetPassword("p&<q");
  a.SetTIS("T1");
  a.SetIdioma(-1);
  platform::xml::NodeList nodes = a.ToXML();
  std::vector<std::string> names, values;
  for (platform::xml::Node n : nodes) names.push_back(n.nodeName()), values.push_back(n.text());
  EXPECT_EQ(names, (std::vector<std::string>{"usuario", "passwd", "idioma", "TIS", "fecha"}));
  EXPECT_EQ(values, (std::vector<std::string>{"", "p&<q", "-1", "T1", Today("yyyymmdd")}));
  EXPECT_EQ(common::objError().Errores()->Count(), 0);
}

// The incomplete attribute makes the root tag unreadable as XML. ToXML then returns an empty list
// instead of throwing, and the cause is found only in the shared error list.
TEST_F(ArgumentTest, AMalformedNamespaceTextFailsToXMLWith32003) {
  initiator::SetNamespaceText("xmlns:broken=");
  CArgument a;
  a.SetTIS("T1");
  EXPECT_TRUE(a.ToXML().empty());
  auto errors = common::objError().Errores();
  ASSERT_EQ(errors->Count(), 1);
  // The error collection counts from 1, so this is the first and only item.
  auto item = errors->Item(platform::Variant(std::int32_t{1})).As<common::CErrorItem>();
  EXPECT_EQ(item->Number(), 32003);
  EXPECT_EQ(item->Description(), "La petición SOAP/XML generada tiene errores");
  EXPECT_EQ(item->Source(), "CArgument.IObject_ToXML");
}

// The input holds elements named like real fields, so the unchanged values show that FromXML
// ignores its nodes and does not merely miss them. It reports this by returning false.
TEST_F(ArgumentTest, FromXMLReadsNothing) {
  CArgument a;
  a.SetTIS("keep");
  platform::xml::Document d;
  ASSERT_TRUE(d.loadXML("<r><TIS>other</TIS><usuario>x</usuario></r>"));
  EXPECT_FALSE(a.FromXML(d.documentElement().childNodes()));
  EXPECT_EQ(a.TIS(), "keep");
  EXPECT_EQ(a.Usuario(), "");
}

// Access by name ignores letter case, as a value put under "tis" is read back under "TIS". ToXML
// hands its list out as an object with its own members, here length.
TEST_F(ArgumentTest, ThePublishedMembersByName) {
  auto a = std::make_shared<CArgument>();
  a->Put("tis", platform::Variant("T9"));
  a->Put("Idioma", platform::Variant(std::int32_t{2}));
  EXPECT_EQ(a->Get("TIS").ToString(), "T9");
  EXPECT_EQ(a->Get("Idioma").ToInteger(), 2);
  EXPECT_TRUE(a->Call("RequiredFields").ToBool());
  EXPECT_THROW(a->Put("Fecha", platform::Variant("2000/01/01")), platform::Error);  // read only
  platform::ObjectRef list = a->Call("ToXML").ToObject();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Get("length").ToLong(), 5);
}

}  // namespace

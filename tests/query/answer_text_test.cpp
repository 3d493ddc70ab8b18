// The answer text as the parser leaves it for the answer reader: blank text
// between nodes dropped wherever it stands, comments and processing
// instructions among it included, and kept where xml:space asks for it.
#include <gtest/gtest.h>

#include <string>

#include "platform/xml/document.h"

namespace {

// The children of `node` in order: element names, "#text[...]" with the
// text, "#comment", "#cdata-section", and the rest by nodeName.
std::string Shape(const platform::xml::Node& node) {
  std::string out;
  for (const platform::xml::Node& c : node.children()) {
    if (!out.empty()) out += ' ';
    out += c.nodeName();
    if (c.nodeType() == platform::xml::NodeType::Text) out += "[" + c.text() + "]";
    if (c.nodeType() == platform::xml::NodeType::Element && c.firstChild()) out += "(" + Shape(c) + ")";
  }
  return out;
}

TEST(AnswerText, BlanksGoWhereverTheyStandUnlessTheDocumentKeepsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"<r> <!--c--> <a/> <?p x?> </r>", "#comment a p"},
      // Text first: the parser keeps the blanks after it as nodes of their own.
      {"<r>x<a/> <!--c--> <?p x?> <b/> <!--d--> </r>", "#text[x] a #comment p b #comment"},
      {"<r> \n\t<a> </a>\r\n<b>\n<c/>\n</b> </r>", "a b(c)"},
      {"<r> x <!--c--> </r>", "#text[ x ] #comment"},
      {"<r><![CDATA[ ]]> </r>", "#cdata-section"},
      {"<r>&#32;<a/>&#10;<b/> </r>", "a b"},
      {"<r>a<!--c-->b<a/> </r>", "#text[a] #comment #text[b] a"},
      {"<r><a xml:space=\"preserve\"> <!--c--> <b xml:space=\"default\"> <c/> </b> </a> </r>",
       "a(#text[ ] #comment #text[ ] b(c) #text[ ])"},
      {"<r xml:space=\"preserve\"><a> </a><b xml:space=\"default\"> </b></r>", "a(#text[ ]) b"},
  };
  for (auto [text, shape] : cases) {
    SCOPED_TRACE(text);
    platform::xml::Document document;
    ASSERT_TRUE(document.loadXML(text));
    EXPECT_EQ(Shape(document.documentElement()), shape);
  }
}

TEST(AnswerText, NamesMatchWithTheirPrefixAndAnyLetterCase) {
  platform::xml::Document document;
  ASSERT_TRUE(document.loadXML("<r xmlns:p=\"urn:p\"><p:Value a=\"1\"/><Value/><Val/><ValueX/></r>"));
  const platform::xml::Node prefixed = document.documentElement().firstChild();
  const platform::xml::Node plain = prefixed.nextSibling();
  EXPECT_TRUE(prefixed.isNamed("p:Value"));
  EXPECT_TRUE(prefixed.isNamed("P:VALUE"));
  EXPECT_FALSE(prefixed.isNamed("Value"));
  EXPECT_FALSE(prefixed.isNamed("p:"));
  EXPECT_FALSE(prefixed.isNamed("q:Value"));
  EXPECT_TRUE(plain.isNamed("value"));
  EXPECT_FALSE(plain.isNamed("p:Value"));
  EXPECT_FALSE(plain.isNamed("Valu"));
  EXPECT_FALSE(plain.nextSibling().isNamed("Value"));
  EXPECT_FALSE(plain.nextSibling().nextSibling().isNamed("Value"));
  EXPECT_TRUE(prefixed.attributes().item(0).isNamed("A"));
  EXPECT_FALSE(plain.nextSibling().nextSibling().nextSibling());  // past the last child: a null node
}

}  // namespace

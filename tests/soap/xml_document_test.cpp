// The XML document object: parsing defaults, hostile texts, node lifetime,
// saving and loading.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/collection.h"
#include "platform/error.h"
#include "platform/xml/document.h"
#include "platform/xml/objects.h"
#include "tests/support/testservice_process.h"

namespace xml = platform::xml;
namespace fs = std::filesystem;

namespace {

// Node names come out in list order, prefix included, so one vector comparison checks the count,
// the order and the names together.
std::vector<std::string> Names(const xml::NodeList& list) {
  std::vector<std::string> out;
  for (xml::Node n : list) out.push_back(n.nodeName());
  return out;
}

// Gives each test a folder of its own and removes it afterwards, also when an assertion ended the
// test early, since TearDown still runs then.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testsupport::MakeScratchFolder("velmora-xml"); }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  fs::path folder_;
};

// Holds the same tree as kCompact, but with indentation and a mix of CRLF and LF between the
// elements. The blank in "<NAvisos >" is inside the tag and is no content. The second string
// element holds three blanks and nothing else.
const char* kIndented =
    "<RespuestaPeticion xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
    "  <NAvisos >1</NAvisos>\r\n"
    "  <codigoAviso>\n"
    "     <SOAP-ENC:string> DISP_OK </SOAP-ENC:string>\n"
    "     <SOAP-ENC:string>   </SOAP-ENC:string>\n"
    "  </codigoAviso>\n"
    "</RespuestaPeticion>\n";

// The same elements and values with nothing between the tags. It has to read exactly like the
// indented text.
const char* kCompact =
    "<RespuestaPeticion xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><NAvisos >1</NAvisos>"
    "<codigoAviso><SOAP-ENC:string> DISP_OK </SOAP-ENC:string><SOAP-ENC:string>   </SOAP-ENC:string>"
    "</codigoAviso></RespuestaPeticion>";

}  // namespace

TEST(XmlDocument, WhitespaceBetweenElementsIsDroppedAndValuesKeptAsTheyStand) {
  // Both layouts run through the same expectations, so a text node left over from the indentation
  // would shift the indexes and fail the first of them.
  for (const char* text : {kIndented, kCompact}) {
    SCOPED_TRACE(text);
    xml::Document doc;
    ASSERT_TRUE(doc.loadXML(text));
    xml::NodeList top = doc.documentElement().childNodes();
    EXPECT_EQ(Names(top), (std::vector<std::string>{"NAvisos", "codigoAviso"}));
    EXPECT_EQ(top.item(0).text(), "1");
    EXPECT_EQ(top.item(0).nodeTypedValue(), "1");
    xml::NodeList items = top.item(1).childNodes();
    ASSERT_EQ(items.length(), 2u);
    EXPECT_EQ(items.item(0).nodeName(), "SOAP-ENC:string");
    EXPECT_EQ(items.item(0).baseName(), "string");
    EXPECT_EQ(items.item(0).text(), " DISP_OK ");  // padding is data
    EXPECT_EQ(items.item(1).text(), "");           // blanks alone are no value
    EXPECT_TRUE(items.item(2).isNull());           // past the end: Nothing
  }
}

TEST(XmlDocument, BlanksAreKeptWhereTheDocumentAsksForIt) {
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML("<r><a xml:space=\"preserve\"> <b>  </b></a><c> </c><PRESCRIPCIONES>\n</PRESCRIPCIONES></r>"));
  xml::NodeList top = doc.documentElement().childNodes();
  // The preserved blank before b is a node of its own, so a has two children. The setting also
  // reaches down into b, whose two blanks are kept: 1 + 2 gives the three blanks of the text. The
  // element c lies outside that scope and loses its blank.
  EXPECT_EQ(top.item(0).childNodes().length(), 2u);
  EXPECT_EQ(top.item(0).text(), "   ");
  EXPECT_EQ(top.item(1).childNodes().length(), 0u);
  EXPECT_EQ(top.item(2).childNodes().length(), 0u);  // an empty list has no items
}

TEST(XmlDocument, AttributesNamesAndEntities) {
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML("<a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:b p:id=\"ID_3\" href=\"#ID_3\">x &amp; y &lt;z&gt; &#241;</p:b></a>"));
  xml::Node b = doc.documentElement().childNodes().item(0);
  EXPECT_EQ(b.nodeName(), "p:b");
  EXPECT_EQ(b.baseName(), "b");
  EXPECT_EQ(b.namespaceURI(), "urn:p");
  // The character reference 241 is U+00F1, which is the two bytes C3 B1 in UTF-8. The predefined
  // entities come back as plain characters.
  EXPECT_EQ(b.text(), "x & y <z> \xC3\xB1");
  // Namespace declarations are not attributes.
  EXPECT_EQ(doc.documentElement().attributes().length(), 0u);
  // The attributes are listed in the order they were written, p:id before href.
  xml::NodeList attrs = b.attributes();
  ASSERT_EQ(attrs.length(), 2u);
  EXPECT_EQ(attrs.item(0).nodeName(), "p:id");
  EXPECT_EQ(attrs.item(0).baseName(), "id");
  EXPECT_EQ(attrs.item(0).nodeValue(), "ID_3");
  EXPECT_EQ(attrs.item(1).baseName(), "href");
  EXPECT_EQ(b.getAttribute("href"), "#ID_3");
  // The default namespace is declared on the parent a, not on b, so the lookup has to climb the
  // tree.
  EXPECT_EQ(b.lookupNamespaceURI(""), "urn:d");
}

TEST(XmlDocument, MalformedTextsReturnFalseAndLeaveTheDocumentEmpty) {
  // Each text breaks a different rule, among them a missing root, an unclosed or mismatched tag,
  // two roots, an unquoted attribute value and an entity nobody declared.
  const char* texts[] = {
      "", "   ", "no markup", "<a>", "<a></b>", "<a/><b/>", "<a x=1/>", "<a>&undefined;</a>", "<PeticionDispensacion <b/>",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    xml::Document doc;
    // A good load comes first, so that the failed one has to discard an existing tree. On a new
    // document the null root would prove nothing.
    ASSERT_TRUE(doc.loadXML("<old/>"));
    EXPECT_FALSE(doc.loadXML(text));
    EXPECT_TRUE(doc.documentElement().isNull());
    EXPECT_FALSE(doc.parseError().empty());
  }
}

TEST(XmlDocument, EntityDeclarationsAreRefused) {
  // Each level refers ten times to the one below it: lol1 stands for 10 copies of lol, lol2 for
  // 100, and lol9 for 1,000,000,000. A parser that expanded them would run out of memory or time.
  const std::string bomb =
      "<!DOCTYPE lolz [<!ENTITY lol \"lollollollollollollollollollol\">"
      "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
      "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
      "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
      "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
      "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
      "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
      "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>"
      "<lolz>&lol9;</lolz>";
  // The declaration alone is enough for a refusal, wherever it points: a local file, a URL, a
  // parameter entity used inside the document type, or a short internal string that would do no
  // harm.
  const std::string texts[] = {
      "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
      "<!DOCTYPE a [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><a>&x;</a>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><a/>",
      "<!DOCTYPE a [<!ENTITY x \"harmless\">]><a>&x;</a>",
      bomb,
  };
  for (const auto& text : texts) {
    // The entity bomb is long, so a failure message shows just the first 60 characters of a text.
    SCOPED_TRACE(text.substr(0, 60));
    xml::Document doc;
    EXPECT_FALSE(doc.loadXML(text));
    EXPECT_TRUE(doc.documentElement().isNull());
  }
  // A document type without declarations fetches nothing and loads.
  xml::Document doc;
  EXPECT_TRUE(doc.loadXML("<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a>v</a>"));
  EXPECT_EQ(doc.documentElement().text(), "v");
}

TEST(XmlDocument, NodesKeepTheirDocumentAlive) {
  // The document is a local of the lambda and is gone when it returns, so from then on the
  // returned list alone can hold the tree.
  auto childrenOfFreshDocument = [] {
    xml::Document doc;
    // EXPECT is needed here: the ASSERT macros return without a value, which does not compile in a
    // lambda that returns a list.
    EXPECT_TRUE(doc.loadXML("<r><a>1</a><b>2</b></r>"));
    return doc.documentElement().childNodes();
  };
  xml::NodeList list = childrenOfFreshDocument();
  ASSERT_EQ(list.length(), 2u);
  EXPECT_EQ(list.item(1).text(), "2");

  // Reloading the document a list came from leaves the list intact.
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML("<r><x>old</x></r>"));
  // This list is taken before the second load. It stays valid only if loadXML builds a new tree
  // and leaves the nodes of the old one as they are.
  xml::NodeList old = doc.documentElement().childNodes();
  ASSERT_TRUE(doc.loadXML("<r><y>new</y></r>"));
  EXPECT_EQ(old.item(0).text(), "old");
  EXPECT_EQ(doc.documentElement().childNodes().item(0).text(), "new");

  // The owner document of a listed node reaches the whole tree.
  xml::Document owner = list.item(0).ownerDocument();
  EXPECT_EQ(owner.documentElement().nodeName(), "r");
  // The document itself has one child, the root element r. The elements a and b are children of r.
  EXPECT_EQ(owner.childNodes().length(), 1u);
  EXPECT_EQ(list.item(0).parentNode().nodeName(), "r");
}

TEST(XmlDocument, NodeTextStandsAloneWithTheNamespacesItBorrows) {
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML("<r xmlns:x=\"urn:x\" xmlns=\"urn:d\"><x:a x:t=\"1\">v</x:a><b/></r>"));
  xml::NodeList list = doc.documentElement().childNodes();
  xml::Document again;
  // The prefix x is declared on r, outside the element. The text of the element alone parses to
  // the same namespace only if xml() writes that declaration into it.
  ASSERT_TRUE(again.loadXML(list.item(0).xml())) << list.item(0).xml();
  EXPECT_EQ(again.documentElement().namespaceURI(), "urn:x");
  EXPECT_EQ(again.documentElement().getAttribute("x:t"), "1");
  // The element b has no prefix and takes its namespace from the default declaration on r, which
  // has to travel with it in the same way.
  ASSERT_TRUE(again.loadXML(list.item(1).xml()));
  EXPECT_EQ(again.documentElement().namespaceURI(), "urn:d");
}

TEST_F(ScratchFolder, SaveAndLoadRoundTrip) {
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML(
      "<PeticionDispensacion xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" > "
      "<importe >1&amp;2</importe>\r\n<claveUsuario >se&lt;cr&gt;et</claveUsuario>\r\n"
      "<nombre >Peña Álvarez</nombre>\r\n<vacio ></vacio>\r\n</PeticionDispensacion>\r\n"));
  const std::string path = Path("Enviados.xml");
  // The stream is a temporary that closes at the end of the statement, so the old text is on disk
  // before Save runs. A save that wrote over it without truncating would leave its tail behind the
  // new root.
  std::ofstream(path) << "previous content that is longer than the new one, to see it replaced";
  doc.Save(path);

  xml::Document loaded;
  ASSERT_TRUE(loaded.Load(path));
  EXPECT_EQ(loaded.xml(), doc.xml());
  std::vector<std::string> values;
  for (xml::Node n : loaded.documentElement().childNodes()) values.push_back(n.text());
  // There are four values and no more: the line breaks between the elements were dropped, and the
  // single blank inside vacio counts as no value. The escaped characters and the UTF-8 letters
  // survive the trip through the file.
  EXPECT_EQ(values, (std::vector<std::string>{"1&2", "se<cr>et", "Peña Álvarez", ""}));

  // Saved files may hold a password: readable by their owner only; no temporary left behind.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask 0077 covers the bits for group and others. A mode of 0600 gives 0 here, while 0644
  // would give 0044.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ScratchFolder, LoadFailuresReturnFalse) {
  xml::Document doc;
  EXPECT_FALSE(doc.Load(Path("missing.xml")));
  // The root is never closed, so the file can be read but does not parse.
  std::ofstream(Path("broken.xml")) << "<RespuestaPeticion><NAvisos>1</NAvisos>";
  EXPECT_FALSE(doc.Load(Path("broken.xml")));
  // The path exists but names a folder, and that too has to come back as false and not as an
  // exception.
  EXPECT_FALSE(doc.Load(folder_.string()));
}

TEST_F(ScratchFolder, SaveFailuresRaiseTheRuntimeError) {
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML("<a/>"));
  try {
    // If Save returns normally, FAIL ends the test, so a silent failure cannot pass.
    doc.Save(Path("no-such-folder/a.xml"));
    FAIL() << "no error";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, platform::err::kPathNotFound);
  }
  // A folder already holds the target name, so the file cannot take its place.
  fs::create_directory(folder_ / "taken");
  EXPECT_THROW(doc.Save(Path("taken")), platform::Error);
}

TEST_F(ScratchFolder, ACloneWithTheSecretBlankedLeavesTheOriginal) {
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML("<r><usuario >u</usuario><passwd >p&amp;w</passwd></r>"));
  xml::Document copy = doc.Clone();
  // The loop variable is a copy of the node handle, yet setText through it changes the tree of the
  // clone. The original keeps its password only because Clone copied the nodes and did not share
  // them.
  for (xml::Node n : copy.documentElement().childNodes())
    if (n.nodeName() == "passwd") n.setText("");
  copy.Save(Path("Initiator.xml"));
  EXPECT_EQ(doc.documentElement().childNodes().item(1).text(), "p&w");
  xml::Document saved;
  ASSERT_TRUE(saved.Load(Path("Initiator.xml")));
  EXPECT_EQ(saved.documentElement().childNodes().item(1).text(), "");
  EXPECT_EQ(saved.documentElement().childNodes().item(0).text(), "u");

  // setText escapes what it is given.
  xml::Node user = copy.documentElement().childNodes().item(0);
  user.setText("<a&b>");
  EXPECT_NE(copy.xml().find("&lt;a&amp;b&gt;"), std::string::npos);
  // The escapes exist in the markup alone. Reading the text gives back the characters that were
  // set.
  EXPECT_EQ(user.text(), "<a&b>");
}

TEST(XmlDocument, NodeListsCrossLateBoundCalls) {
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML("<r><NAvisos>2</NAvisos><codigoAviso><s>A</s><s>B</s></codigoAviso></r>"));
  // The wrapper objects answer to member names given as strings and return variants. The length is
  // asked for as "Length" here and as "length" further down, and both spellings work.
  auto list = std::make_shared<xml::NodeListObject>(doc.documentElement().childNodes());
  EXPECT_EQ(list->Get("Length").ToLong(), 2);
  auto second = list->Call("item", std::int32_t{1}).As<xml::NodeObject>();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Get("nodeName").ToString(), "codigoAviso");
  auto items = second->Get("childNodes").As<xml::NodeListObject>();
  EXPECT_EQ(items->Call("item", std::int32_t{0}).As<xml::NodeObject>()->Get("text").ToString(), "A");
  // Index 5 is past the end of two nodes. The caller gets an empty object, not an error.
  EXPECT_FALSE(list->Call("item", std::int32_t{5}).ToObject());
  // The wrapper also hands out the typed list it holds, for callers in C++.
  EXPECT_EQ(items->list().item(1).text(), "B");
}

// What a caller of the document component meets, row by row: the runtime
// error it ends in (0 for none); a row may check what it got as well.
namespace {

// One row of the table: its name becomes the test name, and its call receives the scratch folder
// of that test. Expectations inside the call count as well, next to the error number.
struct XmlCallCase {
  std::string name;
  std::function<void(const fs::path& folder)> call;
  std::int32_t error;
};

// Listings name the row, never its bytes.
void PrintTo(const XmlCallCase& row, std::ostream* out) { *out << row.name; }

class XmlCalls : public ::testing::TestWithParam<XmlCallCase> {
 protected:
  void SetUp() override { folder_ = testsupport::MakeScratchFolder("velmora-xml"); }
  void TearDown() override {
    // Files in a folder cannot be removed without write permission on it, so the owner's rights
    // are restored first in case a row took them away.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_P(XmlCalls, EndsInItsRuntimeError) {
  // Stays 0 when the call returns normally, which is how a row without an error is written. An
  // exception of another type is not caught here and fails the test.
  std::int32_t got = 0;
  try {
    GetParam().call(folder_);
  } catch (const platform::Error& e) {
    got = e.Number;
  }
  EXPECT_EQ(got, GetParam().error);
}

// Returns a value, so a text that does not parse is reported by EXPECT and the caller goes on with
// an empty document.
xml::Document Parsed(const char* text) {
  xml::Document doc;
  EXPECT_TRUE(doc.loadXML(text));
  return doc;
}

// The parsed document is a temporary that ends with this statement. The list keeps the tree alive
// for the wrapper.
std::shared_ptr<xml::NodeListObject> Children(const char* text) {
  return std::make_shared<xml::NodeListObject>(Parsed(text).documentElement().childNodes());
}

// A file without owner write is read-only: Save fails and leaves it as it was.
void SaveOntoReadOnly(const fs::path& folder) {
  const std::string path = (folder / "a.xml").string();
  std::ofstream(path) << "<old/>";
  // This call replaces the whole mode, leaving 0440. The file has to be written and closed before
  // it.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  try {
    Parsed("<new/>").Save(path);
  } catch (...) {
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<old/>");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary left";
    // The checks above run while the file is as the failed save left it. The error then goes on to
    // the test body, which compares its number with the 70 of the row. If Save did not throw, the
    // number would be 0 and the row would fail.
    throw;
  }
}

// The last argument names each test after its row, so row names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fixups, XmlCalls,
    ::testing::Values(
        XmlCallCase{"SaveOntoReadOnlyFile", SaveOntoReadOnly, 70},
        XmlCallCase{"SaveOntoWritableFile",
                    [](const fs::path& folder) {
                      std::ofstream((folder / "a.xml").string()) << "<old/>";
                      // The counterpart of the row above: an existing file that its owner may
                      // write is no obstacle to Save.
                      Parsed("<new/>").Save((folder / "a.xml").string());
                    },
                    0},
        XmlCallCase{"NodeOwnerDocument",
                    [](const fs::path& folder) {
                      // Starts from b, the second child, to show that the owner is the whole
                      // document and not the part below the node.
                      auto node = Children("<r><a>1</a><b>2</b></r>")->Call("item", std::int32_t{1}).As<xml::NodeObject>();
                      auto owner = node->Get("ownerDocument").As<xml::DocumentObject>();
                      // A failed ASSERT leaves just this lambda. The test body still compares the
                      // error number afterwards.
                      ASSERT_TRUE(owner);
                      EXPECT_EQ(owner->Get("documentElement").As<xml::NodeObject>()->Get("nodeName").ToString(), "r");
                      EXPECT_EQ(owner->Get("childNodes").As<xml::NodeListObject>()->Get("length").ToLong(), 1);
                      owner->Call("Save", (folder / "whole.xml").string());
                      xml::Document back;
                      ASSERT_TRUE(back.Load((folder / "whole.xml").string()));
                      // Both a and b are in the saved file, so saving through the owner wrote the
                      // whole tree.
                      EXPECT_EQ(back.documentElement().childNodes().length(), 2u);
                    },
                    0},
        XmlCallCase{"NodeListItemIsTheDefault",
                    [](const fs::path&) {
                      auto list = Children("<r><a>1</a><b>2</b></r>");
                      // With no member name given, the index goes to item: 1 reaches b, whose text
                      // is "2", and 2 is already past the end.
                      EXPECT_EQ(list->Get("", std::int32_t{1}).As<xml::NodeObject>()->Get("text").ToString(), "2");
                      EXPECT_FALSE(list->Get("", std::int32_t{2}).ToObject());
                    },
                    0},
        XmlCallCase{"NodeListEnumerates",
                    [](const fs::path&) {
                      std::string names;
                      auto nodes = Children("<r><a/><b/><c/></r>")->Get("NewEnum").As<platform::Collection>();
                      // The names are joined in the order of enumeration, so "abc" proves at once
                      // that no node is missing, repeated or out of place.
                      for (const platform::Variant& node : *nodes)
                        names += node.As<xml::NodeObject>()->Get("nodeName").ToString();
                      EXPECT_EQ(names, "abc");
                    },
                    0}),
    [](const ::testing::TestParamInfo<XmlCallCase>& info) { return info.param.name; });

}  // namespace

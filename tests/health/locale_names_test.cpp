// Member names, ProgIDs, collection keys and INI sections and keys are
// compared without regard to case by Unicode's simple case folding, whatever
// locale the process has chosen: under Turkish rules "I" and "i" are not each
// other's case.
#include <gtest/gtest.h>

#include <cctype>

#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/profile.h"
#include "platform/profile_section.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/temp_app.h"

// glibc keeps the LOCPATH list it splits when a locale is loaded from there;
// the leak checker of sanitizer builds is told so, and nothing else.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:__argz_add_sep\n";
}

namespace {

TEST(LocaleFreeNames, MembersAndProgIdsAreFoundUnderTurkishRules) {
  testsupport::TempApp app;
  testsupport::ScopedLocale turkish(testsupport::kTurkishLocale);
  // Else this test would prove nothing: "I" is no upper-case "i" here.
  ASSERT_NE(std::tolower(static_cast<unsigned char>('I')), 'i');

  EXPECT_TRUE(platform::NamesEqual("IDPrescripcion", "idprescripcion"));
  EXPECT_TRUE(platform::NamesEqual("idioma", "IDIOMA"));
  EXPECT_FALSE(platform::NamesEqual("Idioma", "Idiomas"));

  platform::ObjectRef item = platform::CreateObject("INTERFACE.CERRORITEM");
  item->Put("DESCRIPTION", "Texto");
  item->Put("number", std::int32_t{7});
  EXPECT_EQ(item->Get("description").ToString(), "Texto");
  EXPECT_EQ(item->Get("NumBer").ToLong(), 7);

  platform::ObjectRef request = platform::CreateObject("interface.cpeticiondispensacion");
  request->Put("IDPRESCRIPCION", "P1");
  request->Put("tis", "BBBB123");
  EXPECT_EQ(request->Get("idPrescripcion").ToString(), "P1");
  EXPECT_EQ(request->Get("TIS").ToString(), "BBBB123");
}

TEST(LocaleFreeNames, IniSectionsAndKeysAreFoundUnderTurkishRules) {
  testsupport::TempFolder folder;
  const std::string ini = folder / "Interface.ini";
  testsupport::WriteFile(ini, "[Configuracion]\r\nServicio=http://s\r\nGenerarLog=1\r\n[Asincrono]\r\n"
                              "IntervaloComprobacion=1\r\n");
  testsupport::ScopedLocale turkish(testsupport::kTurkishLocale);
  ASSERT_NE(std::tolower(static_cast<unsigned char>('I')), 'i');
  EXPECT_EQ(platform::GetProfileString(ini, "CONFIGURACION", "servicio"), "http://s");
  EXPECT_EQ(platform::GetProfileString(ini, "configuracion", "GENERARLOG"), "1");
  EXPECT_EQ(platform::GetProfileString(ini, "ASINCRONO", "intervalocomprobacion"), "1");
  EXPECT_TRUE(platform::WriteProfileString(ini, "CONFIGURACION", "SERVICIO", "http://t"));
  EXPECT_EQ(platform::GetProfileString(ini, "Configuracion", "Servicio"), "http://t");
  EXPECT_EQ(testsupport::ReadFile(ini).find("SERVICIO"), std::string::npos);  // replaced in place
}

TEST(LocaleFreeNames, KeysOutsideAsciiAreFoundInEveryCaseUnderTurkishRules) {
  testsupport::TempFolder folder;
  const std::string ini = folder / "Interface.ini";
  testsupport::WriteFile(ini, "[Łódź]\r\nÑandú=1\r\nÍndice=2\r\n");
  testsupport::ScopedLocale turkish(testsupport::kTurkishLocale);
  EXPECT_EQ(platform::GetProfileString(ini, "łÓDŹ", "ñANDÚ"), "1");
  EXPECT_EQ(platform::GetProfileString(ini, "ŁÓDŹ", "índice"), "2");
  EXPECT_TRUE(platform::WriteProfileString(ini, "łódź", "ÑANDÚ", "3"));
  EXPECT_EQ(platform::GetProfileString(ini, "Łódź", "Ñandú"), "3");
  EXPECT_EQ(testsupport::ReadFile(ini).find("ÑANDÚ"), std::string::npos);  // replaced in place

  // The indexed sections of the audit trail's files fold names the same way.
  const std::string indexed = folder / "Auditoria.ini";
  ASSERT_TRUE(platform::WriteProfileSection(indexed, "Łódź-1", {{"Ñandú", "4"}}));
  EXPECT_TRUE(platform::HasProfileSection(indexed, "łÓDŹ-1"));
  EXPECT_EQ(platform::GetProfileSectionString(indexed, "ŁÓDŹ-1", "ñandú"), "4");
  ASSERT_TRUE(platform::WriteProfileSection(indexed, "łódź-1", {{"ÑANDÚ", "5"}}));
  EXPECT_EQ(platform::GetProfileSectionString(indexed, "Łódź-1", "Ñandú"), "5");
  EXPECT_EQ(testsupport::ReadFile(indexed).find("[łódź-1]"), std::string::npos);  // one section

  platform::Collection list;
  list.Add(platform::Variant("a"), std::string("Índice"));
  EXPECT_EQ(list.Item(platform::Variant("ÍNDICE")).ToString(), "a");
  EXPECT_EQ(list.Item(platform::Variant("índice")).ToString(), "a");
  try {
    list.Add(platform::Variant("b"), std::string("índice"));
    ADD_FAILURE() << "a key differing only in case was added";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 457);
  }
}

}  // namespace

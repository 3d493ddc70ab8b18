// The common base: logs, the error list, the handler and the small routines.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "common/error_list.h"
#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/system_errors.h"
#include "platform/convert.h"
#include "platform/module.h"
#include "module_logs.h"
#include "temp_app.h"

// Checks the message log, the trace, the error list that the handlers fill, and a few small
// routines. A body run under StandardHandler throws; the handler logs the error and registers it
// in the list that objError() gives, while LogOnlyHandler stops at the log. The tests then read
// the files and the list back. The program name and version declared here appear in the log
// banners, and the name is the Source of the platform's own errors, so the expected texts depend
// on this line.
VELMORA_PROGRAM("Interface", 2, 1)

using testsupport::ModuleLogs;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// The stamp before a log entry: year first, ending in one blank. The banner writes its date day
// first, so its pattern is spelled out separately.
const std::string kDate = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )";

TEST(Log, NewFilesStartWithTheirBanner) {
  TempFolder folder;
  // Built after the folder and therefore destroyed before it, so the folder outlives the log
  // set-up.
  ModuleLogs logs(folder);
  common::objLog().Writeln("hola");
  common::objTrace().Trace(true, "CX.Proc");
  common::objTrace().Trace(false, "CX.Proc", "True");

  const std::string stars = R"(\*{80})";
  // regex_match must cover the whole file, so a missing banner, a second one or a stray line
  // fails. The class entry has two blanks after its time, one from the stamp and one of its own.
  std::regex message(stars + "\r\n" + "Log envío/recepción mensajes con SOAP  Interface 2\\.1\t" +
                     R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2})" + "\r\n" + stars + "\r\n" + kDate +
                     " Iniciando la clase CInterface\r\n" + kDate + "hola\r\n");
  EXPECT_TRUE(std::regex_match(ReadFile(folder / "Interface.log"), message)) << ReadFile(folder / "Interface.log");
  // "IN " is padded to the width of "OUT". Both lines keep the result field and its closing tab,
  // empty on entry and "True" on exit.
  std::regex trace(stars + "\r\nLog de trazas del  Interface 2\\.1\t[^\r]*\r\n" + stars + "\r\n" + kDate +
                   "IN \tCX.Proc\t\t\r\n" + kDate + "OUT\tCX.Proc\tTrue\t\r\n");
  EXPECT_TRUE(std::regex_match(ReadFile(folder / "Interface.txt"), trace)) << ReadFile(folder / "Interface.txt");
}

TEST(Log, OptionsAndExistingFiles) {
  TempFolder folder;
  ModuleLogs logs(folder);
  common::objLog().SetOptions(2);  // lfgToDebug alone writes nothing
  common::objLog().Writeln("nada");
  EXPECT_FALSE(std::filesystem::exists(folder / "Interface.log"));

  WriteFile(folder / "Interface.log", "old\r\n");
  chmod((folder / "Interface.log").c_str(), 0645);  // hidden and archive
  // With 2 nothing was written; 3 sets the lowest bit as well, and the log writes again.
  common::objLog().SetOptions(3);
  common::objLog().Writeln("new");
  std::string text = ReadFile(folder / "Interface.log");
  // An existing file is appended to and gets no banner: its five old characters stay, and the rest
  // is exactly one stamped line.
  EXPECT_EQ(text.substr(0, 5), "old\r\n");
  EXPECT_TRUE(std::regex_match(text.substr(5), std::regex(kDate + "new\r\n")));

  common::objLog().SetFileName(folder / "missing-folder/Interface.log");
  EXPECT_NO_THROW(common::objLog().Writeln("lost"));  // never fails its caller
}

TEST(Errors, HandlerLogsRegistersAndCleansUp) {
  TempFolder folder;
  ModuleLogs logs(folder);
  bool cleaned = false;
  // When the body throws, the handler gives the error to the cleanup callback and returns false;
  // the exception does not reach the test.
  bool ok = common::StandardHandler(
      "CInterface.SolicitudDispensacion",
      [] { common::RaiseSystemError(common::kErrInterfaceDisabled, "CInterface.SolicitudDispensacion"); },
      [&](const platform::Error&) { cleaned = true; });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(cleaned);
  common::StandardHandler("C.P", [] { throw platform::Error(77, ""); });
  common::LogOnlyHandler("C.Internal", [] { common::RaiseSystemError(common::kErrForcedInternalAnswer, "C.I"); });
  common::StandardHandler("C.Q", [] { platform::Raise(13); });

  std::string log = ReadFile(folder / "Interface.log");
  EXPECT_NE(log.find("CInterface.SolicitudDispensacion:(32005)La interfaz Velmora no está activa."), std::string::npos);
  EXPECT_NE(log.find("C.P:(77)\r\n"), std::string::npos) << "an empty description ends at the parenthesis";
  EXPECT_NE(log.find("C.Internal:(32013)Se ha forzado"), std::string::npos);

  auto errors = common::objError().Errores();
  ASSERT_EQ(errors->Count(), 3) << "32013 reaches the log only";
  // Positions start at 1 and follow the order of the errors: 32005, 77, 13. The log-only 32013,
  // raised between the last two, takes no place.
  auto first = errors->Item(platform::Variant(std::int32_t{1})).As<common::CErrorItem>();
  EXPECT_EQ(first->Number(), 32005);
  EXPECT_EQ(first->Source(), "CInterface.SolicitudDispensacion");
  EXPECT_EQ(first->HelpContext(), "0");
  auto third = errors->Item(platform::Variant(std::int32_t{3})).As<common::CErrorItem>();
  EXPECT_EQ(third->Number(), 13);
  EXPECT_EQ(third->Description(), "No coinciden los tipos");
}

TEST(Errors, HandOverCopiesTheThreadsList) {
  TempFolder folder;
  ModuleLogs logs(folder);
  common::CError own;
  common::StandardHandler("A.First", [] { platform::Raise(53); });
  common::HandOver(own);
  common::StandardHandler("A.Second", [] { platform::Raise(70); });
  // The second hand-over leaves 53 and 70. If it merely appended the thread's list to the earlier
  // copy, there would be three items: 53, 53, 70.
  common::HandOver(own);
  ASSERT_EQ(own.Errores()->Count(), 2) << "earlier errors of the thread stay in the list";

  auto item = own.Errores()->Item(platform::Variant(std::int32_t{1})).As<common::CErrorItem>();
  common::CError copy;
  copy.AddError2(*item);
  // Changing the original after AddError2 must not reach the copy, which still reads 53 below.
  item->SetNumber(1);
  EXPECT_EQ(copy.Errores()->Item(platform::Variant(std::int32_t{1})).As<common::CErrorItem>()->Number(), 53);

  own.ResetErrorsCollection();
  EXPECT_EQ(own.Errores()->Count(), 0);
  EXPECT_EQ(common::SystemErrorText(32014), "No hay dispensaciones para dispensar");
}

// What reaches the error list, row by row: the number and the source of the
// item that a handled procedure, or a caller of the published AddError, leaves.
struct ListedErrorCase {
  // Also used as the suffix of the test's name, so it must be unique in the suite and made of
  // letters and digits.
  std::string name;
  // Must leave exactly one item in the list and let no exception out, since the test body calls it
  // without a handler.
  std::function<void()> run;
  std::int32_t number;
  std::string source;
};

// Listings name the row, never its bytes.
void PrintTo(const ListedErrorCase& row, std::ostream* out) { *out << row.name; }

class ListedError : public testing::TestWithParam<ListedErrorCase> {};

TEST_P(ListedError, ReachesTheListWithItsSource) {
  TempFolder folder;
  ModuleLogs logs(folder);
  // Errors stay in the thread's list until it is reset. Emptying it first makes the count of 1
  // below stand for this row's own error.
  common::objError().ResetErrorsCollection();
  GetParam().run();
  auto errors = common::objError().Errores();
  ASSERT_EQ(errors->Count(), 1);
  auto item = errors->Item(platform::Variant(std::int32_t{1})).As<common::CErrorItem>();
  EXPECT_EQ(item->Number(), GetParam().number);
  EXPECT_EQ(item->Source(), GetParam().source);
  EXPECT_FALSE(item->Description().empty());
}

// The runtime's error object as a late-bound caller hands it over.
class ErrObject : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override {
    static const auto info = platform::ClassInfo::Of<ErrObject>("ErrObject")
                                 .Get("Number", &ErrObject::Number)
                                 .Get("Description", &ErrObject::Description)
                                 .Get("Source", &ErrObject::Source)
                                 .Get("HelpFile", &ErrObject::HelpFile)
                                 .Get("HelpContext", &ErrObject::HelpContext);
    return info;
  }
  std::int32_t Number() const { return 70; }
  std::string Description() const { return "Permiso denegado"; }
  std::string Source() const { return "Dorvale"; }
  std::string HelpFile() const { return "ayuda.hlp"; }
  // Returned as a number here, but the error item holds it as the text "12".
  std::int32_t HelpContext() const { return 12; }
};

// The procedure name given here is no row's expected source: a listed error shows the source it
// was raised with, or else the module's name.
void Handled(std::function<void()> body) { common::StandardHandler("C.Proc", std::move(body)); }

INSTANTIATE_TEST_SUITE_P(
    Fixups, ListedError,
    testing::Values(
        // The platform's own errors name the module, as the runtime names its project.
        ListedErrorCase{"TypeMismatchOfAConversion", [] { Handled([] { platform::ToInteger(std::string_view("x")); }); }, 13, "Interface"},
        ListedErrorCase{"OverflowOfAConversion", [] { Handled([] { platform::ToInteger(40000.0); }); }, 6, "Interface"},
        ListedErrorCase{"InvalidCallOfTheRuntime", [] { Handled([] { platform::Raise(5); }); }, 5, "Interface"},
        ListedErrorCase{"FileErrorOfThePlatform", [] { Handled([] { platform::Raise(53); }); }, 53, "Interface"},
        ListedErrorCase{"ComponentKeepsItsSource", [] { Handled([] { platform::Raise(70, "DOMDocument"); }); }, 70, "DOMDocument"},
        ListedErrorCase{"OwnErrorKeepsItsProcedure",
                        [] { Handled([] { common::RaiseSystemError(common::kErrNothingToDispense, "C.Own"); }); }, 32014,
                        "C.Own"},
        ListedErrorCase{"AddErrorPublished",
                        [] {
                          // Called by name with an object that is no CErrorItem, so its fields
                          // have to be read through its published properties.
                          common::objError().Call("AddError", platform::Variant(std::make_shared<ErrObject>()));
                          auto item = common::objError().Errores()->Item(platform::Variant(std::int32_t{1})).As<common::CErrorItem>();
                          EXPECT_EQ(item->HelpFile(), "ayuda.hlp");
                          EXPECT_EQ(item->HelpContext(), "12");
                        },
                        70, "Dorvale"},
        ListedErrorCase{"AddErrorOfNothing",
                        [] {
                          // AddError raises 91 for an empty object reference instead of listing
                          // anything. No handler surrounds this call, so the row catches the error
                          // and registers it itself.
                          try {
                            common::objError().Call("AddError", platform::Variant(platform::ObjectRef()));
                          } catch (const platform::Error& e) {
                            common::RegisterError(e);
                          }
                        },
                        91, "Interface"}),
    [](const testing::TestParamInfo<ListedErrorCase>& info) { return info.param.name; });

TEST(Routines, AddBackslashAndClearCollection) {
  EXPECT_EQ(common::AddBackslash("/opt/app"), "/opt/app/");
  EXPECT_EQ(common::AddBackslash("/opt/app/"), "/opt/app/");
  // What is added is a forward slash, whatever the routine's name says, and empty text becomes the
  // root "/".
  EXPECT_EQ(common::AddBackslash(""), "/");
  // Removing an item shifts the later ones down, so a loop counting upwards over positions would
  // leave some of five behind. None and one are the edge cases.
  for (int n : {0, 1, 5}) {
    platform::Collection c;
    for (int i = 0; i < n; ++i) c.Add(platform::Variant(std::int32_t{i}));
    common::ClearCollection(c);
    EXPECT_EQ(c.Count(), 0);
  }
}

TEST(Routines, IniValuesAreTracedButNeverThePassword) {
  TempFolder folder;
  ModuleLogs logs(folder);
  std::string ini = folder / "Interface.ini";
  WriteFile(ini, "[Proxy]\r\nServidor =  proxy.local  \r\nPassword=s3cr3t\r\nVacio=\r\n");
  // Section and key match without regard to case, and the blanks around the value are trimmed. An
  // empty value and an absent key both come back as "".
  EXPECT_EQ(common::GetPrivateProfileStringEx(ini, "proxy", "SERVIDOR"), "proxy.local");
  EXPECT_EQ(common::GetPrivateProfileStringEx(ini, "Proxy", "password"), "s3cr3t");
  EXPECT_EQ(common::GetPrivateProfileStringEx(ini, "Proxy", "Vacio"), "");
  EXPECT_EQ(common::GetPrivateProfileStringEx(ini, "Proxy", "Falta"), "");
  std::string trace = ReadFile(folder / "Interface.txt");
  EXPECT_NE(trace.find("OUT\tmodGlobal.GetPrivateProfileStringEx\tproxy.local\t"), std::string::npos);
  // A withheld value leaves an empty result field. The empty and absent keys trace the same way,
  // so it is the next check that shows the password itself is not in the file.
  EXPECT_NE(trace.find("OUT\tmodGlobal.GetPrivateProfileStringEx\t\t"), std::string::npos);
  EXPECT_EQ(trace.find("s3cr3t"), std::string::npos);
}

}  // namespace

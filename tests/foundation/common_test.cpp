// The common base: logs, the error list, the handler and the small routines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "common/error_list.h"
#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/system_errors.h"
#include "platform/module.h"
#include "module_logs.h"
#include "temp_app.h"

VELMORA_PROGRAM("Interface", 2, 1)

using testsupport::ModuleLogs;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

const std::string kDate = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )";

TEST(Log, NewFilesStartWithTheirBanner) {
  TempFolder folder;
  ModuleLogs logs(folder);
  common::objLog().Writeln("hola");
  common::objTrace().Trace(true, "CX.Proc");
  common::objTrace().Trace(false, "CX.Proc", "True");

  const std::string stars = R"(\*{80})";
  std::regex message(stars + "\r\n" + "Log envío/recepción mensajes con SOAP  Interface 2\\.1\t" +
                     R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2})" + "\r\n" + stars + "\r\n" + kDate +
                     " Iniciando la clase CInterface\r\n" + kDate + "hola\r\n");
  EXPECT_TRUE(std::regex_match(ReadFile(folder / "Interface.log"), message)) << ReadFile(folder / "Interface.log");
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
  common::objLog().SetOptions(3);
  common::objLog().Writeln("new");
  std::string text = ReadFile(folder / "Interface.log");
  EXPECT_EQ(text.substr(0, 5), "old\r\n");
  EXPECT_TRUE(std::regex_match(text.substr(5), std::regex(kDate + "new\r\n")));

  common::objLog().SetFileName(folder / "missing-folder/Interface.log");
  EXPECT_NO_THROW(common::objLog().Writeln("lost"));  // never fails its caller
}

TEST(Errors, HandlerLogsRegistersAndCleansUp) {
  TempFolder folder;
  ModuleLogs logs(folder);
  bool cleaned = false;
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
  common::HandOver(own);
  ASSERT_EQ(own.Errores()->Count(), 2) << "earlier errors of the thread stay in the list";

  auto item = own.Errores()->Item(platform::Variant(std::int32_t{1})).As<common::CErrorItem>();
  common::CError copy;
  copy.AddError2(*item);
  item->SetNumber(1);
  EXPECT_EQ(copy.Errores()->Item(platform::Variant(std::int32_t{1})).As<common::CErrorItem>()->Number(), 53);

  own.ResetErrorsCollection();
  EXPECT_EQ(own.Errores()->Count(), 0);
  EXPECT_EQ(common::SystemErrorText(32014), "No hay dispensaciones para dispensar");
}

TEST(Routines, AddBackslashAndClearCollection) {
  EXPECT_EQ(common::AddBackslash("/opt/app"), "/opt/app/");
  EXPECT_EQ(common::AddBackslash("/opt/app/"), "/opt/app/");
  EXPECT_EQ(common::AddBackslash(""), "/");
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
  EXPECT_EQ(common::GetPrivateProfileStringEx(ini, "proxy", "SERVIDOR"), "proxy.local");
  EXPECT_EQ(common::GetPrivateProfileStringEx(ini, "Proxy", "password"), "s3cr3t");
  EXPECT_EQ(common::GetPrivateProfileStringEx(ini, "Proxy", "Vacio"), "");
  EXPECT_EQ(common::GetPrivateProfileStringEx(ini, "Proxy", "Falta"), "");
  std::string trace = ReadFile(folder / "Interface.txt");
  EXPECT_NE(trace.find("OUT\tmodGlobal.GetPrivateProfileStringEx\tproxy.local\t"), std::string::npos);
  EXPECT_NE(trace.find("OUT\tmodGlobal.GetPrivateProfileStringEx\t\t"), std::string::npos);
  EXPECT_EQ(trace.find("s3cr3t"), std::string::npos);
}

}  // namespace

// The three classes created by ProgID from the staged module, which finds its
// own folder: the copy of the app folder it was loaded from.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/automation.h"
#include "temp_app.h"

namespace {

TEST(Module, ClassesCreatableByProgId) {
  testsupport::TempApp app;
  platform::ObjectRef files = platform::CreateObject("Interface.CFileAdmin");
  ASSERT_TRUE(files);
  EXPECT_EQ(files->Call("GetDllPath").ToString(), app.Path() + "/");
  EXPECT_TRUE(files->Call("MakeAuditor").ToBool());
  EXPECT_TRUE(std::filesystem::is_directory(app / "Auditoria"));

  platform::ObjectRef auditor = platform::CreateObject("Interface.CAuditor");
  ASSERT_TRUE(auditor);
  EXPECT_EQ(auditor->Get("OutputFileName").ToString(), app / "Auditoria/audit.log");
  EXPECT_TRUE(auditor->Call("Save", "R1", std::int32_t{0}).ToBool());
  EXPECT_TRUE(std::filesystem::exists(app / "Auditoria/audit.log"));

  platform::ObjectRef config = platform::CreateObject("Interface.CConfig");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Get("EsquemaXML").ToString(), "");
}

}  // namespace

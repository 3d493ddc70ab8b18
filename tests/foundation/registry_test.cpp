// Creation by ProgID through a registry, with the real modules and regsvr.
#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "temp_app.h"
#include "tests/support/error_of.h"

// Checks that objects can be made by name through the registry, that errors keep their number and
// text on the way out of a module, and that modules do not leak state or symbols into each other.
// The tests that create objects build a temporary application first, then create by ProgID, put
// and get members through variants, and compare error numbers. The export test instead runs nm and
// grep on the built modules and reads their output from a scratch folder.
VELMORA_PROGRAM("foundation-tests", 1, 0)

using testsupport::ErrorOf;

namespace {

TEST(Registry, CreateByProgIdUntilUnregistered) {
  testsupport::TempApp app;
  // The second ProgID is all lower case and belongs to another module, so the loop also proves
  // that lookup ignores case. Member names do too: the value put as "number" is read back as
  // "NUMBER".
  for (const char* progId : {"Interface.CErrorItem", "initiator.cerroritem"}) {
    auto item = platform::CreateObject(progId);
    item->Put("number", platform::Variant(std::int32_t{32010}));
    item->Put("Description", platform::Variant("No se puede conectar con el servicio web"));
    EXPECT_EQ(item->Get("NUMBER").ToLong(), 32010) << progId;
    EXPECT_EQ(ErrorOf([&] { item->Call("Explode"); }), 438);
  }
  EXPECT_EQ(ErrorOf([] { platform::CreateObject("Interface.CNoSuchClass"); }), 429);
  std::string refusal;
  try {
    // ErrorOf yields the number only, so the creation is repeated here to catch the description.
    // If nothing were thrown, refusal would stay empty and the comparison below would fail.
    platform::CreateObject("Interface.CNoSuchClass");
  } catch (const platform::Error& e) {
    refusal = e.Description;
  }
  EXPECT_EQ(refusal, "No se puede crear el objeto");
  EXPECT_EQ(ErrorOf([] { platform::CreateObject("Nothing.Here"); }), 429);
  EXPECT_EQ(ErrorOf([] { platform::CreateObject("NoDot"); }), 429);

  ASSERT_TRUE(app.Register("Interface.so", /*unregister=*/true));
  EXPECT_EQ(ErrorOf([] { platform::CreateObject("Interface.CErrorItem"); }), 429);
  // Removing one module's registration must leave the other's classes creatable, although both
  // offer a CErrorItem.
  EXPECT_NO_THROW(platform::CreateObject("Initiator.CErrorItem"));
}

TEST(Registry, GlobalObjectIsCreatedOnceAndShared) {
  testsupport::TempApp app;
  auto first = platform::GlobalObject("Interface.CErrorItem");
  first->Put("Number", platform::Variant(std::int32_t{7}));
  EXPECT_EQ(platform::GlobalObject("interface.cerroritem").get(), first.get());
  EXPECT_EQ(platform::GlobalObject("Interface.CErrorItem")->Get("Number").ToLong(), 7);
  // The variable first still holds the shared object, so its address cannot be reused and a
  // different pointer does prove a separate instance.
  EXPECT_NE(platform::CreateObject("Interface.CErrorItem").get(), first.get());
}

TEST(Registry, ModulesExportOnlyTheirFactory) {
  testsupport::TempFolder scratch;
  for (const char* module : {"Interface.so", "Initiator.so"}) {
    // nm on its own, so that its failure cannot pass for an empty list.
    const std::string symbols = scratch / (std::string(module) + ".symbols");
    ASSERT_EQ(testsupport::Run(std::string("nm -DC --defined-only '") + VELMORA_APP_DIR + "/" + module + "' >'" +
                               symbols + "'"),
              0)
        << "nm cannot list " << module;
    const std::string listed = testsupport::ReadFile(symbols);
    // The leading blank and the newline tie the match to a whole name at the end of an nm line, so
    // a longer symbol that merely contains it does not count.
    ASSERT_NE(listed.find(" VelmoraModule\n"), std::string::npos) << module << " exports no factory";
    // The standard library's weak template copies are exported as they always are; none of ours may be.
    // Besides the factory, a module may offer the entry through which a host hands it its hooks.
    const std::string ours = scratch / (std::string(module) + ".ours");
    // The exit status is left unchecked because grep -v returns 1 when no line remains, which is
    // the outcome wanted here. The file's content decides instead.
    testsupport::Run("grep -v -E ' (VelmoraModule|VelmoraServeHost|VelmoraSetMessagePump)$' '" + symbols +
                     "' | grep -v -E ' (std::|__gnu_cxx::|typeinfo for std::|typeinfo name for std::|"
                     "vtable for std::|operator)' >'" + ours + "'");
    EXPECT_EQ(testsupport::ReadFile(ours), "") << module << " exports more than its factory";
  }
}

TEST(Registry, AnErrorRaisedInAModuleReachesTheCaller) {
  testsupport::TempApp app;
  auto item = platform::CreateObject("Interface.CErrorItem");
  try {
    item->Put("Number", platform::Variant("not a number"));
    FAIL() << "no error";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 13);
    EXPECT_EQ(e.Description, "No coinciden los tipos");
  }
}

}  // namespace

namespace {

TEST(Registry, TwoModulesKeepTheirOwnErrorListsAndLogs) {
  testsupport::TempApp app;
  for (const char* probe : {"ProbeA.so", "ProbeB.so"}) {
    // The registry variable is set for the regsvr process alone, so the probes are registered in
    // this test's own registry.
    std::string command = "VELMORA_REGISTRY='" + app.Registry() + "' '" + (app / "regsvr") + "' '" + PROBE_DIR +
                          "/" + probe + "' >/dev/null";
    ASSERT_EQ(testsupport::Run(command), 0);
  }
  auto a = platform::CreateObject("ProbeA.Probe");
  auto b = platform::CreateObject("ProbeB.Probe");
  a->Call("UseLog", app.Path());
  b->Call("UseLog", app.Path());
  a->Call("Fail", 5);
  a->Call("Fail", 9);
  b->Call("Fail", 6);
  EXPECT_EQ(a->Get("ErrorCount").ToLong(), 2);
  EXPECT_EQ(b->Get("ErrorCount").ToLong(), 1);
  std::string logA = testsupport::ReadFile(app / "ProbeA.log");
  std::string logB = testsupport::ReadFile(app / "ProbeB.log");
  EXPECT_NE(logA.find("Probe.Fail:(9)"), std::string::npos);
  EXPECT_EQ(logA.find("Probe.Fail:(6)"), std::string::npos);
  EXPECT_NE(logB.find("Probe.Fail:(6)"), std::string::npos);
  EXPECT_EQ(logB.find("Probe.Fail:(5)"), std::string::npos);
}

}  // namespace

// The dynamic library caller against a small native module built with the tests.
#include <filesystem>

#include <gtest/gtest.h>

#include "error_of.h"
#include "initiator/dynamic_caller.h"
#include "temp_app.h"

namespace {

using initiator::CallArgument;
using initiator::cCallFunc2;

// The tests call this module by its full path, and its call counter is a global, so what one test
// counts can still be there for the next.
const std::string kModule = VELMORA_FAKE_MODULE;
constexpr std::int32_t kBase = platform::kAutomationErrorBase;

struct Raised {
  std::int32_t number = 0;
  std::string description, source;
};

// Runs the call and turns a platform::Error into plain values that can be compared. A call that
// raises nothing gives number 0 and empty texts, so an expected error that never comes fails the
// comparison. Exceptions of other types pass through to the test framework.
template <class F>
Raised RaisedBy(F&& call) {
  try {
    call();
  } catch (const platform::Error& e) {
    return {e.Number, e.Description, e.Source};
  }
  return {};
}

TEST(DynamicCaller, LoadsTheModuleOnceAndResolvesEachExportOnce) {
  cCallFunc2 caller;
  const std::vector<CallArgument> args{CallArgument::Long(1), CallArgument::Long(2), CallArgument::Long(3)};
  // sum3 weighs its arguments by 1, 10 and 100, so 1, 2, 3 gives 1 + 20 + 300 = 321. Passed in
  // reverse order they would give 123.
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "sum3", args).ToLong(), 321);
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "sum3", args).ToLong(), 321);
  EXPECT_EQ(caller.Loads(), 1);
  // Read before the misspelled name below is tried, so the count covers just the two calls of
  // sum3.
  EXPECT_EQ(caller.Lookups(), 1);
  // Export names tell letter case apart, as the module's own table does.
  EXPECT_EQ(RaisedBy([&] { caller.CallFunc(kModule, initiator::kRetLong, "SUM3", args); }).number, kBase + 1);
  // The starting count is read instead of taken as zero, because earlier calls in the same process
  // may have raised it.
  const std::int32_t before = caller.CallFunc(kModule, initiator::kRetLong, "call_count", {}).ToLong();
  caller.CallFunc(kModule, initiator::kRetVoid, "count_call", {});
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "call_count", {}).ToLong(), before + 1);
  EXPECT_EQ(caller.Loads(), 1);
}

TEST(DynamicCaller, ArgumentKindsAndReturnKinds) {
  cCallFunc2 caller;
  // A nonzero flag adds one to the value, so 41 becomes 42. A flag that arrived as zero would
  // leave 41.
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "byte_and_long",
                            {CallArgument::Byte(1), CallArgument::Long(41)})
                .ToLong(),
            42);
  // The function returns 0x1234: the Byte kind keeps 0x34 and the Integer kind keeps all 16 bits.
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetByte, "low_byte_result", {}).ToLong(), 0x34);
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetInteger, "low_byte_result", {}).ToLong(), 0x1234);
  EXPECT_TRUE(caller.CallFunc(kModule, initiator::kRetVoid, "count_call", {}).IsEmpty());
  // The module stores a whole unsigned long through the pointer, so the variable must have that
  // full width.
  unsigned long out = 0;
  caller.CallFunc(kModule, initiator::kRetVoid, "write_through", {CallArgument::Pointer(&out), CallArgument::Long(7)});
  EXPECT_EQ(out, 7u);
  // The module sets errno to its argument and returns -1. LastError must still give that 13 once
  // the call has returned.
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "fail_with_errno", {CallArgument::Long(13)}).ToLong(), -1);
  EXPECT_EQ(caller.LastError(), 13);
}

// Each result kind takes its own part of a result wider than itself, with
// the type that kind stands for.
TEST(DynamicCaller, EveryReturnKindTakesItsPartOfTheResult) {
  const std::string widths = VELMORA_CALLER_MODULE;
  // The expected values come from cutting the raw result to the kind's width and reading it as
  // signed, except for Byte. 0x1F0C8 gives the byte 0xC8 = 200 and the word 0xF0C8 = 61640 - 65536
  // = -3896; 0x18765 gives 0x8765 = 34661 - 65536 = -30875. Currency counts ten-thousandths, so
  // 12345678901234 becomes 1234567890.1234.
  struct Row {
    std::int32_t retType;
    const char* function;
    platform::Variant expected;
  } const rows[] = {
      {initiator::kRetByte, "word_result", platform::Variant(std::int16_t{0x65})},
      {initiator::kRetByte, "high_byte_result", platform::Variant(std::int16_t{200})},
      {initiator::kRetInteger, "high_byte_result", platform::Variant(std::int16_t{-3896})},
      {initiator::kRetInteger, "word_result", platform::Variant(std::int16_t{-30875})},
      {initiator::kRetLong, "long_result", platform::Variant(std::int32_t{-2147483647})},
      {initiator::kRetCurrency, "currency_result", platform::Variant(1234567890.1234)},
      {initiator::kRetCurrency, "negative_currency_result", platform::Variant(-1234567890.1234)},
      {initiator::kRetSingle, "single_result", platform::Variant(static_cast<double>(1.0f / 3.0f))},
      {initiator::kRetDouble, "double_result", platform::Variant(1.0 / 3.0)},
      {initiator::kRetVoid, "word_result", platform::Variant()},
  };
  cCallFunc2 caller;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.function) + " as kind " + std::to_string(row.retType));
    const platform::Variant result = caller.CallFunc(widths, row.retType, row.function, {});
    // The type is checked apart from the value, as a Byte result is expected to come back as a
    // 16-bit integer and a Single as a double.
    EXPECT_EQ(result.Type(), row.expected.Type());
    EXPECT_EQ(result.ToString(), row.expected.ToString());
    EXPECT_TRUE(result == row.expected);
  }
}

TEST(DynamicCaller, ReportsItsErrorsWithTheirNumbersTextsAndSources) {
  cCallFunc2 caller;
  Raised missing = RaisedBy([&] { caller.CallFunc("/nonexistent/libnone.so", initiator::kRetLong, "f", {}); });
  EXPECT_EQ(missing.number, kBase + 0);
  EXPECT_EQ(missing.description, "DLL failed load");
  EXPECT_EQ(missing.source, "cCallFunc2.CallFunc");

  // The module exports C_Initialize but not this name, so loading succeeds and the lookup is what
  // fails.
  Raised notFound = RaisedBy([&] { caller.CallFunc(kModule, initiator::kRetLong, "C_GetSlotList", {}); });
  EXPECT_EQ(notFound.number, kBase + 1);
  EXPECT_EQ(notFound.description, "Function not found");
  EXPECT_EQ(notFound.source, "cCallFunc2.CallFunc");
  // An ELF module has no ordinals.
  EXPECT_EQ(RaisedBy([&] { caller.CallFunc(kModule, initiator::kRetLong, "#7", {}); }).number, kBase + 1);

  // The function exists, so the return kind 5 alone causes the error. Its source is CallCommon,
  // unlike the load and lookup errors above.
  Raised badKind = RaisedBy([&] { caller.CallFunc(kModule, 5, "call_count", {}); });
  EXPECT_EQ(badKind.number, kBase + 5);
  EXPECT_EQ(badKind.description, "Unknown return type");
  EXPECT_EQ(badKind.source, "cCallFunc2.CallCommon");

  // With 61 arguments the call is refused with the plain number 9, which is not offset from kBase
  // as the others are.
  const std::vector<CallArgument> tooMany(61, CallArgument::Long(0));
  EXPECT_EQ(RaisedBy([&] { caller.CallFunc(kModule, initiator::kRetLong, "sum3", tooMany); }).number, 9);
}

TEST(DynamicCaller, AModuleThatFailsToLoadLeavesTheLoadedOneInUse) {
  cCallFunc2 caller;
  // One count is made before the failed load and one after it, so the total must rise by two. The
  // failed attempt does not add to Loads either.
  const std::int32_t before = caller.CallFunc(kModule, initiator::kRetLong, "call_count", {}).ToLong();
  caller.CallFunc(kModule, initiator::kRetVoid, "count_call", {});
  EXPECT_EQ(RaisedBy([&] { caller.CallFunc("/nonexistent/libnone.so", initiator::kRetLong, "f", {}); }).number,
            kBase);
  // Still the same module, with its state: not loaded again.
  caller.CallFunc(kModule, initiator::kRetVoid, "count_call", {});
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "call_count", {}).ToLong(), before + 2);
  EXPECT_EQ(caller.Loads(), 1);
}

TEST(DynamicCaller, AFileNameInAnotherLetterCaseIsAnotherModule) {
  testsupport::TempFolder folder;
  // Both copies are separate files, so each loads with its own counter starting at zero: counting
  // in one must leave the other at 0. The folder needs a file system that tells letter case apart,
  // or the second copy would fail because its target exists.
  const std::string lower = folder / "fake.so", upper = folder / "FAKE.so";
  std::filesystem::copy_file(kModule, lower);
  std::filesystem::copy_file(kModule, upper);
  cCallFunc2 caller;
  caller.CallFunc(lower, initiator::kRetVoid, "count_call", {});
  EXPECT_EQ(caller.CallFunc(upper, initiator::kRetLong, "call_count", {}).ToLong(), 0);
  EXPECT_EQ(caller.Loads(), 2);
}

TEST(DynamicCaller, ValidityChecksLeaveTheCallsModuleAlone) {
  cCallFunc2 caller;
  const std::int32_t before = caller.CallFunc(kModule, initiator::kRetLong, "call_count", {}).ToLong();
  // This count is made before the static checks and read after them, so a check that reset the
  // module's state would show in the last line.
  caller.CallFunc(kModule, initiator::kRetVoid, "count_call", {});
  EXPECT_TRUE(cCallFunc2::IsValidDll(kModule));
  EXPECT_FALSE(cCallFunc2::IsValidDll("/nonexistent/libnone.so"));
  EXPECT_TRUE(cCallFunc2::IsValidMethod(kModule, "sum3"));
  EXPECT_FALSE(cCallFunc2::IsValidMethod(kModule, "C_Finalize"));
  EXPECT_FALSE(cCallFunc2::IsValidMethod(kModule, "#1"));
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "call_count", {}).ToLong(), before + 1);
}

}  // namespace

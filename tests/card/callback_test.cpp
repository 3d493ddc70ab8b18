// The library caller's entry points, handed to C functions of a small native
// module that call them back.
#include <dlfcn.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "initiator/dynamic_caller.h"
#include "platform/automation.h"

namespace {

using initiator::CallArgument;
using initiator::cCallFunc2;

// The path is set by the build. CallFunc takes it as a library name, while the fixture opens the
// same file to get function addresses.
const std::string kModule = VELMORA_CALLER_MODULE;
constexpr std::int32_t kBase = platform::kAutomationErrorBase;

// Ordinals count this table from 1: Calls, Weigh, Refuse, Overflow.
class Listener : public platform::Object {
 public:
  // The ordinals below depend on the order of these rows, and a row put in between shifts those
  // after it. The property counts too, so Calls has ordinal 1.
  const platform::ClassInfo& Class() const override {
    static const platform::ClassInfo info = platform::ClassInfo::Of<Listener>("Listener")
                                                .Get("Calls", &Listener::Calls)
                                                .Method("Weigh", &Listener::Weigh)
                                                .Method("Refuse", &Listener::Refuse)
                                                .Method("Overflow", &Listener::Overflow);
    return info;
  }
  std::int32_t Calls() const { return calls_; }
  std::int32_t Weigh(std::int32_t a, std::int32_t b, std::int32_t c) {
    ++calls_;
    // Gives each argument a decimal place of its own, so a lost or swapped argument shows in the
    // result: 1, 2, 3 gives 321.
    return a + 10 * b + 100 * c;
  }
  std::int32_t Refuse(std::int32_t, std::int32_t, std::int32_t) {
    platform::Raise(platform::err::kInvalidPropertyValue);
  }
  std::int32_t Overflow(std::int32_t, std::int32_t, std::int32_t) { platform::Raise(platform::err::kOverflow); }

 private:
  std::int32_t calls_ = 0;
};
// The table has four rows, so 5 is the first ordinal that must be refused.
constexpr std::int32_t kWeigh = 2, kRefuse = 3, kOverflow = 4, kPastTheTable = 5;

// The module's functions by address, as a caller that holds them would pass them.
class DynamicCallerCallbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the module's symbols at once, so an unresolved function fails here and not
    // in the middle of a call.
    module_ = ::dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << ::dlerror();
  }
  // Runs after the test body, when the callers local to it are already destroyed, so their entry
  // points are released before the functions they forward to.
  void TearDown() override { ::dlclose(module_); }
  void* Function(const char* name) { return ::dlsym(module_, name); }

  void* module_ = nullptr;
};

// One line of the process's memory map. The range runs from `from` up to, but not including, `to`.
struct Mapping {
  std::uintptr_t from = 0, to = 0;
  std::string perms, line;
};

std::vector<Mapping> Mappings() {
  std::ifstream maps("/proc/self/maps");
  std::vector<Mapping> found;
  for (std::string line; std::getline(maps, line);) {
    Mapping m;
    char dash = 0;
    // A line starts like "7f00-7f10 r-xp". Reading a hex number stops at the dash, which the char
    // then takes up so that the second number can follow.
    std::istringstream(line) >> std::hex >> m.from >> dash >> m.to >> m.perms;
    m.line = line;
    found.push_back(std::move(m));
  }
  return found;
}

bool Has(const Mapping& m, char flag) { return m.perms.find(flag) != std::string::npos; }

std::vector<std::string> WritableAndExecutable() {
  std::vector<std::string> found;
  // Looks through the whole process, not just the entry points, and keeps full lines so that a
  // failure shows which mappings are meant.
  for (const Mapping& m : Mappings())
    if (Has(m, 'w') && Has(m, 'x')) found.push_back(m.line);
  return found;
}

// The permissions of the mapping that holds `address` ("" when none does).
std::string PermissionsAt(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const Mapping& m : Mappings())
    if (at >= m.from && at < m.to) return m.perms;
  return "";
}

// CallbackCdecl takes the function, its number of arguments and a slot. weigh_three gives 321 for
// 1, 2, 3 and call_back_three returns one more, so 322 shows that the result passed back through
// C. The eight different digits of 87654321 reveal any argument out of place.
TEST_F(DynamicCallerCallbacks, ACdeclEntryForwardsEveryArgumentInPlaceAndTheResult) {
  cCallFunc2 caller;
  void* three = caller.CallbackCdecl(Function("weigh_three"), 3, 1);
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "call_back_three",
                            {CallArgument::Pointer(three), CallArgument::Long(1), CallArgument::Long(2),
                             CallArgument::Long(3)})
                .ToLong(),
            322);
  // The last two of eight arguments travel on the stack.
  void* eight = caller.CallbackCdecl(Function("weigh_eight"), 8, 60);
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "call_back_eight",
                            {CallArgument::Pointer(eight), CallArgument::Long(1)})
                .ToLong(),
            87654321);
  // Whole machine words go through both ways.
  const auto weigh = reinterpret_cast<long (*)(long, long, long)>(three);
  // Calls the entry point directly as a C function. A path through 32 bits would lose 1 << 40, and
  // the -1 must keep its sign to take 10 away.
  EXPECT_EQ(weigh(1L << 40, -1, 0), (1L << 40) - 10);
}

// The member receives 32-bit Longs: -5 + 10 x 7 + 100 x 3 = 365. Of 0x100000002 only the lower
// half, 2, arrives, which makes 2 + 30 + 400 = 432, and call_back_three returns one more.
TEST_F(DynamicCallerCallbacks, AnObjectEntryCallsTheMemberAtItsOrdinalWithLongs) {
  cCallFunc2 caller;
  auto listener = std::make_shared<Listener>();
  // After the object come the number of arguments, the ordinal and, last, the slot. The count has
  // to be stated because a C call does not pass it along.
  void* entry = caller.CallbackObj(0, listener, 3, kWeigh, true, 5);
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "call_back_ints",
                            {CallArgument::Pointer(entry), CallArgument::Long(static_cast<unsigned long>(-5)),
                             CallArgument::Long(7), CallArgument::Long(3)})
                .ToLong(),
            365);
  EXPECT_EQ(listener->Calls(), 1);
  // A long's upper half does not reach a Long.
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "call_back_three",
                            {CallArgument::Pointer(entry), CallArgument::Long(0x100000002), CallArgument::Long(3),
                             CallArgument::Long(4)})
                .ToLong(),
            433);
  // A negative Long comes back to C as a negative word.
  EXPECT_EQ(reinterpret_cast<long (*)(long, long, long)>(entry)(-5, 0, 0), -5);
}

// The member fails while C code is still on the stack. Its error is held until that code has
// returned, and CallFunc then raises it to its own caller.
TEST_F(DynamicCallerCallbacks, AMembersErrorIsRaisedByTheCallDuringWhichItHappened) {
  cCallFunc2 caller;
  auto listener = std::make_shared<Listener>();
  void* refuse = caller.CallbackObj(0, listener, 3, kRefuse, false, 1);
  void* weigh = caller.CallbackObj(0, listener, 3, kWeigh, false, 2);
  // Both entries take the same route, so the 321 from the second call shows that nothing of the
  // first call's error was kept.
  auto through = [&](void* entry) {
    return caller.CallFunc(kModule, initiator::kRetLong, "call_back_ints",
                           {CallArgument::Pointer(entry), CallArgument::Long(1), CallArgument::Long(2),
                            CallArgument::Long(3)});
  };
  try {
    through(refuse);
    // Marks the failure without leaving the test, so the second call is still checked.
    ADD_FAILURE() << "the member's error was lost";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, platform::err::kInvalidPropertyValue);
  }
  // The next call starts clean.
  EXPECT_EQ(through(weigh).ToLong(), 321);
}

// C code that goes on after a failed callback may call another that fails
// too: the first failure is the one raised, whichever came first.
TEST_F(DynamicCallerCallbacks, OfSeveralFailedCallbacksTheFirstIsRaised) {
  cCallFunc2 caller;
  auto listener = std::make_shared<Listener>();
  void* refuse = caller.CallbackObj(0, listener, 3, kRefuse, false, 1);
  void* overflow = caller.CallbackObj(0, listener, 3, kOverflow, false, 2);
  const struct {
    void* first;
    void* second;
    std::int32_t raised;
  } orders[] = {{refuse, overflow, platform::err::kInvalidPropertyValue}, {overflow, refuse, platform::err::kOverflow}};
  // Both orders run with different errors, so neither keeping the last error nor preferring one of
  // the two would pass.
  for (const auto& order : orders) {
    SCOPED_TRACE("first raises " + std::to_string(order.raised));
    // Stays 0 when nothing is raised, which matches neither order.
    std::int32_t raised = 0;
    try {
      caller.CallFunc(kModule, initiator::kRetLong, "call_back_both",
                      {CallArgument::Pointer(order.first), CallArgument::Pointer(order.second), CallArgument::Long(1)});
    } catch (const platform::Error& e) {
      raised = e.Number;
    }
    EXPECT_EQ(raised, order.raised);
  }
}

// Each row asks for one entry point; `offset` is the error above the
// automation base that it raises, or -1 when the entry is made.
struct SlotCase {
  const char* name;
  // Gets both a function and an object, so that rows for either kind of entry point share one
  // signature.
  std::function<void*(cCallFunc2&, void* function, const platform::ObjectRef& object)> make;
  std::int32_t offset;
};

const char* const kInvalid = "Invalid parameter";

TEST_F(DynamicCallerCallbacks, EntryPointsRefuseSlotsCountsTargetsAndOrdinalsOutOfRange) {
  // Builds the maker for one row. It captures by value because params and index are gone by the
  // time the maker runs.
  const auto cdecl = [](std::int32_t params, std::int32_t index) {
    return [=](cCallFunc2& c, void* f, const platform::ObjectRef&) { return c.CallbackCdecl(f, params, index); };
  };
  const auto obj = [](std::int32_t params, std::int32_t ordinal, std::int32_t index) {
    return [=](cCallFunc2& c, void*, const platform::ObjectRef& o) {
      return c.CallbackObj(0, o, params, ordinal, true, index);
    };
  };
  // Slots run from 1 to 60 and argument counts from 0 to 60. The rows take both ends of each range
  // and the first value beyond each end.
  const SlotCase cases[] = {
      {"cdecl first slot, no arguments", cdecl(0, 1), -1},
      {"cdecl last slot, 60 arguments", cdecl(60, 60), -1},
      {"cdecl slot 0", cdecl(3, 0), 2},
      {"cdecl slot 61", cdecl(3, 61), 2},
      {"cdecl 61 arguments", cdecl(61, 1), 2},
      {"cdecl a negative count", cdecl(-1, 1), 2},
      {"cdecl no function",
       [](cCallFunc2& c, void*, const platform::ObjectRef&) { return c.CallbackCdecl(nullptr, 3, 1); }, 2},
      {"obj first slot, first ordinal", obj(0, 1, 1), -1},
      {"obj last slot, last ordinal, 60 arguments", obj(60, kOverflow, 60), -1},
      {"obj slot 0", obj(3, kWeigh, 0), 3},
      {"obj slot 61", obj(3, kWeigh, 61), 3},
      {"obj 61 arguments", obj(61, kWeigh, 1), 3},
      {"obj a negative count", obj(-1, kWeigh, 1), 3},
      {"obj Nothing",
       [](cCallFunc2& c, void*, const platform::ObjectRef&) { return c.CallbackObj(0, nullptr, 3, kWeigh, true, 1); },
       3},
      {"obj ordinal 0", obj(3, 0, 1), 4},
      {"obj ordinal past the table", obj(3, kPastTheTable, 1), 4},
  };
  const platform::ObjectRef listener = std::make_shared<Listener>();
  for (const SlotCase& row : cases) {
    SCOPED_TRACE(row.name);
    // A caller for each row, so a slot filled by one row has no effect on the next.
    cCallFunc2 caller;
    try {
      void* entry = row.make(caller, Function("weigh_three"), listener);
      // Reached only when nothing was raised, so a row that expects an error fails here.
      EXPECT_EQ(row.offset, -1) << "no error";
      EXPECT_NE(entry, nullptr);
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.Number, kBase + row.offset);
      // The offset settles text and source: 2 comes from CallbackCdecl, 3 and 4 from CallbackObj,
      // and 4 alone has a text of its own.
      EXPECT_EQ(e.Description, row.offset == 4 ? "Ordinal not found" : kInvalid);
      EXPECT_EQ(e.Source, row.offset == 2 ? "cCallFunc2.CallbackCdecl" : "cCallFunc2.CallbackObj");
    }
  }
}

TEST_F(DynamicCallerCallbacks, AnEntryKeepsItsObjectUntilItsSlotIsRewrittenOrTheCallerGoes) {
  // Weak references watch the two listeners without keeping them alive.
  std::weak_ptr<Listener> first, second;
  {
    cCallFunc2 caller;
    auto listener = std::make_shared<Listener>();
    first = listener;
    caller.CallbackObj(0, listener, 3, kWeigh, true, 7);
    // Drops the test's own reference to the first listener; from here on only slot 7 holds it.
    listener = std::make_shared<Listener>();
    second = listener;
    caller.CallbackObj(0, listener, 3, kWeigh, true, 8);
    listener.reset();
    EXPECT_FALSE(first.expired());
    // Slot 7 now forwards to a function, which lets go of the object it held. Slot 8 keeps its
    // listener until the caller is destroyed at the end of the block.
    caller.CallbackCdecl(Function("weigh_three"), 3, 7);
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(second.expired());
  }
  EXPECT_TRUE(second.expired());
}

// Released entry points are handed out again: many more callers than the
// process has entry points for, each filling all of its slots and rewriting
// one, one after another.
TEST_F(DynamicCallerCallbacks, ReleasedEntryPointsAreHandedOutAgain) {
  for (int round = 0; round < 20; ++round) {
    // Destroyed at the end of each round, which must give back all of its entry points.
    cCallFunc2 caller;
    for (std::int32_t slot = 1; slot <= initiator::kCallbackSlots; ++slot)
      caller.CallbackCdecl(Function("weigh_three"), 3, slot);
    // Each rewrite of slot 1 must also give back the entry point it replaces, or these turns would
    // use up entry points of their own.
    for (int i = 0; i < 20; ++i) caller.CallbackCdecl(Function("weigh_eight"), 8, 1);
  }
}

TEST_F(DynamicCallerCallbacks, WhenEveryEntryPointIsInUseTheNextIsOutOfMemory) {
  std::vector<std::unique_ptr<cCallFunc2>> callers;
  std::size_t made = 0;
  std::int32_t number = 0;
  std::string source;
  // The bound allows one attempt more than there are entry points, so the loop ends even if the
  // expected error never comes.
  while (number == 0 && made <= initiator::kCallbackEntryPoints) {
    // A new caller starts whenever the last one has filled its slots; the slot number then begins
    // again at 1.
    if (made % initiator::kCallbackSlots == 0) callers.push_back(std::make_unique<cCallFunc2>());
    const auto slot = static_cast<std::int32_t>(made % initiator::kCallbackSlots) + 1;
    try {
      callers.back()->CallbackObj(0, std::make_shared<Listener>(), 3, kWeigh, true, slot);
      // Counted only after the entry was made, so the attempt that fails is left out.
      ++made;
    } catch (const platform::Error& e) {
      number = e.Number;
      source = e.Source;
    }
  }
  // Exact only while nothing else in the process holds an entry point, so the other tests must
  // have let go of theirs.
  EXPECT_EQ(made, initiator::kCallbackEntryPoints);
  EXPECT_EQ(number, platform::err::kOutOfMemory);
  EXPECT_EQ(source, "cCallFunc2.CallbackObj");
  // One caller gone, its entry points serve again.
  callers.front().reset();
  // The reset pointer keeps its place in the vector, so back() is still the last caller, made when
  // the entry points were running out.
  EXPECT_NE(callers.back()->CallbackCdecl(Function("weigh_three"), 3, 1), nullptr);
}

// C code that keeps an entry point past its release gets 0, not a call into
// what is gone.
TEST_F(DynamicCallerCallbacks, AnEntryPointCalledAfterItsReleaseReturnsZero) {
  void* entry = nullptr;
  {
    cCallFunc2 caller;
    entry = caller.CallbackObj(0, std::make_shared<Listener>(), 3, kWeigh, true, 1);
    // While the caller lives the member answers 1 + 20 + 300 = 321. No entry point is requested
    // between this call and the one after the block, so the address has not been handed to another
    // caller.
    EXPECT_EQ(reinterpret_cast<long (*)(long, long, long)>(entry)(1, 2, 3), 321);
  }
  EXPECT_EQ(reinterpret_cast<long (*)(long, long, long)>(entry)(1, 2, 3), 0);
}

TEST_F(DynamicCallerCallbacks, NoMappingIsWritableAndExecutableAfterACallback) {
  cCallFunc2 caller;
  auto listener = std::make_shared<Listener>();
  void* forward = caller.CallbackCdecl(Function("weigh_three"), 3, 1);
  // Both kinds of entry point are made and called before memory is inspected, so anything set up
  // during a call is covered too.
  void* member = caller.CallbackObj(0, listener, 3, kWeigh, true, 2);
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "call_back_three",
                            {CallArgument::Pointer(forward), CallArgument::Long(1), CallArgument::Long(1),
                             CallArgument::Long(1)})
                .ToLong(),
            112);
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "call_back_ints",
                            {CallArgument::Pointer(member), CallArgument::Long(1), CallArgument::Long(1),
                             CallArgument::Long(1)})
                .ToLong(),
            111);
  // Compared with an empty list, not just tested for emptiness, so that a failure prints the
  // mappings.
  EXPECT_EQ(WritableAndExecutable(), std::vector<std::string>{});
  // The entry points themselves are code that cannot be written.
  for (const void* entry : {forward, member}) {
    const std::string perms = PermissionsAt(entry);
    // An address in no mapping gives an empty text, which fails here.
    EXPECT_NE(perms.find('x'), std::string::npos) << perms;
    EXPECT_EQ(perms.find('w'), std::string::npos) << perms;
  }
}

// The setting starts as False and is read back as set, while the same call gives 321 with it on
// and off.
TEST_F(DynamicCallerCallbacks, FastCallKeepsItsValueAndChangesNoCall) {
  cCallFunc2 caller;
  EXPECT_FALSE(caller.FastCall());
  const std::vector<CallArgument> args{CallArgument::Long(1), CallArgument::Long(2), CallArgument::Long(3)};
  caller.SetFastCall(true);
  EXPECT_TRUE(caller.FastCall());
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "weigh_three", args).ToLong(), 321);
  caller.SetFastCall(false);
  EXPECT_FALSE(caller.FastCall());
  EXPECT_EQ(caller.CallFunc(kModule, initiator::kRetLong, "weigh_three", args).ToLong(), 321);
}

}  // namespace

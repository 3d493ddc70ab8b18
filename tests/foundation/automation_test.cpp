// Late binding: calls by name, argument rules, events, collections.
#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/module.h"
#include "tests/support/error_of.h"

using platform::CallKind;
using platform::Variant;
using testsupport::ErrorOf;

// Exercises late-bound calls on a small Probe object, then the ordered, keyed Collection. Probe
// lists its C++ members in a ClassInfo table; Call, Get, Put and Invoke reach them by name, with
// Variants converted to the parameter types. A call that cannot be made raises a numbered error,
// which ErrorOf turns into an integer to compare. The tests build their own objects, so the class
// table is the one thing the probes share.
VELMORA_PROGRAM("foundation-tests", 1, 0)

namespace {

class Probe : public platform::Object {
 public:
  // The table is a function-local static, built on the first call and shared by the Probe objects,
  // so it must hold nothing that belongs to one instance. Count is entered with Get and has no
  // setter, which is why a Put on it fails with 450.
  const platform::ClassInfo& Class() const override {
    static const auto info = platform::ClassInfo::Of<Probe>("Probe")
                                 .Property("Name", &Probe::Name, &Probe::SetName)
                                 .Get("Count", &Probe::Count)
                                 .Method("Describe", &Probe::Describe)
                                 .Method("Twice", &Probe::Twice)
                                 .Method("Swap", &Probe::Swap)
                                 .Method("Adopt", &Probe::Adopt)
                                 .Method("Fire", &Probe::Fire)
                                 .Method("Bump", &Probe::Bump)
                                 .Event("onFired");
    return info;
  }
  std::string Name() const { return name_; }
  void SetName(std::string v) { name_ = std::move(v); }
  std::int16_t Count() const { return 7; }
  // An omitted optional argument is not the same as one passed Empty.
  std::string Describe(std::string text, std::optional<Variant> extra) {
    // An omitted argument arrives as nullopt, while a passed Variant() arrives as a filled
    // optional holding Empty. Presence must be tested before the dereference.
    if (!extra) return text + ":omitted";
    return text + (extra->IsEmpty() ? ":empty" : ":" + extra->ToString());
  }
  // The product is computed as int, so the largest n, 32767, gives 65534 without overflow. The
  // 16-bit limit bites earlier, when the argument is converted: 40000 fails with 6.
  std::int32_t Twice(std::int16_t n) { return n * 2; }
  void Swap(Variant& a, Variant& b) { std::swap(a, b); }
  void Adopt(std::shared_ptr<Probe> other) { other->SetName("adopted by " + name_); }
  // An optional ByRef argument: written back when given.
  std::int32_t Bump(std::int32_t by, platform::Variant* total) {
    // The pointer is null when the argument is left out. Otherwise the caller's Variant is
    // overwritten: 10 with a step of 3 becomes 13.
    if (total) *total = Variant(total->ToLong() + by);
    return by;
  }
  void Fire(std::int32_t n) { RaiseEvent("onFired", {Variant(n)}); }

 private:
  std::string name_;
};

TEST(Automation, MembersAreFoundWithoutRegardToCase) {
  auto probe = std::make_shared<Probe>();
  probe->Put("nAmE", Variant("x"));
  EXPECT_EQ(probe->Get("NAME").ToString(), "x");
  EXPECT_EQ(probe->Call("count").ToInteger(), 7);      // a get called as a method
  EXPECT_EQ(probe->Get("TWICE", 4).ToLong(), 8);       // a method called as a get
}

TEST(Automation, OptionalArgumentOmittedIsNotEmpty) {
  auto probe = std::make_shared<Probe>();
  EXPECT_EQ(probe->Call("Describe", "a").ToString(), "a:omitted");
  EXPECT_EQ(probe->Call("Describe", "a", Variant()).ToString(), "a:empty");
  EXPECT_EQ(probe->Call("Describe", "a", 3).ToString(), "a:3");
}

TEST(Automation, ArgumentErrors) {
  auto probe = std::make_shared<Probe>();
  // Each row wraps its call in a lambda, so nothing is raised until ErrorOf runs it in the loop
  // below.
  struct Case {
    const char* what;
    std::function<void()> call;
    int error;
  } cases[] = {
      {"unknown member", [&] { probe->Call("Nope"); }, 438},
      {"missing argument", [&] { probe->Call("Twice"); }, 449},
      {"missing argument in the middle", [&] { probe->Call("Describe", Variant::Missing(), 1); }, 449},
      {"too many arguments", [&] { probe->Call("Twice", 1, 2); }, 450},
      {"read-only property", [&] { probe->Put("Count", Variant(std::int16_t{1})); }, 450},
      {"not a number", [&] { probe->Call("Twice", "abc"); }, 13},
      {"16-bit overflow", [&] { probe->Call("Twice", 40000); }, 6},
      {"object expected", [&] { probe->Call("Adopt", "text"); }, 424},
      {"object of another class", [&] { probe->Call("Adopt", std::make_shared<platform::Collection>()); }, 13},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
  // Rounding happens before doubling: 2.5 goes to 2 and gives 4, where rounding half up would give
  // 6; 3.5 goes to 4 and gives 8.
  EXPECT_EQ(probe->Call("Twice", "2.5").ToLong(), 4) << "half to even";
  EXPECT_EQ(probe->Call("Twice", 3.5).ToLong(), 8);
}

TEST(Automation, ByRefArgumentsAndSharedObjects) {
  auto probe = std::make_shared<Probe>();
  // Invoke works on the caller's array, so the references Swap takes are bound to these elements
  // and the exchange shows here afterwards.
  Variant args[] = {Variant("left"), Variant(std::int32_t{2})};
  probe->Invoke("Swap", CallKind::Method, args);
  EXPECT_EQ(args[0].ToLong(), 2);
  EXPECT_EQ(args[1].ToString(), "left");

  Variant bump[] = {Variant(std::int32_t{3}), Variant(std::int32_t{10})};
  probe->Invoke("Bump", CallKind::Method, bump);
  EXPECT_EQ(bump[1].ToLong(), 13);
  EXPECT_EQ(probe->Call("Bump", 4).ToLong(), 4) << "the ByRef argument may be left out";

  auto other = std::make_shared<Probe>();
  probe->SetName("p");
  probe->Call("Adopt", other);
  EXPECT_EQ(other->Name(), "adopted by p") << "objects are passed by reference";
}

TEST(Automation, EventsReachEverySinkUntilUnadvised) {
  auto probe = std::make_shared<Probe>();
  probe->Call("Fire", 1);  // no sink: nothing happens
  std::vector<std::string> heard;
  // The sink refers to the local vector, which is destroyed before probe, so it must not be fired
  // once the test is over. The cookie is what takes it off again.
  int cookie = probe->Advise([&](std::string_view name, std::span<Variant> args) {
    heard.push_back(std::string(name) + "=" + args[0].ToString());
  });
  probe->Call("Fire", 2);
  probe->Unadvise(cookie);
  probe->Call("Fire", 3);
  EXPECT_EQ(heard, std::vector<std::string>{"onFired=2"});
}

TEST(Collection, PositionsKeysAndErrors) {
  auto c = std::make_shared<platform::Collection>();
  c->Add(Variant("a"), "KeyA");
  c->Add(Variant("b"));
  // The third argument names the item to insert before, the fourth the one to insert after. From
  // a, b this gives first, a, b, and the next line puts after-a behind the item whose key matches
  // "keya".
  c->Add(Variant("first"), std::nullopt, Variant(std::int32_t{1}));
  c->Add(Variant("after-a"), "k2", std::nullopt, Variant("keya"));
  std::vector<std::string> order;
  for (const Variant& v : *c) order.push_back(v.ToString());
  EXPECT_EQ(order, (std::vector<std::string>{"first", "a", "after-a", "b"}));
  EXPECT_EQ(c->Call("item", "KEYA").ToString(), "a");
  EXPECT_EQ(c->Call("", 2).ToString(), "a") << "Item is the default member";
  EXPECT_EQ(c->Get("Count").ToLong(), 4);

  EXPECT_EQ(ErrorOf([&] { c->Add(Variant("x"), "kEyA"); }), 457);
  // An unknown key gives 5, but a position outside 1 to 4 gives 9.
  EXPECT_EQ(ErrorOf([&] { c->Item(Variant("missing")); }), 5);
  EXPECT_EQ(ErrorOf([&] { c->Item(Variant(std::int32_t{0})); }), 9);
  EXPECT_EQ(ErrorOf([&] { c->Item(Variant(std::int32_t{5})); }), 9);
  EXPECT_EQ(ErrorOf([&] { c->Remove(Variant("missing")); }), 5);

  c->Remove(Variant("k2"));
  // Positions close up after a removal: with k2 and then the first item gone, "a" moves to
  // position 1.
  c->Remove(Variant(std::int32_t{1}));
  EXPECT_EQ(c->Count(), 2);
  EXPECT_EQ(c->Item(Variant(std::int32_t{1})).ToString(), "a");
}

}  // namespace

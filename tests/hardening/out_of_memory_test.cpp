// Memory running out under a published member reaches the caller as the
// runtime's error 7 ("Memoria insuficiente"), through late binding and
// through the modules' standard handler: never an abort.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <new>
#include <string>

#include "common/handler.h"
#include "platform/automation.h"
#include "tests/support/error_of.h"

using testsupport::ErrorOf;

namespace {

class Hungry : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override {
    static const auto info = platform::ClassInfo::Of<Hungry>("Hungry")
                                 .Method("Refused", &Hungry::Refused)
                                 .Method("Take", &Hungry::Take);
    return info;
  }
  void Refused() { throw std::bad_alloc(); }
  // A real allocation of `mebibytes`.
  std::int32_t Take(std::int32_t mebibytes) {
    std::string block(static_cast<std::size_t>(mebibytes) << 20, 'x');
    return static_cast<std::int32_t>(block[block.size() / 2]);
  }
};

TEST(OutOfMemory, ThroughLateBindingIsErrorSeven) {
  auto hungry = std::make_shared<Hungry>();
  std::string why;
  EXPECT_EQ(ErrorOf([&] { hungry->Call("Refused"); }, &why), platform::err::kOutOfMemory);
  EXPECT_EQ(why, "Memoria insuficiente");
}

TEST(OutOfMemory, UnderTheStandardHandlerIsErrorSeven) {
  std::int32_t number = 0;
  std::string text;
  const bool ok = common::StandardHandler(
      "Hungry.Refused", [] { throw std::bad_alloc(); },
      [&](const platform::Error& e) { number = e.Number, text = e.Description; });
  EXPECT_FALSE(ok);
  EXPECT_EQ(number, platform::err::kOutOfMemory);
  EXPECT_EQ(text, "Memoria insuficiente");
}

// The address space in use now, in bytes.
std::uint64_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A real failure: a child whose address space is capped asks for more.
TEST(OutOfMemory, ARealAllocationFailureIsErrorSeven) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than any cap would leave";
#else
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlim_t cap = AddressSpaceInUse() + (rlim_t{256} << 20);
    const rlimit limit{cap, cap};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
    auto hungry = std::make_shared<Hungry>();
    try {
      hungry->Call("Take", std::int32_t{1024});
      ::_exit(11);
    } catch (const platform::Error& e) {
      ::_exit(e.Number == platform::err::kOutOfMemory ? 0 : 12);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no cap, 11 the allocation succeeded, 12 another error";
#endif
}

}  // namespace

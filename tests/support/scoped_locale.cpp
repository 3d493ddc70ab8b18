#include "tests/support/scoped_locale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "tests/support/temp_app.h"

namespace testsupport {
namespace {

// Locales built by this process live here until it exits.
const std::string& BuiltLocalesFolder() {
  static const TempFolder folder;
  return folder.Path();
}

// Builds `name` into the private folder; the error text when it cannot.
std::string BuildLocale(const std::string& name) {
  const auto dot = name.find('.');
  if (dot == std::string::npos) return "the locale name has no charmap";
  const std::string source = name.substr(0, dot), charmap = name.substr(dot + 1);
  const std::string target = BuiltLocalesFolder() + "/" + name;
  const std::string log = BuiltLocalesFolder() + "/" + name + ".log";
  // Status 1 means warnings only; whether the locale loads is checked below.
  const int status = Run("localedef -c -i '" + source + "' -f '" + charmap + "' '" + target + "' >'" + log +
                         "' 2>&1");
  if (status != 0 && status != 1) return "localedef failed (" + std::to_string(status) + "): " + ReadFile(log);
  return {};
}

}  // namespace

ScopedLocale::ScopedLocale(const std::string& name) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (std::setlocale(LC_ALL, name.c_str())) return;
  std::string why = BuildLocale(name);
  if (why.empty()) {
    setenv("LOCPATH", BuiltLocalesFolder().c_str(), 1);
    if (std::setlocale(LC_ALL, name.c_str())) return;
    why = "the locale built with localedef does not load";
  }
  throw std::runtime_error("cannot switch to the locale " + name + ": " + why +
                           " (install the 'locales' package: scripts/setup.sh)");
}

ScopedLocale::~ScopedLocale() { std::setlocale(LC_ALL, "C"); }

std::string DecimalPoint() { return std::localeconv()->decimal_point; }

}  // namespace testsupport

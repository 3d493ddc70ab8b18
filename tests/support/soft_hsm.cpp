/*
 * Sets up a SoftHSM2 token in a temporary folder and drives it through softhsm2-util and
 * pkcs11-tool. The constructor writes the configuration and points SOFTHSM2_CONF at it before it
 * initialises the token, because the tools it starts inherit that variable and find the token
 * through it. The destructor restores the variable before the folder member is removed.
 */
#include "soft_hsm.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

SoftHsm::SoftHsm() {
  std::filesystem::create_directory(folder_ / "tokens");
  WriteFile(folder_ / "softhsm2.conf",
            "directories.tokendir = " + (folder_ / "tokens") + "\nobjectstore.backend = file\nlog.level = ERROR\n");
  // Saved before the overwrite below; the flag tells a variable that was set but empty from one
  // that was not set.
  if (const char* previous = std::getenv("SOFTHSM2_CONF")) hadPrevious_ = true, previous_ = previous;
  setenv("SOFTHSM2_CONF", (folder_ / "softhsm2.conf").c_str(), 1);
  MustRun("softhsm2-util --init-token --free --label card --so-pin 12345678 --pin 123456");
}

SoftHsm::~SoftHsm() {
  if (hadPrevious_) setenv("SOFTHSM2_CONF", previous_.c_str(), 1);
  else unsetenv("SOFTHSM2_CONF");
}

std::string SoftHsm::Module() { return VELMORA_SOFTHSM2_MODULE; }

void SoftHsm::WriteObject(const std::string& label, const std::string& value, bool isPrivate) {
  const std::string file = folder_ / "object.bin";
  WriteFile(file, value);
  // Without --private the object is public: readable without login.
  MustRun("pkcs11-tool --module " + ShellQuoted(Module()) + " --login --pin 123456 --write-object " +
          ShellQuoted(file) + " --type data --label " + ShellQuoted(label) + (isPrivate ? " --private" : ""));
}

std::string SoftHsm::SerialNumber() const {
  const std::string listing = folder_ / "slots.txt";
  if (Run("softhsm2-util --show-slots > " + ShellQuoted(listing) + " 2>/dev/null") != 0) return {};
  const std::string text = ReadFile(listing);
  const std::string marker = "Serial number:";
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return {};
  // "Serial number:   ab12" gives "ab12": the padding is skipped and the text ends before the line
  // break. The first slot listed wins.
  const std::size_t start = text.find_first_not_of(' ', at + marker.size());
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace testsupport

/*
 * Gives tests private folders, a private copy of the app, and small helpers for files and shell
 * commands. TempApp fills its folder from the staged one, sets VELMORA_REGISTRY, then registers
 * the modules it finds through the copied regsvr. The variable is process-wide, so TempApp objects
 * that overlap must go in reverse order of creation for the old value to come back.
 */
#include "temp_app.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder() {
  // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable string.
  std::string pattern = (fs::temp_directory_path() / "velmora-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!std::getenv("VELMORA_KEEP_TEMP")) fs::remove_all(path_, ec);
}

TempApp::TempApp() {
  for (const auto& entry : fs::directory_iterator(VELMORA_APP_DIR)) {
    if (entry.is_directory()) continue;  // exchange folders are made on demand
    fs::copy(entry.path(), fs::path(Path()) / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  registry_ = registryFolder_ / "registry.ini";
  if (const char* previous = std::getenv("VELMORA_REGISTRY")) hadRegistry_ = true, previousRegistry_ = previous;
  setenv("VELMORA_REGISTRY", registry_.c_str(), 1);
  for (const char* module : {"Interface.so", "Initiator.so"})
    if (fs::exists(fs::path(Path()) / module)) Register(module);
}

TempApp::~TempApp() {
  if (hadRegistry_) setenv("VELMORA_REGISTRY", previousRegistry_.c_str(), 1);
  else unsetenv("VELMORA_REGISTRY");
}

bool TempApp::Register(const std::string& module, bool unregister) const {
  std::string command = "VELMORA_REGISTRY='" + registry_ + "' '" + (*this / "regsvr") + "' " +
                        (unregister ? "-u " : "") + "'" + (*this / module) + "' >/dev/null";
  return Run(command) == 0;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  // The mask drops the file type bits: a regular file with 0100644 gives 0644.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : static_cast<mode_t>(-1);
}

int Run(const std::string& commandLine) {
  int status = std::system(commandLine.c_str());
  // A shell ended by a signal has no exit status and gives -1, which callers see as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so the word is closed, an escaped quote added
  // and the word reopened: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void MustRun(const std::string& commandLine) {
  if (Run(commandLine + " >/dev/null 2>&1") != 0) throw std::runtime_error("failed: " + commandLine);
}

}  // namespace testsupport

// A fresh copy of the staged app folder per test, with its own registry, so
// logs, INI files and exchange folders never leak between tests.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A temporary app folder holding a copy of every staged deliverable, whose
// modules are registered in a registry of its own (VELMORA_REGISTRY points at
// it for the life of the object).
class TempApp {
 public:
  TempApp();
  ~TempApp();
  const std::string& Path() const { return folder_.Path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }
  std::string Registry() const { return registry_; }
  // Runs the staged regsvr on a module of this folder; true on exit status 0.
  bool Register(const std::string& module, bool unregister = false) const;

 private:
  TempFolder folder_;
  TempFolder registryFolder_;
  std::string registry_;
  std::string previousRegistry_;
  bool hadRegistry_ = false;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// The permission bits of a file (07777 at most); -1 when it cannot be read.
mode_t ModeOf(const std::string& path);
// Runs a command line through the shell, returning its exit status.
int Run(const std::string& commandLine);
// `text` as one shell word, for command lines given to Run.
std::string ShellQuoted(const std::string& text);
// Runs a command line with its output discarded; throws std::runtime_error
// naming the command when it fails.
void MustRun(const std::string& commandLine);

}  // namespace testsupport

// Small helpers of the platform OS tests: the shared temporary folder, file
// and helper-process routines, and a wait for a file another process writes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "helper_process.h"
#include "temp_app.h"

namespace ostest {

using testsupport::ModeOf;
using testsupport::ReadFile;
using testsupport::Spawn;
using testsupport::TempFolder;
using testsupport::WaitAll;
using testsupport::WriteFile;

// Polls for a file another process writes; a generous limit only keeps a
// broken test from hanging.
inline bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 60000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace ostest

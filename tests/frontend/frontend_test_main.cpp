// The front-end tests run GoogleTest inside a QApplication on the offscreen
// platform: no display needed, the real widgets and event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#include "frontend/look.h"
#include "frontend/message_service.h"

namespace {

std::ptrdiff_t ThreadsOfThisProcess() {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/self/task", error);
  return error ? 1 : std::distance(tasks, std::filesystem::directory_iterator());
}

// Qt's raster paint engine fills on a thread pool of its own, which goes
// with the QApplication. Each of its threads drops its thread data only as
// the thread itself ends, after Qt has stopped waiting for it; returning from
// main before then cuts that short, and the leak check reports the thread
// data (152 bytes from QtCore). A detached thread's end cannot be waited on,
// so the task list is watched until only this thread is left (bounded).
void AwaitQtThreadsEnded() {
  for (int pass = 0; pass < 5000 && ThreadsOfThisProcess() > 1; ++pass)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int result = 0;
  {
    QApplication app(argc, argv);
    dorvale::look::MapNamedFaces();
    dorvale::msg::InstallLibraryMessageBoxHook();
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
  }
  AwaitQtThreadsEnded();
  return result;
}

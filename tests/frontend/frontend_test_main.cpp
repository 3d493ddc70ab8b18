// The front-end tests run GoogleTest inside a QApplication on the offscreen
// platform: no display needed, the real widgets and event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>

#include "frontend/look.h"
#include "frontend/message_service.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  dorvale::look::MapWindowsFaces();
  dorvale::msg::InstallLibraryMessageBoxHook();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Qt's raster paint engine draws on its global thread pool. A worker still
  // ending when main returns never drops its thread data, which the leak
  // check then reports (152 bytes from QtCore); joined here, every worker
  // has ended, its thread data with it, before the process exits.
  QThreadPool::globalInstance()->waitForDone();
  return result;
}

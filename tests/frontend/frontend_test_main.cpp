// The front-end tests run GoogleTest inside a QApplication on the offscreen
// platform: no display needed, the real widgets and event loop.
#include <gtest/gtest.h>

#include <QApplication>

#include "frontend/look.h"
#include "frontend/message_service.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  dorvale::look::MapWindowsFaces();
  dorvale::msg::InstallLibraryMessageBoxHook();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

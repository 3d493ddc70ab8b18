/*
 * Checks the replaceable hooks for the message pump, message boxes and opening documents. Each
 * test installs a recorder, calls the platform function, then passes an empty function to remove
 * the recorder; the last two go on to check the default behaviour.
 */
#include "platform/hooks.h"

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(Hooks, MessagePumpIsPerThread) {
  int passes = 0;
  platform::DoEvents();  // none installed: nothing happens
  auto previous = platform::SetMessagePump([&] { ++passes; });
  // SetMessagePump returns the pump that was in place, empty on a thread that had none.
  EXPECT_FALSE(previous);
  platform::DoEvents();
  platform::DoEvents();
  // The new thread has no pump, so this call must not raise the count.
  std::thread([] { platform::DoEvents(); }).join();
  EXPECT_EQ(passes, 2);
  platform::SetMessagePump({});
  platform::DoEvents();
  EXPECT_EQ(passes, 2);
}

TEST(Hooks, MessageBoxRecorderAndDefault) {
  std::vector<std::string> shown;
  platform::SetMessageBoxHook([&](const std::string& text, const std::string& title) {
    shown.push_back(title + "|" + text);
  });
  platform::MessageBox("No se puede crear el fichero", "Velmora");
  EXPECT_EQ(shown, std::vector<std::string>{"Velmora|No se puede crear el fichero"});
  platform::SetMessageBoxHook({});
  testing::internal::CaptureStderr();
  platform::MessageBox("texto", "Velmora");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Velmora: texto\n");
}

TEST(Hooks, OpenDocumentRecorderAndDefault) {
  std::vector<std::string> opened;
  platform::SetOpenDocumentHook([&](const std::string& path) { opened.push_back(path); });
  platform::OpenDocument("/tmp/hoja.pdf");
  EXPECT_EQ(opened, std::vector<std::string>{"/tmp/hoja.pdf"});
  platform::SetOpenDocumentHook({});

  // The default runs xdg-open; a stand-in on PATH records what it was given.
  ostest::TempFolder folder;
  const std::string out = folder / "opened.txt";
  ostest::WriteFile(folder / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + out + ".tmp\" && mv \"" +
                                            out + ".tmp\" \"" + out + "\"\n");
  ::chmod((folder / "xdg-open").c_str(), 0755);
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const char* oldPath = std::getenv("PATH");
  std::string saved = oldPath ? oldPath : "";
  ::setenv("PATH", (folder.Path() + ":" + saved).c_str(), 1);
  // A name that starts with a dash would look like an option to xdg-open, so "./" is expected in
  // front of it.
  platform::OpenDocument("-hoja de dispensación.pdf");
  ::setenv("PATH", saved.c_str(), 1);
  // PATH is already restored at this point, since a failed ASSERT leaves the test at once.
  ASSERT_TRUE(ostest::WaitForFile(out));
  EXPECT_EQ(ostest::ReadFile(out), "./-hoja de dispensación.pdf\n");
}

}  // namespace

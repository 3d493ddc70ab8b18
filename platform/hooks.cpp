/*
 * Holds one slot per thread for each callback; the setters swap its content, and a filled slot
 * takes the whole request in place of the default.
 */
#include "platform/hooks.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "platform/process.h"

namespace platform {
namespace {

thread_local MessagePump tPump;
thread_local MessageBoxHook tMessageBox;
thread_local OpenDocumentHook tOpenDocument;

}  // namespace

MessagePump SetMessagePump(MessagePump pump) { return std::exchange(tPump, std::move(pump)); }

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  return std::exchange(tMessageBox, std::move(hook));
}

OpenDocumentHook SetOpenDocumentHook(OpenDocumentHook hook) {
  return std::exchange(tOpenDocument, std::move(hook));
}

void DoEvents() {
  if (tPump) tPump();
}

// Blocks without running the pump, so a long wait needs short sleeps with DoEvents between them.
void Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void MessageBox(const std::string& text, const std::string& title) {
  if (tMessageBox) return tMessageBox(text, title);
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  // Matters when the host has given stderr a buffer.
  std::fflush(stderr);
}

void OpenDocument(const std::string& path, const std::string& workingFolder) {
  // The hook gets `path` unchanged and without `workingFolder`; only the default turns "-a.txt"
  // into "./-a.txt".
  if (tOpenDocument) return tOpenDocument(path);
  // A name starting with "-" must not read as an option.
  StartHidden({"xdg-open", !path.empty() && path.front() == '-' ? "./" + path : path}, workingFolder);
}

}  // namespace platform

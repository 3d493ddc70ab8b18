// What a library asks of its host: keep the window alive during a wait, show
// a message, open a document. Each thread has its own hooks; a thread without
// them gets the defaults. A module carries its own copy of these hooks, so a
// host installs them through the module it wants to serve.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

using MessagePump = std::function<void()>;
using MessageBoxHook = std::function<void(const std::string& text, const std::string& title)>;
using OpenDocumentHook = std::function<void(const std::string& path)>;

// Each setter returns the hook it replaces; an empty function restores the default.
MessagePump SetMessagePump(MessagePump pump);
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
OpenDocumentHook SetOpenDocumentHook(OpenDocumentHook hook);

// One pass of the thread's message pump; nothing without one.
void DoEvents();
void Sleep(std::chrono::milliseconds duration);
// Default: "<title>: <text>" on standard error.
void MessageBox(const std::string& text, const std::string& title);
// Default: xdg-open, started hidden in `workingFolder` and not waited for.
void OpenDocument(const std::string& path, const std::string& workingFolder = ".");

}  // namespace platform

#include "frontend/library_call.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <memory>

#include "platform/pump_bridge.h"

namespace dorvale {
namespace {

int gDepth = 0;

// A ProgID of each module the front end calls: the pump goes to the module
// that serves it (each module keeps its own hooks).
constexpr const char* kModules[] = {"Initiator.CCard", "Interface.CInterface"};

void ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void InstallPump(bool on) {
  for (const char* progId : kModules)
    platform::InstallModuleMessagePump(progId, on ? platform::MessagePump(ProcessEvents) : platform::MessagePump());
}
std::unique_ptr<InertInputFilter> gFilter;

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

InertInputFilter::InertInputFilter() {
  for (QWidget* window : QApplication::topLevelWidgets()) inertWindows_.emplace_back(window);
}

bool InertInputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!IsInput(event->type())) return false;
  // Input reaches a window's platform window before its widgets: refused
  // there, a click does not even move the focus (Qt gives the focus before
  // a widget's filters see the press).
  QWindow* platformWindow = qobject_cast<QWindow*>(watched);
  if (!platformWindow && !watched->isWidgetType()) return false;
  QWidget* window = platformWindow ? nullptr : static_cast<QWidget*>(watched)->window();
  for (const QPointer<QWidget>& inert : inertWindows_) {
    if (!inert) continue;
    if (platformWindow ? inert->windowHandle() == platformWindow : inert == window) {
      event->ignore();  // a close asked for now is refused, not deferred
      return true;
    }
  }
  return false;
}

LibraryCallScope::LibraryCallScope() {
  if (gDepth++ > 0) return;
  if (qApp) {
    gFilter = std::make_unique<InertInputFilter>();
    qApp->installEventFilter(gFilter.get());
  }
  InstallPump(true);
}

LibraryCallScope::~LibraryCallScope() {
  if (--gDepth > 0) return;
  InstallPump(false);
  if (gFilter) {
    if (qApp) qApp->removeEventFilter(gFilter.get());
    gFilter.reset();
  }
}

bool LibraryCallScope::Active() { return gDepth > 0; }

}  // namespace dorvale

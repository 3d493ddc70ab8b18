// Driving the windows from a test: act on a modal window while the code that
// opened it waits, read list boxes, and read what reached the test service.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "testservice_process.h"

namespace dorvale::testing {

// Runs `action` once on the first visible top-level window named `name`,
// from the event loop of whatever modal wait is under way; returns a flag
// that tells whether it ran. The flag owns the timer that looks for the
// window: the timer is stopped when it has run and deleted with the flag, at
// the end of the test, never by a deferred delete that a nested loop would
// hold back past the test's end.
inline std::shared_ptr<bool> OnWindow(const QString& name, std::function<void(QWidget&)> action) {
  struct Watch {
    bool ran = false;
    QTimer timer;
  };
  auto watch = std::make_shared<Watch>();
  watch->timer.setInterval(10);
  QObject::connect(&watch->timer, &QTimer::timeout, [w = watch.get(), name, action = std::move(action)] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() != name || !window->isVisible()) continue;
      w->timer.stop();
      w->ran = true;
      action(*window);
      return;
    }
  });
  watch->timer.start();
  return std::shared_ptr<bool>(watch, &watch->ran);
}

inline std::vector<QString> Lines(const QListWidget& list) {
  std::vector<QString> lines;
  for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text());
  return lines;
}

// The requests of one operation that the service received.
inline std::vector<testsupport::RecordedRequest> Received(const testsupport::TestServiceProcess& service,
                                                          const std::string& operation) {
  std::vector<testsupport::RecordedRequest> out;
  for (auto& request : service.Requests())
    if (request.operation == operation) out.push_back(request);
  return out;
}

// The texts of every element `name` of an XML text, in order.
inline std::vector<std::string> Elements(const std::string& xml, const std::string& name) {
  std::vector<std::string> out;
  const std::regex pattern("<(?:[A-Za-z0-9_]+:)?" + name + "(?:\\s[^>]*)?>([^<]*)</|<(?:[A-Za-z0-9_]+:)?" + name +
                           "(?:\\s[^>]*)?/>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), pattern); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// The texts of every element `element` of the one `operation` request that
// reached the service; a failure of the test when not exactly one did.
inline std::vector<std::string> SentOnce(const testsupport::TestServiceProcess& service, const std::string& operation,
                                         const std::string& element) {
  auto requests = Received(service, operation);
  if (requests.size() != 1) {
    ADD_FAILURE() << requests.size() << " " << operation << " requests reached the service";
    return {};
  }
  return Elements(requests.front().body, element);
}

// The user's locale for the life of the object.
class LocaleScope {
 public:
  explicit LocaleScope(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
  ~LocaleScope() { QLocale::setDefault(previous_); }

 private:
  QLocale previous_;
};

// The mouse moving over a point of a widget (the offscreen platform has no
// pointer of its own to move).
inline void HoverOver(QWidget* widget, QPoint at = QPoint(2, 2)) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

inline std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace dorvale::testing

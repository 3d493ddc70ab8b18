// While a library call waits, the library pumps our event loop (the busy bar
// moves, windows repaint), yet no command may start a second request and the
// program may not end in the middle of one. A LibraryCallScope around every
// library call gives both.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>


namespace dorvale {

class LibraryCallScope {
 public:
  LibraryCallScope();
  ~LibraryCallScope();
  LibraryCallScope(const LibraryCallScope&) = delete;
  LibraryCallScope& operator=(const LibraryCallScope&) = delete;

  // True while any scope is open: commands refuse to run.
  static bool Active();

};

// Swallows input to the windows that were open when the call began; boxes
// and windows opened during the call still take input.
class InertInputFilter : public QObject {
  Q_OBJECT
 public:
  InertInputFilter();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QPointer<QWidget>> inertWindows_;
};

}  // namespace dorvale

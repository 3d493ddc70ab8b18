// dorvale: the demonstration front end of the dispensing service.
#include <QApplication>
#include <QStringList>

#include "frontend/look.h"
#include "frontend/main_window.h"
#include "frontend/message_service.h"
#include "frontend/startup.h"
#include "frontend/test_window.h"
#include "frontend/version.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dorvale"));
  QApplication::setApplicationVersion(dorvale::VersionLabel());
  dorvale::look::MapNamedFaces();
  dorvale::msg::InstallLibraryMessageBoxHook();

  dorvale::InstanceLock lock;
  if (!dorvale::PassStartUpChecks(lock)) return 0;

  // The windows have no close box; only their own command ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  if (QApplication::arguments().contains(QStringLiteral("--ventana-prueba"))) {
    if (!dorvale::ShowTestWindow()) return 0;
    return QApplication::exec();
  }

  dorvale::MainWindow window;
  QObject::connect(&window, &dorvale::MainWindow::exitRequested, &app, [] { QApplication::exit(0); });
  window.show();
  return QApplication::exec();
}

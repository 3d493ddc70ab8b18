// dorvale-screenshots <folder>: starts the front end's windows against the
// real modules and the local test service on the offscreen platform and
// writes one PNG per window state into <folder>.
#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>

#include "frontend/look.h"
#include "frontend/main_window.h"
#include "frontend/message_service.h"
#include "frontend_fixture.h"

namespace dorvale::shots {

void Save(QWidget& window, const QString& folder, const QString& name) {
  window.ensurePolished();
  if (!window.isVisible()) window.show();
  QCoreApplication::processEvents();
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  if (!window.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
}

}  // namespace dorvale::shots

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  dorvale::look::MapWindowsFaces();
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  dorvale::testing::FrontendEnvironment environment;
  dorvale::testing::BoxRecorder boxes;
  dorvale::MainWindow window;
  dorvale::shots::Save(window, folder, QStringLiteral("main-start"));
  dorvale::shots::WriteWindowScreenshots(window, environment, folder);
  return 0;
}

// The screenshot command: writes a PNG of each window in each of its states
// into a folder, so that a reviewer can look at the windows without a display.
#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace dorvale {
class MainWindow;
}

namespace dorvale::testing {
class FrontendEnvironment;
}

namespace dorvale::shots {

// Lays the window out, paints it and saves it as <folder>/<name>.png.
void Save(QWidget& window, const QString& folder, const QString& name);
// The window with a drop-down's list open under the box.
void SaveWithList(QWidget& window, QComboBox& combo, const QString& folder, const QString& name);

// The windows of dispensing, the pending list, results and the test window.
void WriteWindowScreenshots(MainWindow& main, testing::FrontendEnvironment& environment, const QString& folder);

}  // namespace dorvale::shots

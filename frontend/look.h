// The look every window of the program shares: dark purple ground, white
// text, yellow under the mouse, green output lines, and the faces the windows
// name (Tahoma, MS Sans Serif), mapped to installed faces.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPixmap>

class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace dorvale::look {

inline const QColor kGround{64, 0, 64};
inline const QColor kText{255, 255, 255};
inline const QColor kHighlightText{255, 255, 0};
inline const QColor kOutputText{0, 255, 0};

// Maps the faces the windows name to installed ones; once, before the first window.
void MapNamedFaces();

// Ground and text colours on a window and everything in it.
void Apply(QWidget& window);

// A drop-down list as the windows show it: MS Sans Serif bold, and its open
// list on the window's ground with white text, like the closed box.
void DropDown(QComboBox& combo);

// An option button whose circle stands out from the dark ground: a white
// circle with a dark dot, the caption white as every text.
void OptionButton(QRadioButton& button);

// Lets a window's layout give the window its minimum size now, before the
// window is shown: set on showing, it would go to the platform window, which
// some platforms (the offscreen one among them) answer with a warning.
void SettleMinimumSize(QWidget& window);

// A dialog's heading line (lblLabel): bold, a fifth larger than the text.
QLabel* Heading(const QString& text, QWidget* parent);

QFont OutputListFont();  // Tahoma 9.75 pt
QFont ComboFont();       // MS Sans Serif 9.75 pt bold

// The pictures, carried as resources.
QPixmap Logo();
QPixmap Banner();
QPixmap CardIcon();
QPixmap TestIcon();
QPixmap SearchIcon();
QPixmap ExitIcon();
QCursor HandPointer();  // over label buttons
QCursor TextPointer();  // over text boxes

}  // namespace dorvale::look

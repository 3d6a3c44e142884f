#pragma once

#include "DesktopTools.h"

#include <QString>
#include <QStringList>

class QWidget;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QEvent;
class QKeyEvent;
class LinkLabel;
struct AppContext;

// The families a label with the named font asks for, in order: that font; where it is a
// Windows face that Linux lacks, a Chinese face of the same kind that Debian ships (a kai
// face for the calligraphic ones, a ming face for 宋体, a hei face for 华文彩云); then the
// system's own family.
QStringList FontFamiliesFor(const QString& family, const QString& systemFamily);

// A label named for tests, with an optional font family (asked for as FontFamiliesFor
// gives) and point size.
QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text, const QString& family = {},
                   double points = 0);

// A text box named for tests.
QLineEdit* NamedTextBox(QWidget* parent, const QString& name);

// An editable drop-down list named for tests. Its items mirror a table, so Enter never adds
// what was typed to them.
QComboBox* NamedEditableList(QWidget* parent, const QString& name);

// A frame (group box) named for tests, with an optional caption.
QGroupBox* NamedFrame(QWidget* parent, const QString& name, const QString& caption = {});

// A caption and its box side by side in row of grid: the label (named for tests, right
// aligned) in column 2 * pair, the box in the column after it.
void AddLabelledBox(QGridLayout* grid, int row, int pair, const char* name, const char* caption, QWidget* box);

// A button named for tests. It never acts as the default button: Enter follows each
// window's own key rules.
QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& caption);

// True for a key press of Enter or Return.
bool IsEnterKey(const QEvent* event);

// A key filter for boxes that take digits and "." only: true when the key types anything
// else. Enter (the box's Enter rule), Backspace and keys that type nothing (Tab, arrows,
// shortcuts such as Ctrl+V) pass.
bool IsNonDecimalKey(const QKeyEvent* event);

// The home-page link: red or blue underlined text that opens the address in a browser.
LinkLabel* HomePageLink(QWidget* parent, AppContext& ctx, const QString& name, const QString& colour);
// Hides the home-page link and its caption when the settings name no home page.
void ShowHomePageIfSet(const AppContext& ctx, QWidget* caption, QWidget* link);

// Opens the home page; a browser that cannot be started is reported and the program goes on.
void OpenHomePage(AppContext& ctx, QWidget* parent);

// Starts the calculator or the text editor (the configured one, else the desktop's own)
// without waiting; one that is missing or cannot start is reported with what to do.
void StartTool(AppContext& ctx, QWidget* parent, DesktopTool tool);

// Centres a top-level window on its screen.
void CentreOnScreen(QWidget* window);

// Fixed dialog look: a close box, no minimise or maximise button. Qt centres a dialog
// over its parent by itself.
void MakeFixedDialog(QWidget* dialog);

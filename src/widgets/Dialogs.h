#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

enum class MessageIcon { None, Exclamation, Question, Information };
enum class MessageButtons { Ok, YesNo, OkCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct FileDialogSpec {
    QString title;
    QString folder;
    QString filter; // "描述 (*.ext)" pairs separated by ";;"
    QString defaultSuffix;
    bool confirmOverwrite = true; // the save dialog asks before an existing file is chosen
    bool newestFirst = false; // the files listed with their times, the newest at the top
    QStringList places = {}; // folders offered beside the list, to go to with one click
};

// A long task the operator waits for, without a way to stop it: the hourglass from the
// start and, once it has run longer than showAfterMs, a window saying what is being done.
struct ProgressSpec {
    QString title;
    QString text;
    int showAfterMs = 500;
};

// Told step() now and then by the task, often enough to keep the window drawn; the hourglass
// and the window go with it.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void step() = 0;
};

// Every message box, file dialog and progress window of the program goes through here, so
// tests can answer and watch them.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(QWidget* parent, const QString& title, const QString& text, MessageIcon icon,
                           MessageButtons buttons) = 0;
    // The chosen full file name, or empty text on cancel.
    virtual QString saveFileName(QWidget* parent, const FileDialogSpec& spec) = 0;
    virtual QString openFileName(QWidget* parent, const FileDialogSpec& spec) = 0;
    // A folder chosen (title and starting folder of spec), or empty text on cancel. Unless
    // told otherwise, the operator cancels.
    virtual QString folderName(QWidget* parent, const FileDialogSpec& spec);
    // The real hourglass and window unless a test's dialogs watch it instead.
    virtual std::unique_ptr<Progress> progress(QWidget* parent, const ProgressSpec& spec);
    // The print dialog for printer; true when the operator chose to print. Printing into a
    // file leaves its name as the printer's output file name. Unless told otherwise, the
    // operator cancels.
    virtual bool print(QWidget* parent, QPrinter& printer);
    // Qt's print preview of a document that paint draws onto the printer it is given; true
    // when the operator chose to print it from there. Unless told otherwise, the operator
    // closes it.
    virtual bool preview(QWidget* parent, const QString& title, const std::function<void(QPrinter&)>& paint);
};

// The real boxes and dialogs.
class QtDialogs : public Dialogs {
public:
    Answer message(QWidget* parent, const QString& title, const QString& text, MessageIcon icon,
                   MessageButtons buttons) override;
    QString saveFileName(QWidget* parent, const FileDialogSpec& spec) override;
    QString openFileName(QWidget* parent, const FileDialogSpec& spec) override;
    QString folderName(QWidget* parent, const FileDialogSpec& spec) override;
    bool print(QWidget* parent, QPrinter& printer) override;
    bool preview(QWidget* parent, const QString& title, const std::function<void(QPrinter&)>& paint) override;
};

// The usual forms: a notice with the exclamation icon and OK, a Yes/No question, and an
// engine failure in the "Kestrova" box without icon.
inline const QString InfoTitle = QStringLiteral("信息提示");
// The other two titles the windows' notices and questions carry.
inline const QString NoticeTitle = QStringLiteral("提示信息");
inline const QString WarningTitle = QStringLiteral("警告");
void Notice(Dialogs& dialogs, QWidget* parent, const QString& text, const QString& title = InfoTitle);
bool Ask(Dialogs& dialogs, QWidget* parent, const QString& text, const QString& title = InfoTitle);
void ShowFailure(Dialogs& dialogs, QWidget* parent, const QString& text);

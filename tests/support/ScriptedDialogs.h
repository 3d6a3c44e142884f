#pragma once

#include "Dialogs.h"
#include "Launcher.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Records every message box and answers it as the test chose; never shows anything.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString title;
        QString text;
        MessageIcon icon;
        MessageButtons buttons;
        bool overProgress = false; // shown while a progress was still open
    };

    QList<Shown> shown;
    QList<Answer> answers;      // taken in order; when empty, OK or Yes
    QStringList fileNames;      // answers to file dialogs in order; empty text is a cancel
    QList<FileDialogSpec> fileDialogs;
    // Every progress asked for, and how often each was stepped; none is ever shown.
    struct Watched {
        ProgressSpec spec;
        int steps = 0;
        bool open = true; // until the task dropped it
    };
    QList<Watched> progresses;
    QStringList printFiles;     // answers to print dialogs in order: a PDF to print into; empty text is a cancel
    int printDialogs = 0;       // how many print dialogs were shown
    // Every preview asked for, drawn into a PDF file of this object's; answered from
    // previewAnswers in order (true: print it), closed when that is empty.
    struct Previewed {
        QString title;
        QString pdf;
    };
    QList<Previewed> previews;
    QList<bool> previewAnswers;

    Answer message(QWidget*, const QString& title, const QString& text, MessageIcon icon,
                   MessageButtons buttons) override;
    QString saveFileName(QWidget*, const FileDialogSpec& spec) override;
    QString openFileName(QWidget*, const FileDialogSpec& spec) override;
    QString folderName(QWidget*, const FileDialogSpec& spec) override; // answered from fileNames too
    std::unique_ptr<Progress> progress(QWidget*, const ProgressSpec& spec) override;
    bool print(QWidget*, QPrinter& printer) override;
    bool preview(QWidget*, const QString& title, const std::function<void(QPrinter&)>& paint) override;

    // The text of the last box, or empty text when none was shown.
    QTemporaryDir previewFolder;

    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    QStringList texts() const;
};

// Records what would have been started instead of starting it.
class FakeLauncher : public Launcher {
public:
    QStringList started;
    QStringList opened;
    bool works = true;

    bool startProgram(const QString& path, const QStringList& arguments = {}) override;
    bool openAddress(const QString& address) override;
};

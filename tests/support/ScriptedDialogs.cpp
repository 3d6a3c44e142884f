/*
 * Answers the program's dialogs and launches without showing or starting anything: each call is
 * recorded in public members and answered at once from a queue the test filled beforehand. Queues
 * are emptied from the front, and one that has run out gives a fixed default, so a test scripts
 * just the answers it cares about. The progress objects handed out write back into the list of the
 * object that made them and so must not outlive it.
 */
#include "ScriptedDialogs.h"

#include <algorithm>
#include <QPrinter>

Answer ScriptedDialogs::message(QWidget*, const QString& title, const QString& text, MessageIcon icon,
                                MessageButtons buttons)
{
    const bool overProgress = std::any_of(progresses.begin(), progresses.end(), [](const Watched& p) { return p.open; });
    shown.append({title, text, icon, buttons, overProgress});
    if (!answers.isEmpty())
        return answers.takeFirst();
    return buttons == MessageButtons::YesNo ? Answer::Yes : Answer::Ok;
}

QString ScriptedDialogs::saveFileName(QWidget*, const FileDialogSpec& spec)
{
    fileDialogs.append(spec);
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString ScriptedDialogs::openFileName(QWidget*, const FileDialogSpec& spec)
{
    fileDialogs.append(spec);
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString ScriptedDialogs::folderName(QWidget* parent, const FileDialogSpec& spec)
{
    return openFileName(parent, spec);
}

namespace {

// Finds its record by index, because a later progress appended to the list can move the elements
// in memory. Entries must not be removed while one of these lives.
class WatchedProgress : public Progress {
public:
    WatchedProgress(QList<ScriptedDialogs::Watched>& list, qsizetype index) : list_(list), index_(index) {}
    ~WatchedProgress() override { list_[index_].open = false; }
    void step() override { ++list_[index_].steps; }

private:
    QList<ScriptedDialogs::Watched>& list_;
    qsizetype index_;
};

} // namespace

std::unique_ptr<Progress> ScriptedDialogs::progress(QWidget*, const ProgressSpec& spec)
{
    progresses.append({spec, 0, true});
    return std::make_unique<WatchedProgress>(progresses, progresses.size() - 1);
}

bool ScriptedDialogs::print(QWidget*, QPrinter& printer)
{
    ++printDialogs;
    // An exhausted queue and an empty name both count as a cancel, which leaves the printer
    // untouched.
    const QString file = printFiles.isEmpty() ? QString() : printFiles.takeFirst();
    if (file.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return true;
}

bool ScriptedDialogs::preview(QWidget*, const QString& title, const std::function<void(QPrinter&)>& paint)
{
    const QString pdf = previewFolder.filePath(QStringLiteral("preview-%1.pdf").arg(previews.size() + 1));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    paint(printer);
    previews.append({title, pdf});
    return previewAnswers.isEmpty() ? false : previewAnswers.takeFirst();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

bool FakeLauncher::startProgram(const QString& path, const QStringList& arguments)
{
    // Path and arguments become one text: x with a and b is recorded as "x a b".
    started << (QStringList{path} + arguments).join(u' ');
    return works;
}

bool FakeLauncher::openAddress(const QString& address)
{
    opened << address;
    return works;
}

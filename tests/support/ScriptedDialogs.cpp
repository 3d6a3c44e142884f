#include "ScriptedDialogs.h"

#include <QPrinter>

Answer ScriptedDialogs::message(QWidget*, const QString& title, const QString& text, MessageIcon icon,
                                MessageButtons buttons)
{
    shown.append({title, text, icon, buttons});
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

bool ScriptedDialogs::print(QWidget*, QPrinter& printer)
{
    ++printDialogs;
    const QString file = printFiles.isEmpty() ? QString() : printFiles.takeFirst();
    if (file.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return true;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

bool FakeLauncher::startProgram(const QString& path)
{
    started << path;
    return works;
}

bool FakeLauncher::openAddress(const QString& address)
{
    opened << address;
    return works;
}

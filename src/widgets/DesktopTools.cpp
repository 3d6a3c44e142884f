/*
 * Finds the program to start as calculator or text editor and returns it with its arguments, or
 * nothing. FindTool tries the configured program first. Outside Windows, the editor then follows
 * the desktop's default for text/plain through the mimeapps.list files to a desktop entry, and a
 * fixed table of usual programs comes last. Each stage passes its candidates through runnable, so
 * a result names a program that was found at that moment.
 */
#include "DesktopTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

struct UsualProgram {
    // Empty for a program that belongs to no particular desktop; such a row is reached only in the
    // general pass of usualProgram.
    const char* desktop; // as XDG_CURRENT_DESKTOP names it
    const char* program;
};

// Each desktop's own first, in the order the desktops are met; then the rest.
const UsualProgram calculators[] = {
    {"GNOME", "gnome-calculator"}, {"KDE", "kcalc"},        {"XFCE", "galculator"},  {"MATE", "mate-calc"},
    {"X-Cinnamon", "gnome-calculator"}, {"LXQt", "qalculate-qt"}, {"", "qalculate-gtk"}, {"", "speedcrunch"},
    {"", "xcalc"},
};
const UsualProgram textEditors[] = {
    {"GNOME", "gnome-text-editor"}, {"GNOME", "gedit"}, {"KDE", "kate"},          {"KDE", "kwrite"},
    {"XFCE", "mousepad"},           {"MATE", "pluma"},  {"X-Cinnamon", "xed"},    {"LXQt", "featherpad"},
    {"", "leafpad"},                {"", "xedit"},
};

QStringList currentDesktops()
{
    // The variable is a list separated by colons: "ubuntu:GNOME" gives ubuntu, then GNOME. Unset,
    // it gives an empty list.
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(
        u':', Qt::SkipEmptyParts);
}

// A text with a slash must name an executable file and comes back as an absolute path; a bare name
// is looked up on PATH. Empty text means that it cannot be run.
QString runnable(const QString& program)
{
    if (QDir::isAbsolutePath(program) || program.contains(u'/')) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// The lines of one [section] of an INI-like file (desktop entries, mimeapps.list), as key
// and value; keys hold "/", so QSettings cannot read them.
QList<std::pair<QString, QString>> sectionLines(const QString& path, const QString& section)
{
    QList<std::pair<QString, QString>> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    // Each header line sets this anew, so a section that appears twice contributes the lines of
    // both.
    bool inside = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'['))
            inside = line == u'[' + section + u']';
        // A line without "=" or with nothing before it has no key and is skipped; later "=" signs
        // stay in the value.
        const qsizetype eq = line.indexOf(u'=');
        if (inside && eq > 0)
            lines.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return lines;
}

QString sectionValue(const QString& path, const QString& section, const QString& key)
{
    // The first line with the key wins when it is repeated.
    for (const auto& [k, v] : sectionLines(path, section)) {
        if (k == key)
            return v;
    }
    return {};
}

// Exec= split into words, the field codes (%f, %U, ...) left out.
QStringList execWords(const QString& exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    // Set by a quote as well as by a character, so that an empty pair of quotes still counts as a
    // word.
    bool started = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == u'"') {
            quoted = !quoted;
            started = true;
        } else if (c == u'\\' && quoted && i + 1 < exec.size()) {
            // Inside quotes a backslash takes the next character as it is, so an escaped quote
            // joins the word instead of ending the quoting.
            word += exec.at(++i);
        } else if (c.isSpace() && !quoted) {
            if (started)
                words << word;
            word.clear();
            started = false;
        } else {
            word += c;
            started = true;
        }
    }
    if (started)
        words << word;
    QStringList kept;
    for (const QString& w : words) {
        // Only a word that is a field code as a whole is dropped: from "edit -n %U" the words edit
        // and -n remain. A doubled percent sign is kept and becomes a single one below.
        if (w.size() == 2 && w.startsWith(u'%') && w != u"%%")
            continue;
        kept << QString(w).replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return kept;
}

std::optional<ToolCommand> desktopEntryCommand(const QString& id)
{
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    if (path.isEmpty())
        return std::nullopt;
    const QString group = QStringLiteral("Desktop Entry");
    if (sectionValue(path, group, QStringLiteral("Terminal")) == u"true") // a window of our own, no terminal
        return std::nullopt;
    const QStringList words = execWords(sectionValue(path, group, QStringLiteral("Exec")));
    if (words.isEmpty())
        return std::nullopt;
    // The first word of Exec is the program, the rest are its arguments; an entry whose program is
    // gone counts as not found.
    const QString program = runnable(words.first());
    if (program.isEmpty())
        return std::nullopt;
    return ToolCommand{program, words.mid(1)};
}

// The default for text files as the freedesktop.org rules find it: per desktop, then
// general, in the configuration folders before the data folders.
std::optional<ToolCommand> defaultTextEditor()
{
    QStringList names;
    // For "ubuntu:GNOME" the names are ubuntu-mimeapps.list, gnome-mimeapps.list and, added last,
    // mimeapps.list.
    for (const QString& desktop : currentDesktops())
        names << desktop.toLower() + QStringLiteral("-mimeapps.list");
    names << QStringLiteral("mimeapps.list");
    QStringList lists;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)
                                     + QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        // Folder outside, name inside: a general list in an earlier folder comes before a
        // desktop's own list in a later one.
        for (const QString& name : names)
            lists << QDir(folder).filePath(name);
    }
    for (const QString& list : lists) {
        const QString ids = sectionValue(list, QStringLiteral("Default Applications"), QStringLiteral("text/plain"));
        // The value may hold several ids separated by semicolons. The first that leads to a
        // runnable program wins; if none does, the next list is tried.
        for (const QString& id : ids.split(u';', Qt::SkipEmptyParts)) {
            if (auto command = desktopEntryCommand(id.trimmed()))
                return command;
        }
    }
    return std::nullopt;
}

template <std::size_t N>
std::optional<ToolCommand> usualProgram(const UsualProgram (&programs)[N])
{
    // On KDE the order for calculators is kcalc, then the whole table from gnome-calculator on. A
    // name may come twice, which costs only a repeated lookup.
    QStringList order;
    for (const QString& desktop : currentDesktops()) {
        for (const UsualProgram& p : programs) {
            if (desktop.compare(QLatin1String(p.desktop), Qt::CaseInsensitive) == 0)
                order << QString::fromLatin1(p.program);
        }
    }
    for (const UsualProgram& p : programs)
        order << QString::fromLatin1(p.program);
    for (const QString& name : order) {
        if (const QString path = runnable(name); !path.isEmpty())
            return ToolCommand{path, {}};
    }
    return std::nullopt;
}

} // namespace

std::optional<ToolCommand> FindTool(DesktopTool tool, const QString& configured)
{
    // The configured text is taken as one program name without arguments; when it cannot be run,
    // the search goes on as if nothing were configured.
    if (const QString path = runnable(configured.trimmed()); !configured.trimmed().isEmpty() && !path.isEmpty())
        return ToolCommand{path, {}};
#ifdef Q_OS_WIN
    return std::nullopt;
#else
    if (tool == DesktopTool::TextEditor) {
        if (auto command = defaultTextEditor())
            return command;
        return usualProgram(textEditors);
    }
    return usualProgram(calculators);
#endif
}

QString MissingToolText(DesktopTool tool)
{
    if (tool == DesktopTool::Calculator)
        return QStringLiteral("找不到计算器程序。请安装一个计算器（例如 gnome-calculator、kcalc 或 galculator），"
                              "或在店铺文件夹的 kestrova.ini 中用 calculatorPath 写明它的路径。");
    return QStringLiteral("找不到文本编辑器。请安装一个文本编辑器（例如 gnome-text-editor、kate 或 mousepad），"
                          "或在店铺文件夹的 kestrova.ini 中用 notepadPath 写明它的路径。");
}

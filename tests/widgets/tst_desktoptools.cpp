/*
 * Checks which program FindTool picks for a calculator or text editor on a made-up desktop. Each
 * data row lists the installed programs, the configured command, the desktop's name and its
 * association files. makeDesktop() writes these into a temporary folder and points the environment
 * there, which has to happen before FindTool runs. The result is compared as program name plus
 * arguments.
 */
#include "DesktopTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Which calculator and text editor 实用工具 starts, on a desktop made in a temporary folder:
// its programs on PATH, its XDG folders and XDG_CURRENT_DESKTOP.
class tst_desktoptools : public QObject {
    Q_OBJECT
private slots:
    void findsTheDesktopsOwn_data();
    void findsTheDesktopsOwn();
};

namespace {

// Programs installed in bin/, files written as "path|content" below the desktop's root.
void makeDesktop(const QTemporaryDir& root, const QStringList& installed, const QStringList& files)
{
    // Made even when nothing is installed, so PATH names an existing folder in each row.
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    for (const QString& name : installed) {
        QFile program(root.filePath(QStringLiteral("bin/") + name));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        // Only needs to look like a program: the tests search for it and never start it.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    for (const QString& entry : files) {
        // Splits at the first bar only: the path is before it, and everything after it, further
        // bars included, is the content.
        const QString path = root.filePath(entry.section(u'|', 0, 0));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry.section(u'|', 1).toUtf8());
    }
    // PATH and the XDG folders are replaced, not extended, so programs and defaults of the machine
    // running the tests cannot show up in a result. The variables outlive the row, hence each row
    // sets all of them again.
    qputenv("PATH", root.filePath(QStringLiteral("bin")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("etc-xdg")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("usr-share")).toLocal8Bit());
}

} // namespace

void tst_desktoptools::findsTheDesktopsOwn_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("started"); // program's name and arguments; empty: none found
    // The column holds plain ints; the test casts them back to DesktopTool.
    const int calc = int(DesktopTool::Calculator);
    const int text = int(DesktopTool::TextEditor);
    // The expected "kate -b" shows that the option is kept as an argument while the placeholder %U
    // is dropped.
    const QString kate = QStringLiteral("usr-share/applications/org.kde.kate.desktop|[Desktop Entry]\n"
                                        "Name=Kate\nExec=kate -b %U\nTerminal=false\n");
    const QString vim = QStringLiteral("usr-share/applications/vim.desktop|[Desktop Entry]\nExec=vim %F\nTerminal=true\n");

    // The configured program wins over kcalc, which is what KDE gets in the next row.
    QTest::newRow("configured and there") << calc << "KDE" << QStringList{"mycalc", "kcalc"} << "mycalc"
                                          << QStringList{} << "mycalc";
    QTest::newRow("configured GNOME's, on KDE without it")
        << calc << "KDE" << QStringList{"kcalc", "galculator"} << "gnome-calculator" << QStringList{} << "kcalc";
    QTest::newRow("Xfce's before GNOME's") << calc << "XFCE" << QStringList{"gnome-calculator", "galculator"} << ""
                                           << QStringList{} << "galculator";
    // XDG_CURRENT_DESKTOP may hold several names separated by colons. Nothing is found for ubuntu,
    // so GNOME decides, and kcalc loses although it is installed.
    QTest::newRow("desktop list, second named") << calc << "ubuntu:GNOME" << QStringList{"kcalc", "gnome-calculator"}
                                                << "" << QStringList{} << "gnome-calculator";
    // The order of installation does not count: xcalc is listed first here, yet mate-calc is
    // taken.
    QTest::newRow("unknown desktop: the first usual one") << calc << "" << QStringList{"xcalc", "mate-calc"} << ""
                                                          << QStringList{} << "mate-calc";
    QTest::newRow("no calculator at all") << calc << "GNOME" << QStringList{"gedit"} << "" << QStringList{} << "";
    // The entry under default applications decides, not vim under added associations. It also
    // beats the installed gnome-text-editor, and the semicolon ending the entry does no harm.
    QTest::newRow("text files' default")
        << text << "GNOME" << QStringList{"kate", "gnome-text-editor"} << ""
        << QStringList{"config/mimeapps.list|[Added Associations]\ntext/plain=vim.desktop;\n"
                       "[Default Applications]\ntext/plain=org.kde.kate.desktop;\n",
                       kate}
        << "kate -b";
    // vim is installed and is the default, but its entry says Terminal=true, so the search goes on
    // to mousepad.
    QTest::newRow("a default in a terminal is passed over")
        << text << "XFCE" << QStringList{"vim", "mousepad"} << ""
        << QStringList{"config/mimeapps.list|[Default Applications]\ntext/plain=vim.desktop\n", vim} << "mousepad";
    // Both editors are installed and both have desktop entries, so only the order of the two lists
    // can decide: kde-mimeapps.list is asked before mimeapps.list.
    QTest::newRow("the desktop's own list before the general one")
        << text << "KDE" << QStringList{"kate", "gedit"} << ""
        << QStringList{"config/mimeapps.list|[Default Applications]\ntext/plain=org.gnome.gedit.desktop\n",
                       "config/kde-mimeapps.list|[Default Applications]\ntext/plain=org.kde.kate.desktop\n", kate,
                       "usr-share/applications/org.gnome.gedit.desktop|[Desktop Entry]\nExec=gedit\n"}
        << "kate -b";
    // Kate has a desktop entry but no program in bin, so being named as default is not enough. The
    // list lies in the data folder this time, not under config.
    QTest::newRow("default not installed: the next")
        << text << "" << QStringList{"pluma"} << ""
        << QStringList{"usr-share/applications/mimeapps.list|[Default Applications]\ntext/plain=org.kde.kate.desktop;\n",
                       kate}
        << "pluma";
    // A configured command that cannot be found is not handed back as it stands; the result is
    // empty.
    QTest::newRow("no text editor at all") << text << "KDE" << QStringList{} << "notepad.exe" << QStringList{} << "";
}

void tst_desktoptools::findsTheDesktopsOwn()
{
    QFETCH(int, tool);
    QFETCH(QString, desktop);
    QFETCH(QStringList, installed);
    QFETCH(QString, configured);
    QFETCH(QStringList, files);
    QFETCH(QString, started);
    QTemporaryDir root;
    makeDesktop(root, installed, files);
    qputenv("XDG_CURRENT_DESKTOP", desktop.toLocal8Bit());
    const std::optional<ToolCommand> found = FindTool(DesktopTool(tool), configured);
    // An empty expectation means that no tool may be found, as in the two "at all" rows.
    QCOMPARE(found.has_value(), !started.isEmpty());
    if (found) {
        // The program has to come back with its full path inside the temporary bin folder.
        QCOMPARE(QFileInfo(found->program).path(), root.filePath(QStringLiteral("bin")));
        // Joins the bare file name and the arguments with blanks: kate and -b become "kate -b".
        QCOMPARE((QStringList{QFileInfo(found->program).fileName()} + found->arguments).join(u' '), started);
    }
}

QTEST_GUILESS_MAIN(tst_desktoptools)
#include "tst_desktoptools.moc"

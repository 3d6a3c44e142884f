#include "DesktopIdentity.h"
#include "ShopFolder.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTest>

// The running program and its menu entry name each other: docks, task bars and Alt-Tab
// match a window to the entry by the desktop file's name or by StartupWMClass (X11's
// WM_CLASS class, which Qt takes from the application's name).
class tst_desktopentry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        NameShopProgram();
        ShowAsShopProgram();
    }
    void programNamesItsEntry();
    void everyWindowShowsTheIcon();
};

namespace {

QString entryValue(const QString& key)
{
    QFile entry(QStringLiteral(KESTROVA_PACKAGING_DIR "/") + QGuiApplication::desktopFileName()
                + QStringLiteral(".desktop"));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("(no entry %1)").arg(entry.fileName());
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

void tst_desktopentry::programNamesItsEntry()
{
    QCOMPARE(entryValue(QStringLiteral("Exec")), QStringLiteral("kestrova"));
    QCOMPARE(entryValue(QStringLiteral("StartupWMClass")), QCoreApplication::applicationName());
    QCOMPARE(entryValue(QStringLiteral("Icon")), QStringLiteral("kestrova"));
}

void tst_desktopentry::everyWindowShowsTheIcon()
{
    QDialog window; // any window of the program, with no icon of its own
    window.show();
    QTRY_VERIFY(!window.windowIcon().isNull()); // once the event loop has turned
    const QIcon icon = window.windowIcon();
    QVERIFY(!icon.isNull());
    for (int size : {16, 32, 48}) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        QCOMPARE(icon.pixmap(size).size(), QSize(size, size));
    }
}

QTEST_MAIN(tst_desktopentry)
#include "tst_desktopentry.moc"

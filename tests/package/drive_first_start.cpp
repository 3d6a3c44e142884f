// Loaded into the packaged program (LD_PRELOAD) to drive its first start the way the window
// tests drive a window: it fills the first-start window, presses 确定 and waits for the login
// window, then ends the program. It checks on the way that Qt's own texts speak Chinese.
// Prints one line starting with "drive:" and ends the program with 0 only when all went well.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

QWidget* visibleWindow(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

[[noreturn]] void fail(const QString& why)
{
    std::printf("drive: FAILED: %s\n", qPrintable(why));
    std::fflush(stdout);
    std::_Exit(3);
}

template <class T>
T* child(QWidget* window, const char* name)
{
    T* c = window->findChild<T*>(QLatin1String(name));
    if (!c)
        fail(QStringLiteral("%1 has no %2").arg(window->objectName(), QLatin1String(name)));
    return c;
}

void type(QWidget* window, const char* box, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(window, box);
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

bool filled = false;

void step()
{
    if (QWidget* first = visibleWindow("frmxinjian"); first && !filled) {
        filled = true;
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        if (cancel != QStringLiteral("取消"))
            fail(QStringLiteral("Qt's own texts are not Chinese (Cancel reads %1)").arg(cancel));
        type(first, "txtName", QStringLiteral("boss"));
        type(first, "txtPass", QStringLiteral("secret"));
        type(first, "txtRPass", QStringLiteral("secret"));
        QTest::mouseClick(child<QPushButton>(first, "cmdOK"), Qt::LeftButton);
        return;
    }
    if (QWidget* login = visibleWindow("frmlogin")) {
        if (!filled)
            fail(QStringLiteral("the login window came without a first start"));
        const QString name = child<QComboBox>(login, "cmbcaozuoyuan")->itemText(0);
        if (name != QStringLiteral("boss"))
            fail(QStringLiteral("the login lists %1, not the administrator made").arg(name));
        std::printf("drive: login window reached, administrator %s\n", qPrintable(name));
        std::fflush(stdout);
        QCoreApplication::exit(0); // the login left without signing in: the program ends with 0
    }
}

void start()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &step);
    timer->start(50);
    QTimer::singleShot(120000, [] { fail(QStringLiteral("neither window came within two minutes")); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)

// bench_startup_floor: the least a program can do to show the shop's login window. Qt Widgets
// and SQLCipher only: reads the key from the shop's settings file, opens the data file,
// lists the operators and shows a dialog with the login window's widgets, fonts and colours.
// Usage: bench_startup_floor SHOP_FOLDER   (bench_startup starts it beside the program)
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace {

// Results are not checked on the way: with a wrong key the select fails to prepare, st stays null,
// stepping it gives no row and the list comes back empty.
QStringList operatorNames(const QString& folder)
{
    const QDir dir(folder);
    const QSettings ini(dir.filePath(QStringLiteral("kestrova.ini")), QSettings::IniFormat);
    // Written as a blob literal: given 64 hex digits in this form, SQLCipher takes them as the key
    // itself and skips the slow derivation from a passphrase.
    const QByteArray key = "x'" + ini.value(QStringLiteral("databasePassword")).toString().toLatin1() + "'";
    sqlite3* db = nullptr;
    sqlite3_open_v2(dir.filePath(QStringLiteral("config.dll")).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                    nullptr);
    // The key has to be set before anything reads the file. Asking for cipher_version below
    // touches only the library, not the data.
    sqlite3_key(db, key.constData(), int(key.size()));
    // Told the form new files have (SQLCipher 3's, 4 KiB pages): no opening tried in vain.
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &version, nullptr);
    // Only the first character is looked at: a version text starting with 4 means a library whose
    // defaults differ from SQLCipher 3's, so the older form must be asked for.
    if (sqlite3_step(version) == SQLITE_ROW && sqlite3_column_text(version, 0)[0] >= '4')
        sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr);
    sqlite3_finalize(version);
    // Has to follow cipher_compatibility, which sets the page size as well, to version 3's default
    // of 1024 bytes.
    sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    QStringList names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select caozuoyuan from admin order by ID", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // Statements are finalized before the close, since sqlite3_close refuses with SQLITE_BUSY
    // while one is left.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

// The point size counts only together with families; without them the label keeps the
// application's font and points is ignored.
QLabel* label(QWidget* parent, const char* text, const QStringList& families = {}, double points = 0)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    if (!families.isEmpty()) {
        QFont font = l->font();
        // The wanted families come first and the label's own family last, so a machine with none
        // of them still has a font to fall back on.
        font.setFamilies(families + QStringList{font.family()});
        font.setPointSizeF(points);
        l->setFont(font);
    }
    return l;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Tested after QApplication has taken its own options, such as -platform, out of argc and
    // argv, so only the shop folder may remain.
    if (argc != 2)
        return 2;
    QDialog window;
    window.setWindowTitle(QStringLiteral("用户登陆"));
    auto* names = new QComboBox(&window);
    names->addItems(operatorNames(QString::fromLocal8Bit(argv[1])));
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk, shown in place of the style's usual password dot.
    password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    const QStringList song{QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN")};
    auto* grid = new QGridLayout(&window);
    grid->addWidget(label(&window, "用户登陆", {QStringLiteral("隶书"), QStringLiteral("AR PL UKai CN")}, 24), 0, 0, 1, 3,
                    Qt::AlignCenter);
    grid->addWidget(label(&window, "用  户:"), 1, 0);
    grid->addWidget(names, 1, 1, 1, 2);
    grid->addWidget(label(&window, "密  码:"), 2, 0);
    grid->addWidget(password, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(new QPushButton(QStringLiteral("登陆(&L)"), &window));
    buttons->addSpacing(16);
    buttons->addWidget(new QPushButton(QStringLiteral("退出(&Q)"), &window));
    grid->addLayout(buttons, 3, 0, 1, 3);
    QLabel* caption = label(&window, "作者主页:", song, 10.5);
    caption->setStyleSheet(QStringLiteral("color: blue;"));
    QLabel* link = label(&window, "https://shop.example/", song, 10.5);
    link->setStyleSheet(QStringLiteral("color: red; text-decoration: underline;"));
    grid->addWidget(caption, 4, 0);
    grid->addWidget(link, 4, 1, 1, 2);
    grid->setColumnMinimumWidth(1, 220);
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setVerticalSpacing(10);
    // Holds the dialog at the layout's size hint, so the user can't resize it and the margins,
    // spacing and column width above decide its size.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    names->setFocus();
    // Blocks until the dialog closes; its result becomes the exit code, 0 when the window is
    // simply closed.
    return window.exec();
}

/*
 * Holds the setup tool's options and the ways to combine them as two tables, and derives both the
 * command line parser's options and the help text from them. The forms refer to options by name,
 * and FormCommandLine looks those names up, so value names are written in one place. Texts are
 * kept in English and Chinese, and the caller passes the language to use. A new option needs an
 * entry in the first table, and a mention in each form that accepts it.
 */
#include "SetupOptions.h"

#include "Failure.h"

#include <QLocale>

// Built on the first call and kept until the program ends, so references into the list, such as
// those SetupOptionNamed gives out, stay valid.
const QList<SetupOption>& SetupOptions()
{
    // The fields are the name without dashes, the value's name, the English text, the Chinese text
    // and, where there is one, a default. A null value name marks a plain switch. Defaults are
    // also spelled out in both texts, so change them together.
    static const QList<SetupOption> options = {
        {"folder", "dir",
         "The shop's folder (default: the program's folder when it holds kestrova.ini, else the user's data "
         "folder, ~/.local/share/Kestrova).",
         "店铺的文件夹（默认：程序所在的文件夹里有 kestrova.ini 时用它，否则用用户的数据文件夹 "
         "~/.local/share/Kestrova）。"},
        {"admin", "name", "The first administrator's name (asked for when missing).",
         "第一位管理员的名称（没有给出时会询问）。"},
        {"password-stdin", nullptr,
         "Read the passwords from standard input, one a line (the role's first with --server), instead of asking "
         "on the terminal.",
         "从标准输入读取密码，每行一个（有 --server 时先读数据库角色的密码），不在终端上询问。"},
        {"demo", nullptr, "Also make a small demo shop: lists, a dozen goods, purchases, sales and the plain operator "
                          "xiaoli with the same password.",
         "同时加入演示数据：货品类别、十几种货品、进货和销售记录，以及密码相同的操作员 xiaoli。"},
        {"add-admin", "name",
         "Add one more administrator to the existing shop, for a shop whose administrators cannot sign in any more.",
         "给已有的店铺再添加一位管理员，用于管理员都无法登陆的时候。"},
        {"convert-format", nullptr,
         "On SQLCipher 4 only: convert config.dll once to SQLCipher 4's own format, which SQLCipher 3 can never "
         "open again; a backup in the old format, config-before-convert.baf, is kept beside it first.",
         "仅限 SQLCipher 4：把 config.dll 一次性转换为 SQLCipher 4 自己的格式（SQLCipher 3 再也不能打开它）；"
         "转换前先在旁边保存旧格式的备份 config-before-convert.baf。"},
        {"server", "server",
         "Keep the shop on this PostgreSQL server (host, host:port or the folder of its Unix socket): makes the "
         "tables in its empty database.",
         "把店铺的数据放在这台 PostgreSQL 服务器上（主机、主机:端口或其 Unix 套接字所在的文件夹）："
         "在它的空数据库中建立数据表。"},
        {"database", "name", "The server's database (default: kestrova).", "服务器上的数据库（默认：kestrova）。",
         "kestrova"},
        {"user", "role", "The server's role (default: kestrova); its password is asked for.",
         "服务器上的数据库角色（默认：kestrova）；其密码会被询问。", "kestrova"},
        {"sslmode", "mode",
         "libpq's sslmode (default: verify-full with --sslrootcert, else require; none on a local socket).",
         "libpq 的 sslmode（默认：有 --sslrootcert 时为 verify-full，否则为 require；本机套接字不加密）。"},
        {"sslrootcert", "file", "The root certificate that signed the server's.", "签发服务器证书的根证书。"},
        {"from", "file",
         "With --server: move the shop in this backup or config.dll onto the server, its operators with it (no "
         "--admin).",
         "与 --server 一起使用：把这个备份文件或 config.dll 中的店铺连同操作员搬到服务器上（不用 --admin）。"},
        {"from-settings", "file", "The settings file holding the key of --from's file (default: kestrova.ini beside it).",
         "保存 --from 所给文件的密钥的设置文件（默认：它旁边的 kestrova.ini）。"},
    };
    return options;
}

const QList<SetupForm>& SetupForms()
{
    // The last field lists option names in the order shown, with brackets around the optional
    // ones. Separate them by exactly one space: a second space yields an empty word, which the
    // lookup refuses with ProgrammingError, as it does a misspelt name.
    static const QList<SetupForm> forms = {
        {"Make a new shop: the data file, its key and the first administrator.",
         "建立新的店铺：数据文件、它的密钥和第一位管理员。", "[folder] [admin] [password-stdin] [demo]"},
        {"Make a new shop on a PostgreSQL server.", "在 PostgreSQL 服务器上建立新的店铺。",
         "server [database] [user] [sslmode] [sslrootcert] [folder] [admin] [password-stdin] [demo]"},
        {"Move an existing shop onto a PostgreSQL server.", "把已有的店铺搬到 PostgreSQL 服务器上。",
         "server [database] [user] [sslmode] [sslrootcert] from [from-settings] [folder] [password-stdin]"},
        {"Add an administrator to an existing shop.", "给已有的店铺添加一位管理员。",
         "[folder] add-admin [password-stdin]"},
        {"Convert the data file to SQLCipher 4's format.", "把数据文件转换为 SQLCipher 4 的格式。",
         "[folder] convert-format"},
    };
    return forms;
}

HelpLanguage SystemHelpLanguage()
{
    // Compares the language alone, so Chinese locales of any region get Chinese; other languages
    // fall back to English.
    return QLocale::system().language() == QLocale::Chinese ? HelpLanguage::Chinese : HelpLanguage::English;
}

const SetupOption& SetupOptionNamed(const char* name)
{
    // The match is exact, letter case included: "demo" is found, "Demo" throws. A miss means that
    // a table or a caller is wrong, not the user's input, hence ProgrammingError.
    for (const SetupOption& option : SetupOptions()) {
        if (qstrcmp(option.name, name) == 0)
            return option;
    }
    throw ProgrammingError(QStringLiteral("no setup option %1").arg(QString::fromLatin1(name)));
}

QCommandLineOption CommandLineOption(const SetupOption& option, HelpLanguage language)
{
    // The texts need UTF-8 for the Chinese; names and value names are plain ASCII, so Latin-1 is
    // enough for them.
    const QString text = QString::fromUtf8(language == HelpLanguage::Chinese ? option.chinese : option.english);
    QCommandLineOption made(QString::fromLatin1(option.name), text);
    // Qt takes an option without a value name for a switch and does not read a value after it, so
    // the name must be set just for options that have one.
    if (option.valueName)
        made.setValueName(QString::fromLatin1(option.valueName));
    // With a default, the parser's value() answers even when the option was not given; isSet()
    // still tells the two apart.
    if (option.defaultValue)
        made.setDefaultValue(QString::fromLatin1(option.defaultValue));
    return made;
}

// Turns a form's option list into what the user types: "[folder] add-admin [password-stdin]"
// becomes "[--folder dir] --add-admin name [--password-stdin]".
QString FormCommandLine(const SetupForm& form)
{
    QStringList words;
    for (QString word : QString::fromLatin1(form.options).split(u' ')) {
        const bool optional = word.startsWith(u'[');
        // Drops both brackets: "[demo]" has 6 characters, so 4 are taken from position 1. This
        // must come before the lookup, which knows bare names.
        if (optional)
            word = word.mid(1, word.size() - 2);
        const SetupOption& option = SetupOptionNamed(word.toLatin1().constData());
        QString shown = QStringLiteral("--") + word;
        if (option.valueName)
            shown += u' ' + QString::fromLatin1(option.valueName);
        // The brackets go back on last, so that they enclose the value's name as well as the
        // option.
        words << (optional ? u'[' + shown + u']' : shown);
    }
    return words.join(u' ');
}

QString SetupFormsText(HelpLanguage language)
{
    QString text;
    for (const SetupForm& form : SetupForms()) {
        // Two lines a form, the description and then the indented command, each ending in a line
        // break, the last one too.
        text += QString::fromUtf8(language == HelpLanguage::Chinese ? form.chinese : form.english) + u'\n';
        text += QStringLiteral("  kestrova-setup ") + FormCommandLine(form) + u'\n';
    }
    return text;
}

// Writes the setup tool's manual page from its template: the comment lines SETUP_SYNOPSIS and
// SETUP_OPTIONS become the forms and the options of the tool's own table, in English.
// Usage: kestrova-setup-manual TEMPLATE OUTPUT
#include "SetupOptions.h"

#include <QFile>
#include <QTextStream>

namespace {

// Backslashes go first, or those added for the hyphens would be escaped again. "--folder" becomes
// "\-\-folder", which the page shows with plain hyphens.
QString roff(QString text)
{
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    return text;
}

QString synopsis()
{
    QStringList lines;
    for (const SetupForm& form : SetupForms()) {
        // A break goes between forms, so none stands before the first.
        if (!lines.isEmpty())
            lines << QStringLiteral(".br");
        lines << QStringLiteral(".B kestrova-setup");
        for (QString word : QString::fromLatin1(form.options).split(u' ')) {
            const bool optional = word.startsWith(u'[');
            // Strips both brackets: "[folder]" has 8 characters, and the 6 from position 1 give
            // "folder".
            if (optional)
                word = word.mid(1, word.size() - 2);
            const SetupOption& option = SetupOptionNamed(word.toLatin1().constData());
            const QString name = roff(QStringLiteral("--") + word);
            const QString value = option.valueName ? QString::fromLatin1(option.valueName) : QString();
            if (!optional) {
                lines << QStringLiteral(".B ") + name;
                if (!value.isEmpty())
                    lines << QStringLiteral(".I ") + value;
            } else if (value.isEmpty()) {
                lines << QStringLiteral(".RB [ ") + name + QStringLiteral(" ]");
            } else {
                // The two macros alternate fonts, so brackets are roman, the name bold and the
                // value italic. For "[folder]" with value "dir" the lines are ".RB [ \-\-folder"
                // and ".IR dir ]".
                lines << QStringLiteral(".RB [ ") + name << QStringLiteral(".IR ") + value + QStringLiteral(" ]");
            }
        }
    }
    return lines.join(u'\n');
}

QString options()
{
    QStringList lines;
    for (const SetupOption& option : SetupOptions()) {
        lines << QStringLiteral(".TP");
        const QString name = roff(QStringLiteral("--") + QString::fromLatin1(option.name));
        // .BI joins its arguments without a space, so the blank between name and value sits inside
        // the quotes.
        lines << (option.valueName ? QStringLiteral(".BI %1 \" %2\"").arg(name, QString::fromLatin1(option.valueName))
                                   : QStringLiteral(".B ") + name);
        lines << roff(QString::fromUtf8(option.english));
    }
    return lines.join(u'\n');
}

} // namespace

int main(int argc, char* argv[])
{
    // Exit code 2 means a wrong call, 1 a file that cannot be opened or a failed write.
    if (argc != 3)
        return 2;
    QFile in(QString::fromLocal8Bit(argv[1]));
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text) || !out.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    QTextStream page(&out);
    while (!in.atEnd()) {
        // readLine keeps the newline; it is taken off so that the markers compare equal.
        const QString line = QString::fromUtf8(in.readLine()).chopped(1);
        // Unescaped, the marker reads .\" SETUP_SYNOPSIS, a roff comment. It must be the whole
        // line; with trailing blanks it would be copied through unchanged.
        if (line == u".\\\" SETUP_SYNOPSIS")
            page << synopsis() << '\n';
        else if (line == u".\\\" SETUP_OPTIONS")
            page << options() << '\n';
        else
            page << line << '\n';
    }
    return page.status() == QTextStream::Ok ? 0 : 1;
}

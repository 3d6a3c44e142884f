#pragma once

#include "TestShop.h"

#include <QDate>
#include <QFile>
#include <QStringDecoder>

// Sales and purchase rows put in directly, as the booking windows would have stored them.
inline qint64 AddSale(TestShop& shop, QDate day, const QString& no, const QVariant& profit,
                      const QString& name = QStringLiteral("T恤"))
{
    shop.db().exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, xRukujia, "
                                  "xXiaojia, xLirun) values (?, ?, ?, '男装', 2, '件', 10, 15.5, ?)"),
                   {day, no, name, profit});
    return shop.db().lastInsertId();
}

inline qint64 AddPurchase(TestShop& shop, QDate day, const QString& no, double quantity = 5)
{
    shop.db().exec(QStringLiteral("insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum, jBak) "
                                  "values (?, ?, '王', 20, ?, '')"),
                   {day, no, quantity});
    return shop.db().lastInsertId();
}

// The lines of an exported file, read back from GBK.
inline QStringList ExportedLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder gbk("GBK");
    QString text = gbk.decode(file.readAll());
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// The text of one value cell line, character references and escapes undone.
inline QString CellText(QString line)
{
    line = line.mid(5, line.size() - 10); // the "&nbsp" on either side
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u'&') {
            out += line[i];
            continue;
        }
        const qsizetype end = line.indexOf(u';', i);
        const QString entity = line.mid(i + 1, end - i - 1);
        if (entity == QStringLiteral("lt"))
            out += u'<';
        else if (entity == QStringLiteral("gt"))
            out += u'>';
        else if (entity == QStringLiteral("amp"))
            out += u'&';
        else if (entity.startsWith(u'#'))
            out += QString::fromUcs4(std::array<char32_t, 1>{char32_t(entity.mid(1).toUInt())}.data(), 1);
        i = end;
    }
    return out;
}

// Column c of every record of an exported table with n columns.
inline QStringList ExportedColumn(const QStringList& lines, int columns, int c)
{
    QStringList out;
    const int opening = 6 + 3 * columns + 1;
    for (int first = opening; first + 1 < lines.size(); first += 3 * columns + 2)
        out << CellText(lines.value(first + 2 + 3 * c));
    return out;
}

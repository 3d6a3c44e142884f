#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Spreadsheet files read back by readers that are not ours: openpyxl for Excel (the script
// beside this file), Python's csv module for CSV.

inline QByteArray RunPython(const QStringList& args)
{
    QProcess python;
    python.start(QStringLiteral(KESTROVA_PYTHON3), args);
    if (!python.waitForFinished(300000) || python.exitCode() != 0)
        qFatal("python %s failed: %s", qPrintable(args.join(u' ').left(200)), python.readAllStandardError().constData());
    return python.readAllStandardOutput();
}

// Per sheet: name, freeze, filter, widths, max_row and the first rows of cells
// ({t, dt, v, fmt, bold}); with sheet named, the other sheets by name only.
inline QJsonArray ReadXlsx(const QString& path, int firstRows = 100, const QString& sheet = {})
{
    QStringList args{QStringLiteral(KESTROVA_READ_XLSX), path, QString::number(firstRows)};
    if (!sheet.isEmpty())
        args << sheet;
    return QJsonDocument::fromJson(RunPython(args)).array();
}

// The first sheet's rows as texts (numbers in Python's form of a float), for lists.
inline QList<QStringList> XlsxTexts(const QString& path)
{
    QList<QStringList> out;
    for (const QJsonValue& row : ReadXlsx(path, 100000).at(0).toObject().value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toObject().value(QStringLiteral("v")).toVariant().toString();
        out << cells;
    }
    return out;
}

// The fields of each line of a CSV file as Python's csv module reads it.
inline QJsonArray ReadCsv(const QString& path)
{
    return QJsonDocument::fromJson(
               RunPython({QStringLiteral("-c"),
                          QStringLiteral("import csv, json, sys\n"
                                         "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                         "    json.dump(list(csv.reader(f)), sys.stdout, ensure_ascii=False)"),
                          path}))
        .array();
}

inline QList<QStringList> CsvTexts(const QString& path)
{
    QList<QStringList> out;
    for (const QJsonValue& row : ReadCsv(path)) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        out << cells;
    }
    return out;
}

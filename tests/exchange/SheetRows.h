#pragma once

#include "HtmlTable.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <vector>

// Rows made by hand, each value in the form the engine hands over, bytes and all (so also
// text that is no UTF-8, which no QString holds).
struct Cell {
    RowValue::Type type = RowValue::Type::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;

    static Cell text(const QByteArray& utf8) { return {RowValue::Type::Text, 0, 0, utf8}; }
    static Cell number(double v) { return {RowValue::Type::Real, 0, v, {}}; }
    static Cell whole(qint64 v) { return {RowValue::Type::Integer, v, 0, {}}; }
    static Cell day(QDate d) { return {RowValue::Type::Date, d.toJulianDay(), 0, {}}; }
    static Cell flag(bool v) { return {RowValue::Type::Boolean, v ? 1 : 0, 0, {}}; }
    static Cell null() { return {}; }
};

// A reader of names and rows that live as long as it does.
inline RowReader HandRows(QStringList names, std::vector<std::vector<Cell>> rows)
{
    return [names = std::move(names), rows = std::move(rows)](const NamesSink& sinkNames, const RecordSink& record) {
        sinkNames(names);
        std::vector<RowValue> values;
        for (const auto& row : rows) {
            values.clear();
            for (const Cell& c : row)
                values.push_back({c.type, c.integer, c.real, c.bytes});
            if (!record(values))
                return;
        }
    };
}

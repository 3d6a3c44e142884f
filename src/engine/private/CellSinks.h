#pragma once

// Inside the engine only: where a statement's cells go, each in its own type. Both engines'
// readers hand every cell to one of these.

#include "ResultSet.h"
#include "Rows.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

// The date a cell in the "YYYY-MM-DD" form both engines hand dates in stands for (invalid
// when its figures make no day); nothing when the cell has another form.
inline std::optional<QDate> IsoDateForm(const char* text, int bytes)
{
    if (bytes != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto digits = [text](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    return QDate(digits(0, 4), digits(5, 2), digits(8, 2));
}

// Values go straight into the result's typed columns.
struct ResultSink {
    ResultSet& result;
    void null() { result.appendNull(); }
    void integer(qint64 v) { result.appendInteger(v); }
    void real(double v) { result.appendReal(v); }
    void boolean(bool v) { result.appendBoolean(v); }
    void date(QDate v) { result.appendDate(v); }
    void text(const char* utf8, int bytes) { result.appendText(utf8, bytes); }
    void blob(const char* bytes, int size) { result.append(QByteArray(bytes, size)); }
};

// The same values as a query stores, for a reader that keeps no result: nothing copied,
// the engine's own bytes stand until its next row.
struct RowValueSink {
    RowValue* value = nullptr;
    void null() { *value = {}; }
    void integer(qint64 v) { *value = {RowValue::Type::Integer, v, 0, {}}; }
    void real(double v) { *value = {RowValue::Type::Real, 0, v, {}}; }
    void boolean(bool v) { *value = {RowValue::Type::Boolean, v ? 1 : 0, 0, {}}; }
    void date(QDate v) { *value = {RowValue::Type::Date, v.toJulianDay(), 0, {}}; }
    void text(const char* utf8, int bytes) { *value = {RowValue::Type::Text, 0, 0, QByteArrayView(utf8, bytes)}; }
    void blob(const char* bytes, int size) { *value = {RowValue::Type::Blob, 0, 0, QByteArrayView(bytes, size)}; }
};

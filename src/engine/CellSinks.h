#pragma once

// Inside the engine only: where a statement's cells go, each in its own type. Both engines'
// readers hand every cell to one of these.

#include "ResultSet.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

// Values go straight into the result's typed columns.
struct ResultSink {
    ResultSet& result;
    void null() { result.appendNull(); }
    void integer(qint64 v) { result.appendInteger(v); }
    void real(double v) { result.appendReal(v); }
    void boolean(bool v) { result.appendBoolean(v); }
    void date(QDate v) { result.appendDate(v); }
    void text(const char* utf8, int bytes) { result.appendText(utf8, bytes); }
    void blob(QByteArray v) { result.append(v); }
};

// The same values as a query stores, one at a time, for a reader that keeps no result.
struct VariantSink {
    QVariant value;
    void null() { value = QVariant(); }
    void integer(qint64 v) { value = QVariant(v); }
    void real(double v) { value = QVariant(v); }
    void boolean(bool v) { value = QVariant(v); }
    void date(QDate v) { value = QVariant(v); }
    void text(const char* utf8, int bytes) { value = QString::fromUtf8(utf8, bytes); }
    void blob(QByteArray v) { value = std::move(v); }
};

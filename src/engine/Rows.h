#pragma once

// What every driver hands over and the layers above read: the values bound to a statement,
// a row read one at a time, and a statement prepared but not yet read.

#include "ResultSet.h"

#include <QByteArrayView>
#include <QVariant>
#include <memory>
#include <span>

using Params = QVariantList;

// One value of a row read by forEachRow, as the engine hands it over: text and blobs are
// the engine's own bytes (text in UTF-8), valid until the next row.
struct RowValue {
    enum class Type : unsigned char { Null, Integer, Real, Boolean, Date, Text, Blob };
    Type type = Type::Null;
    qint64 integer = 0; // Integer, Boolean (0 or 1) and Date (its Julian day)
    double real = 0;
    QByteArrayView bytes; // Text and Blob

    // The value as query() gives it, for a reader that wants one.
    QVariant toVariant() const;
};
using RowValues = std::span<const RowValue>;

// Takes many rows for one table and writes them the engine's fastest way: on a server one
// COPY, in a data file one prepared insert stepped again for each row. Each row holds a
// value for every column named, in their order. Nothing is certain to be written before
// finish(); a writer dropped without it leaves the caller's transaction to undo its rows.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void add(std::span<const RowValue> row) = 0;
    virtual void finish() = 0;
};

// A statement prepared and bound, not yet read: what can fail before the first row has
// failed by now. A list about to be replaced is freed between the two, so the old and new
// results are never held together, yet a statement that cannot start leaves the old list.
class Query {
public:
    class Source {
    public:
        virtual ~Source() = default;
        virtual ResultSet read() = 0;
    };

    explicit Query(std::unique_ptr<Source> source);
    Query(Query&&) noexcept;
    Query& operator=(Query&&) noexcept;
    ~Query();

    // Steps through every row into a result; once only.
    ResultSet read() &&;
    // A query that is read at once where a result is wanted.
    operator ResultSet() && { return std::move(*this).read(); }

    // What the query runs, so that a list shown from it can be read again as it comes
    // (forEachRow), never held whole a second time.
    const QString& sql() const { return sql_; }
    const QVariantList& params() const { return params_; }

private:
    friend class Database;
    std::unique_ptr<Source> source_;
    QString sql_;
    QVariantList params_;
};

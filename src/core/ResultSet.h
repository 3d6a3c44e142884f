#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>

// A static copy of a statement's result: column names (the aliases), every row, nulls kept.
// Values are QString, double, qint64, QDate (date columns), bool (flag columns) or null.
class ResultSet {
public:
    ResultSet() = default;
    explicit ResultSet(QStringList names) : names_(std::move(names)) {}

    int fieldCount() const { return int(names_.size()); }
    int recordCount() const { return fieldCount() ? int(values_.size() / size_t(fieldCount())) : 0; }
    bool isEmpty() const { return values_.empty(); }
    const QStringList& fieldNames() const { return names_; }
    QString fieldName(int field) const { return names_.at(field); }

    // Field index by name without letter case, -1 when absent.
    int fieldIndex(const QString& name) const;

    const QVariant& value(int record, int field) const { return values_[size_t(record) * size_t(fieldCount()) + size_t(field)]; }
    // By name, without letter case; throws DbError when the name is not a field.
    const QVariant& value(int record, const QString& name) const;
    // Null becomes empty text; numbers take the NumberText form.
    QString text(int record, const QString& name) const;

    void append(QVariant value) { values_.push_back(std::move(value)); }
    void removeRecord(int record);
    // Puts the first record of row (same fields) in place of record.
    void replaceRecord(int record, const ResultSet& row);

private:
    QStringList names_;
    // Blocks rather than one array: a large result never needs a second copy while it grows.
    std::deque<QVariant> values_;
};

// The text a cell shows: null as empty, numbers as NumberText, dates in the short form.
QString displayText(const QVariant& value);

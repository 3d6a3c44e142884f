#pragma once

#include "DisplayText.h"
#include "private/ResultColumn.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// A static copy of a statement's result: column names (the aliases), every row, nulls kept.
// Values are QString, double, qint64, QDate (date columns), bool (flag columns) or null.
// Each field is stored in its own type (see ResultColumn), so a large result costs a few
// bytes a cell and is freed at once.
class ResultSet {
public:
    ResultSet() = default;
    explicit ResultSet(QStringList names);

    int fieldCount() const { return int(names_.size()); }
    // Complete records: a record being appended counts once its last field is in.
    int recordCount() const { return columns_.empty() ? 0 : columns_.back().size(); }
    bool isEmpty() const { return recordCount() == 0; }
    const QStringList& fieldNames() const { return names_; }
    QString fieldName(int field) const { return names_.at(field); }

    // Field index by name without letter case, -1 when absent.
    int fieldIndex(const QString& name) const;

    QVariant value(int record, int field) const { return columns_[size_t(field)].value(record); }
    // By name, without letter case; throws ProgrammingError when the name is not a field.
    QVariant value(int record, const QString& name) const;
    // Null becomes empty text; numbers take the NumberText form.
    QString text(int record, const QString& name) const;
    // What the cell shows: the same as displayText(value(record, field)), made directly.
    QString text(int record, int field) const { return columns_[size_t(field)].text(record); }
    bool isNumber(int record, int field) const { return columns_[size_t(field)].isNumber(record); }

    // Values go in record by record, each record field by field.
    void append(const QVariant& value) { nextColumn().append(value); }
    void appendNull() { nextColumn().appendNull(); }
    void appendInteger(qint64 value) { nextColumn().appendInteger(value); }
    void appendReal(double value) { nextColumn().appendReal(value); }
    void appendBoolean(bool value) { nextColumn().appendBoolean(value); }
    void appendDate(QDate value) { nextColumn().appendDate(value); }
    void appendText(const char* utf8, qsizetype bytes) { nextColumn().appendText(utf8, bytes); }

    void removeRecord(int record);
    // Puts the one record of oneRow, which has the same fields, in place of record; throws
    // ProgrammingError when oneRow holds another number of fields or of records.
    void replaceRecord(int record, const ResultSet& oneRow);

private:
    int knownField(const QString& name) const;
    ResultColumn& nextColumn()
    {
        ResultColumn& column = columns_[size_t(next_)];
        next_ = next_ + 1 == fieldCount() ? 0 : next_ + 1;
        return column;
    }

    QStringList names_;
    std::vector<ResultColumn> columns_;
    int next_ = 0; // the field the next appended value belongs to
};

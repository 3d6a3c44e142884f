/*
 * Turns engine values into QVariants and runs a prepared statement's single read.
 */
#include "Rows.h"

#include "Failure.h"

#include <QDate>

QVariant RowValue::toVariant() const
{
    switch (type) {
    case Type::Null:
        break;
    case Type::Integer:
        return QVariant(integer);
    case Type::Real:
        return QVariant(real);
    case Type::Boolean:
        return QVariant(integer != 0);
    case Type::Date:
        return QVariant(QDate::fromJulianDay(integer));
    case Type::Text:
        // Copies the bytes, as they last only until the next row.
        return QString::fromUtf8(bytes);
    case Type::Blob:
        return bytes.toByteArray();
    }
    return {};
}

Query::Query(std::unique_ptr<Source> source) : source_(std::move(source))
{
}

Query::Query(Query&&) noexcept = default;
Query& Query::operator=(Query&&) noexcept = default;
Query::~Query() = default;

ResultSet Query::read() &&
{
    if (!source_)
        throw ProgrammingError(QStringLiteral("query already read"));
    // Taken out first, so the query counts as read even when the source throws, and the source is
    // freed on the way out.
    const std::unique_ptr<Source> source = std::move(source_);
    return source->read();
}

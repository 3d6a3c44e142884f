/*
 * Streams records into an Excel workbook, holding the first ones back until the column widths can
 * be measured. begin() has to come first, because it sets the field count that record() relies on,
 * and end() comes once, last. Held records are copied cell by cell into held_; sizeAndStart() then
 * opens the first sheet and replays them through writeRow(), which later records reach directly.
 * Library error codes go through check(), which turns them into a FileError.
 */
#include "XlsxSheet.h"

#include "CellText.h"
#include "Failure.h"
#include "NumberFormat.h"

#include <QDate>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <xlsxwriter.h>

namespace {

// The records the widths are measured on, as the grid measures its own.
constexpr size_t sampledRecords = 50;
// Limits on a column's width, applied when a sheet starts: a measured 4 becomes 6 and a measured
// 200 becomes 60.
constexpr double narrowest = 6;
constexpr double widest = 60;
constexpr int filterButton = 3; // room for the header's filter arrow
constexpr qsizetype cellChars = 32767;
// Excel counts days from 1899-12-30 (so that its 1900 leap day lines up from March 1900 on).
constexpr qint64 excelDayZero = 2415019; // QDate(1899, 12, 30).toJulianDay()
constexpr qint64 firstExcelDay = 2415080; // 1900-03-01: earlier days are written as text

// Estimates the characters a value takes when shown. An integer counts its sign too, so -1234
// gives 5; Text and Blob leave the switch and are measured by DisplayWidth.
double widthOf(const RowValue& v)
{
    switch (v.type) {
    case RowValue::Type::Null:
        return 0;
    case RowValue::Type::Integer:
        return double(QByteArray::number(v.integer).size());
    case RowValue::Type::Real:
        return double(NumberText(v.real).size());
    case RowValue::Type::Boolean:
        return 5;
    case RowValue::Type::Date:
        return 10;
    case RowValue::Type::Text:
    case RowValue::Type::Blob:
        break;
    }
    return double(DisplayWidth(v.bytes));
}

} // namespace

XlsxSheetWriter::XlsxSheetWriter(const QString& path, const QString& folder)
    : path_(path), folder_(QDir::toNativeSeparators(folder).toLocal8Bit())
{
    lxw_workbook_options options{};
    // In this mode a row is flushed to a temporary file once a later row begins, so cells have to
    // be written in row order.
    options.constant_memory = LXW_TRUE;
    // folder_ is a member, so this pointer stays valid for as long as the workbook does.
    options.tmpdir = folder_.data();
    book_ = workbook_new_opt(QDir::toNativeSeparators(path).toLocal8Bit().constData(), &options);
    if (!book_)
        throw FileError(QStringLiteral("无法建立 Excel 文件 %1").arg(QDir::toNativeSeparators(path)));
    header_ = workbook_add_format(book_);
    format_set_bold(header_);
    day_ = workbook_add_format(book_);
    format_set_num_format(day_, "yyyy-mm-dd");
}

XlsxSheetWriter::~XlsxSheetWriter()
{
    if (book_)
        lxw_workbook_free(book_); // unfinished: nothing is written, its temporary files go
}

void XlsxSheetWriter::check(int error) const
{
    if (error != LXW_NO_ERROR)
        throw FileError(QString::fromUtf8(lxw_strerror(lxw_error(error))));
}

void XlsxSheetWriter::begin(const QStringList& names)
{
    QByteArray scratch;
    for (const QString& name : names) {
        const QByteArray utf8 = name.toUtf8();
        names_.push_back(CleanCellText(utf8, scratch).toByteArray());
        widths_.push_back(double(DisplayWidth(names_.back()) + filterButton));
    }
    heldRow_.resize(names_.size());
}

void XlsxSheetWriter::record(RowValues values)
{
    if (started_)
        return writeRow(values);
    for (size_t i = 0; i < values.size(); ++i) {
        const RowValue& v = values[i];
        // A header of display width 4 starts at 7 with the filter room; a nine-digit integer under
        // it raises the column to 10.
        widths_[i] = std::max(widths_[i], widthOf(v) + 1);
        // The bytes are copied, so a held record does not depend on the caller's buffer after this
        // call.
        held_.push_back({v.type, v.integer, v.real, v.bytes.toByteArray()});
    }
    // held_ is flat, with one entry per cell: four fields reach the limit at 200 entries, which is
    // 50 records.
    if (held_.size() >= sampledRecords * names_.size())
        sizeAndStart();
}

void XlsxSheetWriter::end()
{
    // A list shorter than the sample, even an empty one, has no sheet yet; this gives it one with
    // its header.
    if (!started_)
        sizeAndStart();
    endSheet();
    // book_ is emptied before the close, so the destructor cannot free the workbook a second time,
    // even if check() throws.
    lxw_workbook* book = std::exchange(book_, nullptr);
    check(workbook_close(book)); // frees the workbook whatever it gives
}

// The widths are known: the sheet starts, and the records held so far go into it.
void XlsxSheetWriter::sizeAndStart()
{
    started_ = true;
    startSheet();
    const size_t fields = names_.size();
    // Each step takes one whole record; with no fields the step would be zero, so the loop is not
    // entered.
    for (size_t at = 0; fields && at < held_.size(); at += fields) {
        for (size_t i = 0; i < fields; ++i) {
            const Held& h = held_[at + i];
            heldRow_[i] = {h.type, h.integer, h.real, h.bytes};
        }
        writeRow(heldRow_);
    }
    held_.clear();
    held_.shrink_to_fit();
}

void XlsxSheetWriter::startSheet()
{
    ++sheets_;
    sheet_ = workbook_add_worksheet(book_, nullptr);
    if (!sheet_)
        throw FileError(QStringLiteral("无法在 Excel 文件中加入第 %1 张工作表").arg(sheets_));
    for (size_t i = 0; i < names_.size(); ++i)
        check(worksheet_set_column(sheet_, lxw_col_t(i), lxw_col_t(i), std::clamp(widths_[i], narrowest, widest),
                                   nullptr));
    worksheet_freeze_panes(sheet_, 1, 0);
    for (size_t i = 0; i < names_.size(); ++i)
        check(worksheet_write_string(sheet_, 0, lxw_col_t(i), names_[i].constData(), header_));
    row_ = 1;
}

void XlsxSheetWriter::endSheet()
{
    // Without columns the last column index, size minus one, would wrap around.
    if (!names_.empty())
        check(worksheet_autofilter(sheet_, 0, 0, row_ - 1, lxw_col_t(names_.size() - 1)));
}

void XlsxSheetWriter::writeRow(RowValues values)
{
    // row_ counts from 0 and the header takes row 0, so a sheet holds LXW_ROW_MAX - 1 records
    // before the next one is started.
    if (row_ == LXW_ROW_MAX) {
        endSheet();
        startSheet();
    }
    for (size_t i = 0; i < values.size(); ++i)
        writeCell(lxw_col_t(i), values[i]);
    ++row_;
}

void XlsxSheetWriter::writeCell(unsigned short column, const RowValue& v)
{
    switch (v.type) {
    case RowValue::Type::Null:
        // The cell stays empty, and later values still land in their own columns.
        return;
    case RowValue::Type::Integer:
        return check(worksheet_write_number(sheet_, row_, column, double(v.integer), nullptr));
    case RowValue::Type::Real:
        // A numeric cell cannot hold infinity or NaN, so those go in as text.
        if (std::isfinite(v.real))
            return check(worksheet_write_number(sheet_, row_, column, v.real, nullptr));
        return writeText(column, NumberText(v.real).toUtf8());
    case RowValue::Type::Boolean:
        return check(worksheet_write_boolean(sheet_, row_, column, int(v.integer), nullptr));
    case RowValue::Type::Date:
        // 1900-03-01 becomes 2415080 - 2415019 = 61, shown as a date by the day_ format; the day
        // before it is written as the text 1900-02-28.
        if (v.integer >= firstExcelDay)
            return check(worksheet_write_number(sheet_, row_, column, double(v.integer - excelDayZero), day_));
        return writeText(column, QDate::fromJulianDay(v.integer).toString(Qt::ISODate).toUtf8());
    case RowValue::Type::Text:
    case RowValue::Type::Blob:
        break;
    }
    writeText(column, v.bytes);
}

// Written as text whatever it looks like, so a spreadsheet never takes it for a formula.
void XlsxSheetWriter::writeText(unsigned short column, QByteArrayView utf8)
{
    QByteArrayView text = CleanCellText(utf8, scratch_);
    // size() counts bytes, and a UTF-8 text never has more characters than bytes, so only longer
    // ones need the closer look. A long text that still fits is neither cut nor counted.
    if (text.size() > cellChars) {
        const qsizetype fits = Utf8Prefix(text, cellChars);
        if (fits < text.size()) {
            text = text.first(fits);
            ++cutTexts_;
        }
    }
    cell_.resize(text.size()); // the library wants it ended by NUL, which a QByteArray keeps
    std::memcpy(cell_.data(), text.data(), size_t(text.size()));
    check(worksheet_write_string(sheet_, row_, column, cell_.constData(), nullptr));
}

// The spreadsheet files, read back by readers that are not ours: openpyxl for Excel,
// Python's csv module for CSV.
#include "CsvSheet.h"
#include "DbError.h"
#include "SheetFiles.h"
#include "PythonReaders.h"
#include "SheetRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that can't be opened gives the same empty array as an empty file, so a comparison with
// expected content fails instead of passing by accident.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each character takes three bytes in UTF-8, so this is 40,000 characters in 120,000 bytes, well
// past the 32,767 characters an Excel cell can hold.
const QByteArray longText = QByteArray("货").repeated(40000);

// One case per row of the sheet: a name, then the value.
struct ValueCase {
    // Serves three ends: the sheet's first column, the tag of the test row, and the key that finds
    // the case again. It must therefore be unique and match the data functions letter for letter.
    // It also has to stay free of commas, quotes and a leading = or -, because csvFields looks for
    // it unquoted in the raw file.
    const char* name;
    Cell cell;
};

std::vector<ValueCase> valueCases()
{
    // The order fixes each case's row in both files. The literals with hex escapes are split
    // because b is itself a hex digit and would be drawn into the escape. The NUL text states its
    // length of 3, since otherwise it would end at the NUL.
    return {
        {"Chinese text", Cell::text("纯棉T恤")},
        {"formula-looking text", Cell::text("=1+1")},
        {"text with a minus first", Cell::text("-5")},
        {"number", Cell::number(12.5)},
        {"negative number", Cell::number(-3.25)},
        {"three tenths", Cell::number(0.1 * 3)},
        {"whole number", Cell::whole(7)},
        {"day", Cell::day(QDate(2026, 12, 26))},
        {"day before March 1900", Cell::day(QDate(1899, 1, 1))},
        {"null", Cell::null()},
        {"flag", Cell::flag(true)},
        {"bytes that are no UTF-8", Cell::text("a\xff" "b")},
        {"NUL", Cell::text(QByteArray("a\0b", 3))},
        {"control character", Cell::text("a\x01" "b")},
        {"tab and line end", Cell::text("a\tb\nc")},
        {"text longer than a cell", Cell::text(longText)},
    };
}

// Case i lands in row i + 1, below the header; the lookups in xlsxValues and csvFields rely on
// that.
RowReader caseRows()
{
    std::vector<std::vector<Cell>> rows;
    for (const ValueCase& c : valueCases())
        rows.push_back({Cell::text(c.name), c.cell});
    return HandRows({QStringLiteral("情况"), QStringLiteral("货品进价")}, rows);
}

} // namespace

// The case files are written and read back once, in initTestCase; xlsxValues, xlsxSheetLook and
// csvFields only look at the stored results. The tests for long lists, quoting and kept files
// write files of their own.
class tst_sheetfiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void xlsxValues_data();
    void xlsxValues();
    void xlsxSheetLook();
    void xlsxLongerThanASheet();
    void csvFields_data();
    void csvFields();
    void csvFileForm();
    void earlierFileKept_data();
    void earlierFileKept();
    void tabSeparated();

private:
    // Removed with its contents when the test object is destroyed, so the files last through every
    // test.
    QTemporaryDir dir_;
    // One object per sheet; its rows are arrays of cell objects carrying the value, data type,
    // number format and boldness.
    QJsonArray xlsx_;
    SheetOutcome xlsxOutcome_;
    QJsonArray csv_;
    // Kept beside the parsed rows because a CSV reader hides the quoting, the line ends and the
    // byte order mark.
    QByteArray csvBytes_;
};

// Qt Test runs this before the other tests and skips them all if a check in here fails.
void tst_sheetfiles::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString xlsx = dir_.filePath(QStringLiteral("cases.xlsx"));
    xlsxOutcome_ = WriteSheetFile(xlsx, SheetFormat::Xlsx, caseRows());
    xlsx_ = ReadXlsx(xlsx);
    const QString csv = dir_.filePath(QStringLiteral("cases.csv"));
    QVERIFY(WriteSheetFile(csv, SheetFormat::Csv, caseRows()).written);
    csv_ = ReadCsv(csv);
    csvBytes_ = fileBytes(csv);
}

void tst_sheetfiles::xlsxValues_data()
{
    QTest::addColumn<QString>("type");   // openpyxl's data type: s text, n number, d date, b flag
    QTest::addColumn<QVariant>("value"); // as openpyxl reads it
    QTest::addColumn<QString>("format");
    const auto add = [](const char* name, const char* type, const QVariant& value, const char* format = "General") {
        QTest::newRow(name) << QString::fromLatin1(type) << value << QString::fromLatin1(format);
    };
    add("Chinese text", "s", QStringLiteral("纯棉T恤"));
    add("formula-looking text", "s", QStringLiteral("=1+1")); // text, never a formula (f)
    add("text with a minus first", "s", QStringLiteral("-5"));
    add("number", "n", 12.5);
    add("negative number", "n", -3.25);
    add("three tenths", "n", 0.3); // as the grid shows it: the library writes 16 digits
    add("whole number", "n", 7.0);
    add("day", "d", QStringLiteral("2026-12-26"), "yyyy-mm-dd");
    // Excel's day numbers start in 1900 and count a 29 February 1900 that never was, so a day this
    // early is written as ISO text in the General format.
    add("day before March 1900", "s", QStringLiteral("1899-01-01"));
    // openpyxl reports an empty cell as type n with no value, which arrives here as a JSON null.
    add("null", "n", QVariant::fromValue(nullptr));
    add("flag", "b", true);
    add("bytes that are no UTF-8", "s", QStringLiteral("a\uFFFDb"));
    add("NUL", "s", QStringLiteral("a\uFFFDb"));
    // XML 1.0 can't hold U+0001, so the character is dropped, whereas a NUL becomes U+FFFD.
    add("control character", "s", QStringLiteral("ab"));
    add("tab and line end", "s", QStringLiteral("a\tb\nc"));
    add("text longer than a cell", "s", QString(32767, QChar(u'货')));
}

void tst_sheetfiles::xlsxValues()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    const QJsonArray rows = xlsx_.at(0).toObject().value(QStringLiteral("rows")).toArray();
    const auto cases = valueCases();
    // The position in valueCases gives the sheet row: "number" is at index 3, so its value is in
    // row 4, column 1, counted from 0 with the header as row 0.
    const auto at = std::find_if(cases.begin(), cases.end(),
                                 [](const ValueCase& c) { return QLatin1String(c.name) == QTest::currentDataTag(); });
    const QJsonObject cell = rows.at(1 + int(at - cases.begin())).toArray().at(1).toObject();
    QCOMPARE(cell.value(QStringLiteral("dt")).toString(), type);
    QCOMPARE(cell.value(QStringLiteral("v")).toVariant(), value);
    QCOMPARE(cell.value(QStringLiteral("fmt")).toString(), format);
}

void tst_sheetfiles::xlsxSheetLook()
{
    QCOMPARE(xlsx_.size(), 1);
    const QJsonObject sheet = xlsx_.at(0).toObject();
    const QJsonArray header = sheet.value(QStringLiteral("rows")).toArray().at(0).toArray();
    QCOMPARE(header.at(1).toObject().value(QStringLiteral("v")).toString(), QStringLiteral("货品进价"));
    QVERIFY(header.at(1).toObject().value(QStringLiteral("bold")).toBool());
    QCOMPARE(sheet.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2"));
    const int rows = int(valueCases().size()) + 1;
    // The filter spans the header and all records: 16 cases make 17 rows, hence A1:B17.
    QCOMPARE(sheet.value(QStringLiteral("filter")).toString(), QStringLiteral("A1:B%1").arg(rows));
    // The case names are a few characters wide; the column with the long text stops at a
    // readable width.
    const QJsonObject widths = sheet.value(QStringLiteral("widths")).toObject();
    QVERIFY2(widths.value(QStringLiteral("A")).toDouble() >= 20, "column A too narrow for its names");
    QVERIFY(widths.value(QStringLiteral("B")).toDouble() <= 61);
    QCOMPARE(xlsxOutcome_.records, qint64(rows - 1));
    // Only the over-long text counts as cut; replaced or dropped characters don't. Another case
    // beyond the cell limit would raise this number.
    QCOMPARE(xlsxOutcome_.cutTexts, qint64(1));
}

// Excel's sheet ends at row 1,048,576; the list goes on in a second sheet under the header.
void tst_sheetfiles::xlsxLongerThanASheet()
{
    // The header takes one row of the first sheet, leaving room for 1,048,575 records, so exactly
    // one record moves on to the second sheet.
    const qint64 records = 1048576; // one more than a sheet holds under its header
    // A reader hands over the column names once, then record after record, and stops as soon as
    // the sink returns false.
    const RowReader rows = [records](const NamesSink& names, const RecordSink& record) {
        names({QStringLiteral("ID")});
        // One value is reused for every record and changed by the loop, so the sink has to take
        // what it needs before it returns.
        RowValue v{RowValue::Type::Integer, 0, 0, {}};
        for (v.integer = 1; v.integer <= records; ++v.integer)
            if (!record(RowValues(&v, 1)))
                return;
    };
    const QString path = dir_.filePath(QStringLiteral("long.xlsx"));
    QCOMPARE(WriteSheetFile(path, SheetFormat::Xlsx, rows).records, records);
    const QJsonArray sheets = ReadXlsx(path, 5, QStringLiteral("Sheet2"));
    QCOMPARE(sheets.size(), 2);
    const QJsonArray second = sheets.at(1).toObject().value(QStringLiteral("rows")).toArray();
    QCOMPARE(second.size(), 2);
    QCOMPARE(second.at(0).toArray().at(0).toObject().value(QStringLiteral("v")).toString(), QStringLiteral("ID"));
    // The ID equals the record's number, so this shows that the very last record follows the
    // repeated header.
    QCOMPARE(second.at(1).toArray().at(0).toObject().value(QStringLiteral("v")).toDouble(), double(records));
}

void tst_sheetfiles::csvFields_data()
{
    QTest::addColumn<QString>("field"); // the field as it stands in the file
    QTest::addColumn<QString>("read");  // as the csv module reads it
    const auto add = [](const char* name, const QString& field, const QString& read) {
        QTest::newRow(name) << field << read;
    };
    add("Chinese text", QStringLiteral("纯棉T恤"), QStringLiteral("纯棉T恤"));
    // The apostrophe keeps a spreadsheet from taking the text as a formula. To the csv module it
    // is ordinary data, so it is still there after reading.
    add("formula-looking text", QStringLiteral("'=1+1"), QStringLiteral("'=1+1"));
    add("text with a minus first", QStringLiteral("'-5"), QStringLiteral("'-5"));
    add("number", QStringLiteral("12.5"), QStringLiteral("12.5"));
    add("negative number", QStringLiteral("-3.25"), QStringLiteral("-3.25")); // a number, no guard
    add("three tenths", QStringLiteral("0.3"), QStringLiteral("0.3"));
    add("whole number", QStringLiteral("7"), QStringLiteral("7"));
    add("day", QStringLiteral("2026-12-26"), QStringLiteral("2026-12-26"));
    add("null", QString(), QString());
    add("flag", QStringLiteral("TRUE"), QStringLiteral("TRUE"));
    add("bytes that are no UTF-8", QStringLiteral("a\uFFFDb"), QStringLiteral("a\uFFFDb"));
    add("NUL", QStringLiteral("a\uFFFDb"), QStringLiteral("a\uFFFDb"));
    // The line feed inside the quoted field stays a bare \n, while records end in \r\n.
    add("tab and line end", QStringLiteral("\"a\tb\nc\""), QStringLiteral("a\tb\nc"));
    add("text longer than a cell", QString::fromUtf8(longText), QString::fromUtf8(longText)); // CSV keeps it all
}

void tst_sheetfiles::csvFields()
{
    QFETCH(QString, field);
    QFETCH(QString, read);
    const QByteArray line = QByteArray(QTest::currentDataTag()) + ',' + field.toUtf8() + "\r\n";
    // The leading line end ties the match to the start of a record; without it "number" would also
    // be found within "negative number". The header line supplies it for the first case. The
    // message is cut to 200 bytes because the long text would flood the log.
    QVERIFY2(csvBytes_.contains("\r\n" + line), line.left(200).constData());
    const auto cases = valueCases();
    const auto at = std::find_if(cases.begin(), cases.end(),
                                 [](const ValueCase& c) { return QLatin1String(c.name) == QTest::currentDataTag(); });
    QCOMPARE(csv_.at(1 + int(at - cases.begin())).toArray().at(1).toString(), read);
}

void tst_sheetfiles::csvFileForm()
{
    QVERIFY(csvBytes_.startsWith("\xEF\xBB\xBF" "情况,货品进价\r\n"));
    // Records are counted, not lines: the quoted line feed in "tab and line end" must not start a
    // new one.
    QCOMPARE(csv_.size(), qsizetype(valueCases().size()) + 1);
    // RFC 4180: quotes doubled inside a quoted field; the separator inside one is no separator.
    const QString path = dir_.filePath(QStringLiteral("quotes.csv"));
    WriteSheetFile(path, SheetFormat::Csv,
                   HandRows({QStringLiteral("备注")}, {{Cell::text("say \"hi\", twice")}, {Cell::text("=A1,B1")}}));
    // The second record shows the order of steps: the apostrophe goes before the text first, then
    // the comma causes quotes around the whole, apostrophe included.
    QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBF备注\r\n\"say \"\"hi\"\", twice\"\r\n\"'=A1,B1\"\r\n"));
    QCOMPARE(ReadCsv(path).at(1).toArray().at(0).toString(), QStringLiteral("say \"hi\", twice"));
}

void tst_sheetfiles::earlierFileKept_data()
{
    QTest::addColumn<SheetFormat>("format");
    QTest::addColumn<bool>("fails"); // the engine fails half-way; else the operator cancels
    QTest::newRow("Excel, cancelled") << SheetFormat::Xlsx << false;
    QTest::newRow("Excel, engine failure") << SheetFormat::Xlsx << true;
    QTest::newRow("CSV, cancelled") << SheetFormat::Csv << false;
    QTest::newRow("CSV, engine failure") << SheetFormat::Csv << true;
}

void tst_sheetfiles::earlierFileKept()
{
    QFETCH(SheetFormat, format);
    QFETCH(bool, fails);
    // A folder of its own, so that the listing at the end can be compared exactly.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.out"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();
    const RowReader rows = [fails](const NamesSink& names, const RecordSink& record) {
        names({QStringLiteral("ID")});
        const RowValue v{RowValue::Type::Integer, 1, 0, {}};
        for (int i = 0; i < 1000; ++i) {
            // By now 600 records have been handed over, so the failure hits a write already under
            // way.
            if (fails && i == 600)
                throw DbError(QStringLiteral("disk I/O error"));
            if (!record(RowValues(&v, 1)))
                return;
        }
    };
    // The progress callback cancels by returning false, here once 500 or more of the 1000 records
    // are reported.
    const auto cancelAt500 = [](qint64 records) { return records < 500; };
    if (fails)
        QVERIFY_THROWS_EXCEPTION(DbError, WriteSheetFile(path, format, rows));
    else
        QVERIFY(!WriteSheetFile(path, format, rows, cancelAt500).written);
    QCOMPARE(fileBytes(path), QByteArray("earlier"));
    // Neither way of stopping may leave a partly written file beside the earlier one.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.out")});
}

void tst_sheetfiles::tabSeparated()
{
    // The bool marks a number: -2.5 goes out bare, while the text =SUM(A1) gets the apostrophe. A
    // tab inside a text forces quotes, and each row, the last included, ends in \n.
    const QString text = TabSeparated({{{QStringLiteral("7"), true}, {QStringLiteral("a\tb"), false}},
                                       {{QStringLiteral("-2.5"), true}, {QStringLiteral("=SUM(A1)"), false}}});
    QCOMPARE(text, QStringLiteral("7\t\"a\tb\"\n-2.5\t'=SUM(A1)\n"));
}

// No window is needed here, so the tests run on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(tst_sheetfiles)
#include "tst_sheetfiles.moc"

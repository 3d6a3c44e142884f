/*
 * Checks the HTML export of a query result line by line, and the number text and sales totals
 * beside it. result() builds a ResultSet from literals, written() sends it through HtmlTableWriter
 * into memory, and lines() cuts the bytes into decoded lines that the tests pick by index. A
 * second group calls WriteHtmlFile in temporary folders and looks at what is left there after a
 * success, an empty result, a cancel or an error. The default locale is shared by the whole run,
 * so a test that changes it has to put it back.
 */
#include "DbError.h"
#include "HtmlTable.h"
#include "NumberFormat.h"
#include "SalesRecords.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

const QStringList SalesNames = {"ID", "时间", "货品编号", "货品名称", "货品类别", "销售数量", "货品单位", "货品进价", "实际销价", "所得利润"};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY returns only from this helper: the failure is recorded, but the calling test goes
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file's lines as GBK text; every line must end in CR LF.
QStringList lines(const QByteArray& bytes)
{
    QStringList out;
    QStringDecoder gbk("GBK");
    // Splitting on LF before decoding works because no GBK character contains that byte. It gives
    // one part more than there are line ends, so two complete lines make three parts. The loop
    // leaves out the last one, which must be empty.
    const QList<QByteArray> parts = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (!parts[i].endsWith('\r'))
            return {QStringLiteral("line %1 does not end in CR LF").arg(i + 1)};
        out << gbk.decode(parts[i].chopped(1));
    }
    if (!parts.last().isEmpty())
        out << QStringLiteral("text after the last CR LF");
    return out;
}

ResultSet result(const QStringList& names, const QList<QVariantList>& records)
{
    // Values go in one after another with no mark between records, so each inner list needs as
    // many values as there are names, or later values slide into the wrong column.
    ResultSet rs(names);
    for (const QVariantList& record : records)
        for (const QVariant& v : record)
            rs.append(v);
    return rs;
}

// The bytes written for rs, through the writer alone.
QByteArray written(const ResultSet& rs)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    HtmlTableWriter writer(buffer);
    ResultRows(rs)([&](const QStringList& n) { writer.begin(n); },
                   [&](RowValues v) {
                       writer.record(v);
                       return true;
                   });
    writer.end();
    return buffer.data();
}

// The value line of a one-column, one-record table.
QString cellLine(const QVariant& value)
{
    // Index 12 follows from the layout: 0 to 5 are the opening, 6 to 8 the name's cell, 9 closes
    // the heading row, 10 and 11 open the record and its cell. value() gives an empty string when
    // the list is shorter, so a broken table fails the comparison instead of reading out of
    // bounds.
    return lines(written(result({"v"}, {{value}}))).value(12);
}

// A device that refuses every write, as a full disk does.
class FullDevice : public QIODevice {
public:
    FullDevice()
    {
        // The device has to be open, or QIODevice::write() would refuse before it reaches
        // writeData(). The message is set afterwards, since open() clears the error string.
        open(QIODevice::WriteOnly);
        setErrorString(QStringLiteral("No space left on device"));
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
};

QStringList folderEntries(const QString& folder)
{
    // Hidden entries count too, so a temporary file with a dot name shows up if it is left behind.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class tst_htmltable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void tableLines();
    void valueCells_data();
    void valueCells();
    void namesEscaped();
    void gbkWithoutMark();
    void numbersAsNumberText();
    void decimalPoint_data();
    void decimalPoint();

    void writesFile();
    void nothingLeftBehind_data();
    void nothingLeftBehind();
    void failingWrites();
    void unwritableFolder();

    void shownNumber_data();
    void shownNumber();
    void totals();
};

void tst_htmltable::tableLines()
{
    const QVariantList record = {qint64(7), QDate(2026, 1, 5), "A001", "T恤", "男装", 2.0, "件", 10.0, 15.5, 11.0};
    const QStringList got = lines(written(result(SalesNames, {record, record})));
    // 6 opening lines, 3 for each of 10 names, 1 to end the heading row, 32 for each of 2 records
    // and 1 closing line.
    QCOMPARE(got.size(), 102);
    const QStringList opening = {
        "<HTML><HEAD><TITLE>将数据转成HTML格式</TITLE></HEAD>",
        "<BODY BGCOLOR=\"FFFFFF\">",
        "<TABLE BGCOLOR=\"00AAFF\" WIDTH=\"100%\">",
        "<TR><TD>",
        "<FONT FACE=ARIAL SIZE+=3><B>导出数据</B></FONT></TD></TR>",
        "<TR>",
    };
    QCOMPARE(got.mid(0, 6), opening);
    for (int c = 0; c < SalesNames.size(); ++c)
        QCOMPARE(got.mid(6 + 3 * c, 3),
                 QStringList({"<TD BGCOLOR=CCCCC>", "<B> &nbsp" + SalesNames[c] + "&nbsp</B>", "</TD>"}));
    QCOMPARE(got[36], QStringLiteral("</TR>"));
    // Numbers carry a blank where a minus sign would stand and another after the last digit; text
    // and dates have neither.
    const QStringList cells = {" 7 ", "2026/1/5", "A001", "T恤", "男装", " 2 ", "件", " 10 ", " 15.5 ", " 11 "};
    for (int r = 0; r < 2; ++r) {
        // A record takes 32 lines: the row's start, 3 for each of 10 cells, and its end. The first
        // begins at 37, the second at 69.
        const int first = 37 + 32 * r;
        QCOMPARE(got[first], QStringLiteral("<TR>"));
        for (int c = 0; c < cells.size(); ++c)
            QCOMPARE(got.mid(first + 1 + 3 * c, 3),
                     QStringList({"<TD BGCOLOR=CCCCC>", "&nbsp" + cells[c] + "&nbsp", "</TD>"}));
        QCOMPARE(got[first + 31], QStringLiteral("</TR>"));
    }
    QCOMPARE(got.last(), QStringLiteral("</TABLE></BODY></HTML>"));
}

void tst_htmltable::valueCells_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("text") << QVariant("货品") << "&nbsp货品&nbsp";
    QTest::newRow("empty text") << QVariant("") << "&nbsp&nbsp";
    QTest::newRow("number") << QVariant(12.5) << "&nbsp 12.5 &nbsp";
    QTest::newRow("negative") << QVariant(-3.25) << "&nbsp-3.25 &nbsp";
    QTest::newRow("zero") << QVariant(0.0) << "&nbsp 0 &nbsp";
    QTest::newRow("sum shown rounded") << QVariant(0.1 + 0.2) << "&nbsp 0.3 &nbsp";
    // 1E+15 has sixteen digits before the point, one more than is shown, so it takes the exponent
    // form.
    QTest::newRow("exponent") << QVariant(1e15) << "&nbsp 1E+15 &nbsp";
    QTest::newRow("small exponent") << QVariant(-1e-5) << "&nbsp-1E-05 &nbsp";
    QTest::newRow("record number") << QVariant(qint64(7)) << "&nbsp 7 &nbsp";
    QTest::newRow("null") << QVariant() << "&nbspNull&nbsp";
    QTest::newRow("date") << QVariant(QDate(2026, 12, 31)) << "&nbsp2026/12/31&nbsp";
    QTest::newRow("yes") << QVariant(true) << "&nbspTrue&nbsp";
    QTest::newRow("no") << QVariant(false) << "&nbspFalse&nbsp";
    QTest::newRow("markup") << QVariant("<script>") << "&nbsp&lt;script&gt;&nbsp";
    QTest::newRow("ampersand") << QVariant("a&b") << "&nbspa&amp;b&nbsp";
    QTest::newRow("apostrophe") << QVariant("it's \"x\"") << "&nbspit's \"x\"&nbsp";
    // The emoji is two UTF-16 units but one code point, 0x1F600, so it gives the single reference
    // 128512 and not one for each half.
    QTest::newRow("emoji") << QVariant("衣😀") << "&nbsp衣&#128512;&nbsp";
    QTest::newRow("outside GBK") << QVariant("ሴ\u00a0") << "&nbsp&#4660;&#160;&nbsp";
    // "&nbsp;" would swallow the semicolon into the blank before it.
    QTest::newRow("leading semicolon") << QVariant(";x") << "&nbsp&#59;x&nbsp";
    QTest::newRow("semicolon alone") << QVariant(";") << "&nbsp&#59;&nbsp";
    QTest::newRow("semicolon inside") << QVariant("a;b;") << "&nbspa;b;&nbsp";
    // Raw, an HTML reader gives a carriage return back as a line feed.
    QTest::newRow("carriage return inside") << QVariant("a\rb") << "&nbspa&#13;b&nbsp";
    QTest::newRow("line feed inside") << QVariant("a\nb") << "&nbspa&#10;b&nbsp";
    QTest::newRow("line break at both ends") << QVariant("\r\nx\n") << "&nbsp&#13;&#10;x&#10;&nbsp";
    QTest::newRow("NUL shown as the replacement character") << QVariant(QString(u'a') + QChar(0) + u'b')
                                                            << "&nbspa&#65533;b&nbsp";
    // GBK has no C1 controls, and a reader takes their bytes or references for other characters.
    QTest::newRow("C1 controls left out") << QVariant(QStringLiteral("a\u0080\u0085\u009fb")) << "&nbspab&nbsp";
    // Once the control is dropped, the semicolon follows the blank directly and still needs its
    // reference.
    QTest::newRow("C1 control before a semicolon") << QVariant(QStringLiteral("\u0085;x")) << "&nbsp&#59;x&nbsp";
    // The neighbours of the C1 range are kept: U+007F as it is, U+00A0 as a reference because GBK
    // lacks it.
    QTest::newRow("next to C1") << QVariant(QStringLiteral("\u007f\u00a0")) << "&nbsp\u007f&#160;&nbsp";
}

void tst_htmltable::valueCells()
{
    QFETCH(QVariant, value);
    QFETCH(QString, line);
    QCOMPARE(cellLine(value), line);
}

void tst_htmltable::namesEscaped()
{
    const QStringList got = lines(written(result({"a<b&c>", "名😀", ";名"}, {{1.0, 2.0, 3.0}})));
    QCOMPARE(got[7], QStringLiteral("<B> &nbspa&lt;b&amp;c&gt;&nbsp</B>"));
    QCOMPARE(got[10], QStringLiteral("<B> &nbsp名&#128512;&nbsp</B>"));
    QCOMPARE(got[13], QStringLiteral("<B> &nbsp&#59;名&nbsp</B>"));
}

void tst_htmltable::gbkWithoutMark()
{
    const QByteArray bytes = written(result({"v"}, {{"货"}}));
    QVERIFY(bytes.startsWith("<HTML><HEAD><TITLE>"));
    // BB F5 is 货 in GBK; in UTF-8 it would take three bytes.
    QVERIFY(bytes.contains("&nbsp\xbb\xf5&nbsp"));
    QVERIFY(!bytes.contains("charset"));
}

// The fast path for plain numbers must write what NumberText writes, digit for digit.
void tst_htmltable::numbersAsNumberText()
{
    QList<QVariantList> records;
    // Values picked by hand: some near the change to exponent form, 999999999999999.5 as a tie at
    // the fifteenth digit, and the smallest and largest positive doubles.
    QList<double> values = {1e-4, 9.99999999999999e14, 999999999999999.5, 123456789012345.0, 0.30000000000000004,
                            1.0 / 3, 2.0 / 3, 100, 1e14, 0.00012345678901234567, 5e-324, 1.7976931348623157e308};
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 2000; ++i) {
        const double mantissa = random->generateDouble() * 2 - 1;
        // bounded() leaves out its upper limit, so the powers run from -7 to 17 and the values
        // fall on both sides of the change to exponent form.
        values << mantissa * std::pow(10.0, random->bounded(-7, 18));
        values << std::round(mantissa * 1e6) / 100; // prices with two decimals
    }
    for (double v : values)
        records << QVariantList{v};
    const QStringList got = lines(written(result({"v"}, records)));
    for (int i = 0; i < values.size(); ++i) {
        const QString text = NumberText(values[i]);
        const QString expected = "&nbsp" + (text.startsWith('-') ? text : " " + text) + " &nbsp";
        // A one-column record takes five lines, so the values stand at 12, 17, 22 and so on.
        QCOMPARE(got.value(12 + 5 * i), expected);
    }
}

// The system's decimal separator, one byte or a character GBK lacks, in the fast path and
// in NumberText's.
void tst_htmltable::decimalPoint_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("line");
    const auto cells = [](const QString& point) {
        return "&nbsp 12" + point + "5 &nbsp&nbsp-0" + point + "0025 &nbsp&nbsp 0" + point + QString(15, u'3') + " &nbsp";
    };
    QTest::newRow("comma") << QLocale(QLocale::German, QLocale::Germany) << cells(QStringLiteral(","));
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // The reference is built from the locale's own separator, for example 1643 where that is
    // U+066B. The digits stay Western.
    QTest::newRow("outside GBK") << arabic << cells(QStringLiteral("&#%1;").arg(arabic.decimalPoint()[0].unicode()));
}

void tst_htmltable::decimalPoint()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, line);
    QLocale::setDefault(locale);
    // A failed QCOMPARE returns early, so a guard puts the locale back for the tests that follow.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); });
    const QStringList got = lines(written(result({"a", "b", "c"}, {{12.5, -0.0025, 1.0 / 3}})));
    // With three columns the heading row ends at 15, which puts the values at 18, 21 and 24.
    QCOMPARE(got[18] + got[21] + got[24], line);
}

void tst_htmltable::writesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Export.html");
    // The earlier file is longer than the new table, so old bytes left at its end would break the
    // comparison below.
    writeFile(path, QByteArray(5000, 'x'));
    const ResultSet rs = result({"v"}, {{"a"}, {"b"}});
    QCOMPARE(WriteHtmlFile(path, ResultRows(rs)), HtmlOutcome::Written);
    QCOMPARE(readAll(path), written(rs));
    QCOMPARE(folderEntries(dir.path()), QStringList{"Export.html"});
}

// An empty result, a cancel or a failing read leaves an earlier file as it was, and
// creates none where there was none.
void tst_htmltable::nothingLeftBehind_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<int>("outcome");
    QTest::newRow("empty result") << 0 << 0 << false << int(HtmlOutcome::NoRecords);
    QTest::newRow("cancelled") << 5 << 2 << false << int(HtmlOutcome::Cancelled);
    // -1 stands for no outcome: the call has to end in DbError, and if it returned instead, the
    // comparison with -1 would report it.
    QTest::newRow("read fails") << 5 << 0 << true << -1;
}

void tst_htmltable::nothingLeftBehind()
{
    QFETCH(int, records);
    QFETCH(int, stopAt);
    QFETCH(bool, readFails);
    QFETCH(int, outcome);
    ResultSet rs({"v"});
    for (int i = 0; i < records; ++i)
        rs.append(double(i));
    RowReader rows = ResultRows(rs);
    if (readFails)
        rows = [&rs](const NamesSink& names, const RecordSink& record) {
            names(rs.fieldNames());
            const RowValue one{RowValue::Type::Real, 0, 1.0, {}};
            // One record gets through before the error, so the read fails with the table already
            // begun.
            record(RowValues(&one, 1));
            throw DbError("disk I/O error");
        };
    // 0 never stops. With 2, a count of 1 goes on and a count of 2 ends the export before the five
    // records are through.
    const auto keepGoing = [stopAt](qint64 count) { return stopAt == 0 || count < stopAt; };

    for (const bool existing : {true, false}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Export.html");
        if (existing)
            writeFile(path, "earlier export");
        try {
            QCOMPARE(int(WriteHtmlFile(path, rows, keepGoing)), outcome);
        } catch (const DbError& e) {
            QVERIFY(readFails);
            QCOMPARE(e.text(), QStringLiteral("disk I/O error"));
        }
        QCOMPARE(folderEntries(dir.path()), existing ? QStringList{"Export.html"} : QStringList{});
        if (existing)
            QCOMPARE(readAll(path), QByteArray("earlier export"));
    }
}

void tst_htmltable::failingWrites()
{
    FullDevice full;
    HtmlTableWriter writer(full);
    try {
        // Either call may report the refusal; reaching QFAIL means that neither did.
        writer.begin({"v"});
        writer.end();
        QFAIL("a refused write went unnoticed");
    } catch (const FileError& e) {
        QCOMPARE(e.text(), QStringLiteral("No space left on device"));
    }

    QTemporaryDir dir;
    const QString missing = dir.filePath("no such folder/Export.html");
    const ResultSet rs = result({"v"}, {{"a"}});
    try {
        WriteHtmlFile(missing, ResultRows(rs));
        QFAIL("a file in a missing folder was reported written");
    } catch (const FileError& e) {
        QVERIFY2(e.text().contains(QDir::toNativeSeparators(missing)), qPrintable(e.text()));
        // Native separators replace slashes one for one, so the path keeps its length and anything
        // beyond it is added text.
        QVERIFY2(e.text().size() > missing.size() + 2, qPrintable(e.text())); // the system's reason follows
    }
    QCOMPARE(folderEntries(dir.path()), QStringList{});
}

void tst_htmltable::unwritableFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Export.html");
    writeFile(path, "earlier export");
    // Export.html itself stays writable; only creating, renaming or removing entries in the folder
    // is barred. The export has to fail even so.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Declared after dir, so it runs before dir's destructor, which needs the write permission to
    // delete what is inside.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); });
    QFile probe(dir.filePath("probe"));
    // A user such as root is not held back by the permission, and then the test can show nothing.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QSKIP("this user writes into folders without write permission");
    }
    const ResultSet rs = result({"v"}, {{"a"}});
    QVERIFY_THROWS_EXCEPTION(FileError, WriteHtmlFile(path, ResultRows(rs)));
    QCOMPARE(readAll(path), QByteArray("earlier export"));
}

void tst_htmltable::shownNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("exact") << 10.5 << "10.5";
    QTest::newRow("sum") << 0.1 + 0.2 << "0.3";
    QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("negative") << -2.0 / 3 << "-0.666666666666667";
    // The fifteen digits count from the first nonzero one, on both sides of the point: nine before
    // it leave six decimals here.
    QTest::newRow("large") << 123456789.123456789 << "123456789.123457";
    QTest::newRow("exponent") << 1e20 / 3 << "3.33333333333333E+19";
}

// The value a cell shows, read back, is the number the cell's text stands for.
void tst_htmltable::shownNumber()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QCOMPARE(NumberText(value), shown);
    // QCOMPARE on doubles allows a small relative difference and would take 0.30000000000000004
    // for 0.3. Seventeen digits tell any two different doubles apart, so the texts compare the
    // exact values.
    QCOMPARE(QByteArray::number(ShownNumber(value), 'g', 17), QByteArray::number(QLocale::c().toDouble(shown), 'g', 17));
}

void tst_htmltable::totals()
{
    // Ten nulls each, with the profit at index 9. c keeps its null there: it counts as a record
    // but adds nothing to 10.5 + 20.25.
    QVariantList a(10), b(10), c(10);
    a[9] = 10.5;
    b[9] = 20.25;
    const SalesTotals t = TotalsOf(result(SalesNames, {a, b, c}));
    QCOMPARE(t.records, 3);
    QCOMPARE(NumberText(t.profit), QStringLiteral("30.75"));
    QVariantList d(10), e(10);
    d[9] = 0.1;
    e[9] = 0.2;
    QCOMPARE(NumberText(TotalsOf(result(SalesNames, {d, e})).profit), QStringLiteral("0.3"));
    QCOMPARE(TotalsOf(result(SalesNames, {})).records, 0);
}

QTEST_GUILESS_MAIN(tst_htmltable)
#include "tst_htmltable.moc"

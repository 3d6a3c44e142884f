// Goods from a spreadsheet: the readers (also of files others wrote, and hostile ones), the
// checks of every row, the one-transaction booking, and the import window.
#include "GoodsImport.h"
#include "MinimumStock.h"
#include "RetailPrice.h"
#include "SheetFiles.h"
#include "SheetReaders.h"
#include "SheetRows.h"
#include "WindowDriver.h"
#include "frmdaoru.h"

#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// The order fixes the field numbers the tests pass to with(): 2 is the category, 4 the unit, 6 the
// quantity, 9 the retail price and 10 the minimum stock.
const QStringList titles = {"货品编号", "货品名称", "货品类别", "货品规格", "货品单位",
                            "货品品牌", "货品数量", "入库价格", "备注",     "零售价", "最低库存"};

// Stops the whole run on a short write, since a test judged on a damaged input would prove
// nothing.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The first argument names the kind of workbook the script makes and the second the path to write.
void makeXlsx(const QStringList& args)
{
    QProcess python;
    python.start(QStringLiteral(KESTROVA_PYTHON3), QStringList{QStringLiteral(KESTROVA_MAKE_XLSX)} + args);
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        qFatal("make_xlsx.py failed: %s", python.readAllStandardError().constData());
}

// Puts the titles in front as row 1, so the first goods row is row 2 in the messages the tests
// expect.
SheetTable table(const QList<QStringList>& rows)
{
    return {QList<QStringList>{titles} + rows, {}};
}

// A row that passes the checks when its category, unit and brand are listed or may be added: 3
// pieces at 12.5. The last three fields, remark, retail price and minimum stock, may stay empty.
QStringList goods(const QString& no, const QString& category = QStringLiteral("上衣"))
{
    return {no, QStringLiteral("纯棉T恤"), category, QStringLiteral("XL"), QStringLiteral("件"),
            QStringLiteral("海澜"), QStringLiteral("3"), QStringLiteral("12.5"), QString(), QString(), QString()};
}

// Takes the row by value, so the caller's row is unchanged and calls can be nested to alter
// several fields. The field must lie within the row.
QStringList with(QStringList row, int field, const QString& value)
{
    row[field] = value;
    return row;
}

// The rows of errors as "row|column|text".
QStringList errorLines(const ImportPlan& plan)
{
    QStringList lines;
    for (const ImportError& e : plan.errors)
        lines << QStringLiteral("%1|%2|%3").arg(e.row).arg(e.column, e.text);
    // An empty category in the first goods row gives "2|货品类别|货品类别不能为空!". Column and text go into
    // one arg() call, so a percent sign in either is not taken for a place marker.
    return lines;
}

using FileMaker = void (*)(const QString& path);

void nulInCsv(const QString& p)
{
    // The length is passed explicitly, less the closing zero of the literal; without it QByteArray
    // would stop at the NUL inside the second line.
    static const char bytes[] = "货品编号,货品名称\nA1,x\0y\n";
    writeFile(p, QByteArray(bytes, sizeof bytes - 1));
}
void openQuote(const QString& p) { writeFile(p, "货品编号,货品名称\nA1,\"纯棉\nA2,x\n"); }
// 10,000 commas make 10,001 empty fields, far past the limit of 256 columns.
void manyColumns(const QString& p) { writeFile(p, QByteArray(10000, ',') + "\n"); }
// 2 << 20 is 2,097,152 characters, twice the limit for one cell.
void longCell(const QString& p) { writeFile(p, "货品编号\n" + QByteArray(2 << 20, 'a') + "\n"); }
void hugeLine(const QString& p)
{
    QFile f(p); // sparse: no disk is filled, yet the file says 2 GiB
    // The shift is done in qint64 because 2 << 30 is 2,147,483,648, one more than a 32-bit int
    // holds.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(2) << 30))
        qFatal("cannot make %s", qPrintable(p));
}
void zipBomb(const QString& p) { makeXlsx({QStringLiteral("bomb"), p, QStringLiteral("300")}); }
void externalEntity(const QString& p) { makeXlsx({QStringLiteral("entities"), p}); }
void fullSheet(const QString& p)
{
    // Produces the rows as they are asked for: one title row and the numbers 1 to 1,048,575 fill
    // the 1,048,576 rows an Excel sheet can have. The single value v is rewritten for each row, so
    // the rows need not be held together in memory here.
    const RowReader rows = [](const NamesSink& names, const RecordSink& record) {
        names({QStringLiteral("货品编号")});
        RowValue v{RowValue::Type::Integer, 0, 0, {}};
        for (v.integer = 1; v.integer < 1048576; ++v.integer)
            if (!record(RowValues(&v, 1)))
                return;
    };
    WriteSheetFile(p, SheetFormat::Xlsx, rows);
}
void notAZip(const QString& p) { writeFile(p, "货品编号,货品名称\nA1,x\n"); }

} // namespace

// Lets a function pointer be a column of the test table; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(FileMaker)

class tst_goodsimport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void hostileFiles_data();
    void hostileFiles();
    void readsWhatOthersWrite();
    void readsOurOwnExport_data();
    void readsOurOwnExport();
    void csvEncodings_data();
    void csvEncodings();
    void csvForms_data();
    void csvForms();
    void guessesColumns();
    void refusals_data();
    void refusals();
    void booksEveryGoodsAsEntryDoes();
    void bookingIsAllOrNothing_data();
    void bookingIsAllOrNothing();
    void windowImports();
    void windowListsErrorsAndStoresNothing();

private:
    // Shared by all tests and removed with the object. Tests use file names of their own, and the
    // table-driven CSV tests overwrite theirs for each row.
    QTemporaryDir dir_;
};

void tst_goodsimport::initTestCase()
{
    PinTestLocale();
    QVERIFY(dir_.isValid());
}

void tst_goodsimport::hostileFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<FileMaker>("make");
    QTest::addColumn<QString>("says");
    // The explicit FileMaker gives the value the exact type of the column, which the table checks
    // when data is added.
    QTest::newRow("CSV with a NUL") << "nul.csv" << FileMaker(nulInCsv) << "第 2 行含有 NUL 字符";
    QTest::newRow("unterminated quote") << "quote.csv" << FileMaker(openQuote) << "第 2 行开始的引号到文件末尾也没有结束";
    QTest::newRow("10,000 columns") << "columns.csv" << FileMaker(manyColumns) << "第 1 行超过 256 列";
    QTest::newRow("a cell of 2 MiB") << "cell.csv" << FileMaker(longCell) << "第 2 行有一格长于 1048576 个字符";
    // The message speaks of the size of the file, 2 GiB being 2048 MiB, and not of the line.
    QTest::newRow("2 GiB line") << "huge.csv" << FileMaker(hugeLine) << "有 2048 MiB, 超过一次导入的上限 64 MiB";
    // The limit is on what the archive unpacks to, since its size on disk tells little.
    QTest::newRow("zip bomb") << "bomb.xlsx" << FileMaker(zipBomb) << "解压后超过 256 MiB (可能是压缩炸弹)";
    // The document type definition is reason enough to refuse, whatever its entities point to.
    QTest::newRow("external entities") << "entities.xlsx" << FileMaker(externalEntity) << "带有文档类型定义";
    // The import's own limit of 200,000 goods applies long before the end of the sheet.
    QTest::newRow("sheet of 1,048,576 rows") << "full.xlsx" << FileMaker(fullSheet) << "工作表超过 200000 行货品";
    QTest::newRow("CSV named .xlsx") << "fake.xlsx" << FileMaker(notAZip) << "不是可以读取的 Excel 工作簿";
}

// Each is refused with a clear message, soon, and before anything could be stored.
void tst_goodsimport::hostileFiles()
{
    QFETCH(QString, name);
    QFETCH(FileMaker, make);
    QFETCH(QString, says);
    const QString path = dir_.filePath(name);
    // The file is made before the clock starts, so the slow writing of the larger ones does not
    // count.
    make(path);
    QElapsedTimer timer;
    timer.start();
    try {
        ReadSheetFile(path, TextEncoding::Detect);
        QFAIL("the file was read");
    } catch (const ImportRefusal& e) {
        // Only an ImportRefusal is caught; any other exception fails the test, even where the file
        // was not read.
        QVERIFY2(e.text().contains(says), qPrintable(e.text()));
    }
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    // Large files go at once instead of piling up; after a failed check the file is left for dir_
    // to remove.
    QFile::remove(path);
}

void tst_goodsimport::readsWhatOthersWrite()
{
    const QString path = dir_.filePath(QStringLiteral("openpyxl.xlsx"));
    makeXlsx({QStringLiteral("goods"), path});
    const SheetTable t = ReadSheetFile(path, TextEncoding::Detect);
    QCOMPARE(t.rows.size(), 4);
    QCOMPARE(t.rows[0].value(8), QStringLiteral("备注"));
    QCOMPARE(t.rows[1].mid(0, 8), (QStringList{"X-001", "纯棉T恤", "上衣", "XL", "件", "海澜", "3", "12.5"}));
    // The blank row of the sheet stays in the table, so the rows after it keep the numbers they
    // have in the file.
    QVERIFY(t.rows[2].join(QString()).isEmpty());
    QCOMPARE(t.rows[3].value(0), QStringLiteral("1002"));
    QCOMPARE(t.rows[3].value(6), QStringLiteral("0.5"));
}

void tst_goodsimport::readsOurOwnExport_data()
{
    QTest::addColumn<SheetFormat>("format");
    QTest::newRow("xlsx") << SheetFormat::Xlsx;
    QTest::newRow("csv") << SheetFormat::Csv;
}

// A list exported to a file reads back as the list: texts that look like formulas too.
void tst_goodsimport::readsOurOwnExport()
{
    QFETCH(SheetFormat, format);
    const QString path = dir_.filePath(format == SheetFormat::Xlsx ? "own.xlsx" : "own.csv");
    // One cell holds a comma, quotes and a line break together, which in CSV survive only if the
    // field is quoted and its quotes doubled.
    WriteSheetFile(path, format,
                   HandRows({QStringLiteral("货品编号"), QStringLiteral("备注"), QStringLiteral("货品数量")},
                            {{Cell::text("=A1"), Cell::text("含,逗号 \"引号\"\n换行"), Cell::number(2.5)},
                             {Cell::text("-5"), Cell::null(), Cell::whole(7)}}));
    const SheetTable t = ReadSheetFile(path, TextEncoding::Detect);
    // The table holds texts only: the null comes back empty, and the numbers as 2.5 and 7 without
    // padding zeros.
    QCOMPARE(t.rows, (QList<QStringList>{{"货品编号", "备注", "货品数量"},
                                          {"=A1", "含,逗号 \"引号\"\n换行", "2.5"},
                                          {"-5", "", "7"}}));
}

void tst_goodsimport::csvEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("chosen");
    QTest::addColumn<QString>("read"); // the first cell, or the refusal's start
    QStringEncoder gbk("GBK");
    // The same text as in the UTF-8 rows. encode() returns a proxy that converts on assignment, so
    // the variable needs its type written out.
    const QByteArray inGbk = gbk.encode(QStringLiteral("货品编号\n纯棉\n"));
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF货品编号\n纯棉\n") << TextEncoding::Detect << "纯棉";
    QTest::newRow("UTF-8 without") << QByteArray("货品编号\n纯棉\n") << TextEncoding::Detect << "纯棉";
    QTest::newRow("GBK detected") << inGbk << TextEncoding::Detect << "纯棉";
    QTest::newRow("GBK chosen") << inGbk << TextEncoding::Gbk << "纯棉";
    // Here the column holds the start of a refusal: a wrong choice of encoding must be reported
    // and not read as garbled text.
    QTest::newRow("GBK read as UTF-8") << inGbk << TextEncoding::Utf8 << "文件";
}

void tst_goodsimport::csvEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, chosen);
    QFETCH(QString, read);
    const QString path = dir_.filePath(QStringLiteral("encoding.csv"));
    writeFile(path, bytes);
    try {
        // Were the last row's file read after all, its cell would be compared with 文件 and fail.
        // value() gives an empty text where a row or cell is missing, so a short result fails the
        // comparison instead of stopping the run.
        QCOMPARE(ReadCsvFile(path, chosen).rows.value(1).value(0), read);
    } catch (const ImportRefusal& e) {
        QVERIFY2(e.text().startsWith(read) && e.text().contains(QStringLiteral("UTF-8")), qPrintable(e.text()));
    }
}

void tst_goodsimport::csvForms_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("refusal"); // the start of it, when the file is refused
    // Two kinds of line end and none at all in one file, and still three rows.
    QTest::newRow("CR LF, a lone CR, no end on the last line")
        << QByteArray("a,b\r\nc,d\re,f") << QList<QStringList>{{"a", "b"}, {"c", "d"}, {"e", "f"}} << QString();
    // A line with nothing in it is dropped, while ",," is a row of three empty fields.
    QTest::newRow("blank lines are no rows, empty fields are")
        << QByteArray("a\n\n\r\n,,\n") << QList<QStringList>{{"a"}, {"", "", ""}} << QString();
    // The first line decides the separator for the whole file, so the comma in c,d is plain text.
    QTest::newRow("tabs when the first line has no comma")
        << QByteArray("a\tb\nc,d\te\n") << QList<QStringList>{{"a", "b"}, {"c,d", "e"}} << QString();
    QTest::newRow("a tab is text beside commas")
        << QByteArray("a,b\nc\td,e\n") << QList<QStringList>{{"a", "b"}, {"c\td", "e"}} << QString();
    // The quoted part reads a,"b and the text after the closing quote is joined to it, giving
    // a,"bc d.
    QTest::newRow("text after the closing quote")
        << QByteArray("\"a,\"\"b\"c d,e\n") << QList<QStringList>{{"a,\"bc d", "e"}} << QString();
    // The apostrophe goes only where it stands before a formula sign: '=1 becomes =1 and the
    // quoted '-2 becomes -2, while 'abc and a lone apostrophe stay as they are.
    QTest::newRow("only our formula guard is taken off")
        << QByteArray("'=1,'abc,',\"'-2\"\n") << QList<QStringList>{{"=1", "'abc", "'", "-2"}} << QString();
    QTest::newRow("lines counted inside quotes")
        << QByteArray("a\n\"x\ny\"\n\"open\n") << QList<QStringList>{} << QStringLiteral("第 4 行开始的引号");
}

// The forms a CSV file comes in from other programs, and where a fault is found.
void tst_goodsimport::csvForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, refusal);
    const QString path = dir_.filePath(QStringLiteral("forms.csv"));
    writeFile(path, bytes);
    try {
        QCOMPARE(ReadCsvFile(path, TextEncoding::Utf8).rows, rows);
        // Reading to the end is a failure too when the row expects a refusal.
        QVERIFY(refusal.isEmpty());
    } catch (const ImportRefusal& e) {
        QVERIFY2(!refusal.isEmpty() && e.text().startsWith(refusal), qPrintable(e.text()));
    }
}

void tst_goodsimport::guessesColumns()
{
    // The headings are other wordings of the titles, in another order, and 其他 belongs to none of
    // the fields checked.
    const ColumnMapping m = GuessMapping({"备注", "编号", "品名", "类别", "单位", "品牌", "数量", "进货价", "其他"});
    // The mapping gives the column, counted from 0, for each field; -1 below means that the file
    // has no such column.
    QCOMPARE(m[size_t(GoodsField::Number)], 1);
    QCOMPARE(m[size_t(GoodsField::Name)], 2);
    QCOMPARE(m[size_t(GoodsField::CostPrice)], 7);
    QCOMPARE(m[size_t(GoodsField::Remark)], 0);
    QCOMPARE(m[size_t(GoodsField::Spec)], -1);
}

void tst_goodsimport::refusals_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("addMissing");
    QTest::addColumn<QStringList>("errors");
    // The starting point of the cases below, which spoil single fields of it, so an expected error
    // has one cause.
    const QStringList ok = goods(QStringLiteral("N-1"));
    QTest::newRow("category empty") << QList<QStringList>{with(ok, 2, "")} << true
                                    << QStringList{"2|货品类别|货品类别不能为空!"};
    QTest::newRow("quantity text") << QList<QStringList>{with(ok, 6, "三")} << true
                                   << QStringList{"2|货品数量|货品数量必须是数字!"};
    QTest::newRow("price with two points") << QList<QStringList>{with(ok, 7, "1.2.3")} << true
                                           << QStringList{"2|入库价格|入库价必须是数字!"};
    // The shop built in refusals() holds OLD-1; numbers are compared without letter case, and the
    // message quotes the file's spelling.
    QTest::newRow("number in the catalogue, other case") << QList<QStringList>{with(ok, 0, "old-1")} << true
                                                         << QStringList{"2|货品编号|已经存在编号[old-1]的货物"};
    // The error falls on the later row and names the earlier one, here row 3 against row 2.
    QTest::newRow("number twice in the file") << QList<QStringList>{ok, with(ok, 0, "n-1")} << true
                                              << QStringList{"3|货品编号|货品编号[n-1]与第 2 行重复"};
    // Folding ASCII letters alone would miss both pairs, Ä with ä in rows 2 and 3 and the Kelvin
    // sign with k in rows 4 and 5.
    QTest::newRow("number twice in the file, letters beyond ASCII")
        << QList<QStringList>{with(ok, 0, "Ä-1"), with(ok, 0, "ä-1"), with(ok, 0, "\u212A-2"), with(ok, 0, "k-2")} << true
        << QStringList{"3|货品编号|货品编号[ä-1]与第 2 行重复", "5|货品编号|货品编号[k-2]与第 4 行重复"}; // a Kelvin sign folds to k
    // With addMissing false an unknown category is an error; with true it would be planned as a
    // new list entry.
    QTest::newRow("category not in the list, refused") << QList<QStringList>{with(ok, 2, "裙子")} << false
                                                       << QStringList{"2|货品类别|[裙子]不在货品类别表中"};
    // 21 characters, one more than the list takes. The length matters because the brand is new and
    // would have to be added.
    QTest::newRow("new brand too long for its list") << QList<QStringList>{with(ok, 5, QString(21, u'牌'))} << true
                                                     << QStringList{"2|货品品牌|[" + QString(21, u'牌') + "]长于 20 个字符, 不能加入货品品牌表"};
    // 32,768 characters, one past the limit.
    QTest::newRow("name longer than the entry box") << QList<QStringList>{with(ok, 1, QString(32768, u'a'))} << true
                                                    << QStringList{"2|货品名称|长于 32767 个字符"};
    QTest::newRow("negative retail price") << QList<QStringList>{with(ok, 9, "-1")} << true
                                           << QStringList{"2|零售价|零售价必须是不小于 0 的数字!"};
    QTest::newRow("negative minimum stock") << QList<QStringList>{with(ok, 10, "-0.5")} << true
                                            << QStringList{"2|最低库存|最低库存必须是不小于 0 的数字!"};
    QTest::newRow("minimum stock text") << QList<QStringList>{with(ok, 10, "五")} << true
                                        << QStringList{"2|最低库存|最低库存必须是不小于 0 的数字!"};
    // Field 4 is the unit and field 6 the quantity; checking goes on after the first fault, and
    // both are reported in column order.
    QTest::newRow("every fault of a row") << QList<QStringList>{with(with(ok, 3 + 1, ""), 6, "x")} << true
                                          << QStringList{"2|货品单位|货品单位不能为空!", "2|货品数量|货品数量必须是数字!"};
}

// Each fault listed by row and column; nothing is stored while there is one.
void tst_goodsimport::refusals()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, addMissing);
    QFETCH(QStringList, errors);
    TestShop shop;
    // The lists hold exactly the values goods() uses, so a list error can come only from a field
    // the case has changed.
    shop.addListValues({"上衣"}, {"件"}, {"海澜"});
    shop.addGoods(QStringLiteral("OLD-1"), 1, 1);
    const SheetTable t = table(rows);
    const ImportPlan plan = PlanGoodsImport(shop.db(), t, GuessMapping(titles),
                                            addMissing ? MissingListValue::Add : MissingListValue::Refuse);
    QCOMPARE(errorLines(plan), errors);
    // A row with a fault is left out of plan.goods, so the plan is shorter than the file.
    QVERIFY(plan.goods.size() < rows.size());
}

void tst_goodsimport::booksEveryGoodsAsEntryDoes()
{
    TestShop shop;
    shop.addListValues({"上衣"}, {"件"}, {"海澜"});
    // The four rows are a plain one, one with a new category, remark, retail price and minimum, a
    // blank one, and one with an exponent and a minimum of 0.
    const SheetTable t = table({goods(QStringLiteral("A-1")),
                                with(with(with(goods(QStringLiteral("A-2"), "裤子"), 8, "新款"), 9, "59.9"), 10, "5"),
                                QStringList(11), with(with(goods(QStringLiteral("A-3")), 6, "1D3"), 10, "0")});
    const ImportPlan plan = PlanGoodsImport(shop.db(), t, GuessMapping(titles), MissingListValue::Add);
    QCOMPARE(errorLines(plan), QStringList());
    QCOMPARE(plan.newCategories, QStringList{"裤子"});
    // Three and not four: the blank row is passed over without an error.
    QCOMPARE(BookGoodsImport(shop.db(), plan), 3);
    // The stock value is worked out while booking, 3 pieces at 12.5.
    QCOMPARE(shop.scalar("select jiecun from Huopin where hNo = 'A-1'").toDouble(), 37.5);
    // An empty remark is replaced by the same placeholder text that entry by hand leaves.
    QCOMPARE(shop.scalar("select hBak from Huopin where hNo = 'A-1'").toString(), PendingRemark);
    QCOMPARE(shop.scalar("select hBak from Huopin where hNo = 'A-2'").toString(), QStringLiteral("新款"));
    QCOMPARE(shop.scalar("select hNum from Huopin where hNo = 'A-3'").toDouble(), 1000.0); // the boxes' D exponent
    QCOMPARE(shop.scalar("select count(*) from leibie where leibie = '裤子'").toInt(), 1);
    QCOMPARE(RetailPrice(shop.db(), QStringLiteral("A-2")), std::optional<double>(59.9));
    QCOMPARE(RetailPrice(shop.db(), QStringLiteral("A-1")), std::nullopt);
    QCOMPARE(MinimumStockOf(shop.db(), QStringLiteral("A-2")), std::optional<double>(5));
    // A minimum of 0 is stored and differs from none at all, which A-1 below shows as nullopt.
    QCOMPARE(MinimumStockOf(shop.db(), QStringLiteral("A-3")), std::optional<double>(0));
    QCOMPARE(MinimumStockOf(shop.db(), QStringLiteral("A-1")), std::nullopt);
    QCOMPARE(LowStockCount(shop.db()), 1); // 3 of at least 5
}

// The retail prices and the minimums are written after every goods row; either failing
// leaves nothing.
void tst_goodsimport::bookingIsAllOrNothing_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("refusing");
    QTest::newRow("a retail price refused") << 9 << QStringLiteral("lingshoujia");
    QTest::newRow("a minimum stock refused") << 10 << QStringLiteral("zuidikucun");
}

void tst_goodsimport::bookingIsAllOrNothing()
{
    QFETCH(int, field);
    QFETCH(QString, refusing);
    TestShop shop;
    QList<QStringList> rows;
    // Row 150 alone carries the field under test, so the refused write comes when there is much to
    // roll back.
    for (int i = 0; i < 200; ++i)
        rows << with(goods(QStringLiteral("B-%1").arg(i)), field, i == 150 ? "9" : "");
    const ImportPlan plan = PlanGoodsImport(shop.db(), table(rows), GuessMapping(titles), MissingListValue::Add);
    QCOMPARE(plan.errors.size(), 0);
    // Set after the plan is made, so the failure can come only from the booking.
    shop.refuseWrites(refusing, QStringLiteral("INSERT"));
    QVERIFY_THROWS_EXCEPTION(Failure, BookGoodsImport(shop.db(), plan));
    QCOMPARE(shop.scalar("select count(*) from Huopin").toInt(), 0);
    // The category 上衣 is missing from this shop's list and would be added by the booking; it has
    // to vanish with the goods.
    QCOMPARE(shop.scalar("select count(*) from leibie").toInt(), 0);
    QVERIFY(!shop.db().inTransaction());
}

void tst_goodsimport::windowImports()
{
    WindowDriver<frmdaoru> d;
    const QString path = dir_.filePath(QStringLiteral("window.xlsx"));
    makeXlsx({QStringLiteral("goods"), path});
    // The answer to the file dialog is queued before the click that asks for it.
    d.shop.dialogs.fileNames << path;
    d.open();
    d.click(QStringLiteral("cmdfile"));
    QCOMPARE(d.shop.dialogs.fileDialogs.last().folder, d.shop.folder());
    auto* preview = d.get<QTableWidget>(QStringLiteral("gridpreview"));
    // The file has four rows; the preview leaves out the titles but shows the blank row.
    QCOMPARE(preview->rowCount(), 3);
    QCOMPARE(preview->item(0, 1)->text(), QStringLiteral("纯棉T恤"));
    QCOMPARE(preview->verticalHeaderItem(0)->text(), QStringLiteral("2")); // the file's row, as the problems name it
    QCOMPARE(d.list(QStringLiteral("cmbfield(0)"))->currentText(), QStringLiteral("货品编号"));
    // The workbook has no retail price column, so field 9 starts out unassigned.
    QCOMPARE(d.list(QStringLiteral("cmbfield(9)"))->currentText(), QStringLiteral("(无)"));
    d.click(QStringLiteral("cmdimport"));
    // The question counts what would be added to the lists, two of each here because this shop's
    // lists start empty. The report follows once the booking is done.
    QCOMPARE(d.shop.dialogs.texts(),
             (QStringList{"将导入 2 种货品, 并在参数表中加入类别 2 个、单位 2 个、品牌 2 个。确定导入吗?", "已导入 2 种货品。"}));
    QCOMPARE(d.shop.scalar("select count(*) from Huopin").toInt(), 2);
    QCOMPARE(d.shop.scalar("select hName from Huopin where hNo = '1002'").toString(), QStringLiteral("牛仔裤"));
}

void tst_goodsimport::windowListsErrorsAndStoresNothing()
{
    WindowDriver<frmdaoru> d;
    const QString path = dir_.filePath(QStringLiteral("faults.csv"));
    // Both rows carry the number C-1, and the second also has a quantity that is no number.
    writeFile(path, "货品编号,货品名称,货品类别,货品单位,货品品牌,货品数量,入库价格\n"
                    "C-1,衬衫,上衣,件,海澜,2,30\n"
                    "C-1,衬衫,上衣,件,海澜,二,30\n");
    d.shop.dialogs.fileNames << path;
    d.open();
    d.click(QStringLiteral("cmdfile"));
    // With this choice values missing from the lists become errors, which in this shop with empty
    // lists adds three to each row.
    d.get<QRadioButton>(QStringLiteral("optrefuse"))->setChecked(true);
    d.click(QStringLiteral("cmdimport"));
    QStringList listed;
    auto* errors = d.get<QListWidget>(QStringLiteral("lsterrors"));
    for (int i = 0; i < errors->count(); ++i)
        listed << errors->item(i)->text();
    // Within a row the malformed quantity comes first, then the repeated number, then the lists.
    // Row 2 has 3 faults and row 3 has 5, which makes the 8 of the closing message.
    QCOMPARE(listed, (QStringList{"第 2 行 [货品类别]: [上衣]不在货品类别表中", "第 2 行 [货品单位]: [件]不在货品单位表中",
                                  "第 2 行 [货品品牌]: [海澜]不在货品品牌表中", "第 3 行 [货品数量]: 货品数量必须是数字!",
                                  "第 3 行 [货品编号]: 货品编号[C-1]与第 2 行重复", "第 3 行 [货品类别]: [上衣]不在货品类别表中",
                                  "第 3 行 [货品单位]: [件]不在货品单位表中", "第 3 行 [货品品牌]: [海澜]不在货品品牌表中"}));
    QVERIFY(d.shop.dialogs.lastText().startsWith(QStringLiteral("文件中有 8 处问题")));
    QCOMPARE(d.shop.scalar("select count(*) from Huopin").toInt(), 0);
}

QTEST_MAIN(tst_goodsimport)
#include "tst_goodsimport.moc"

/*
 * Drives the import window from a chosen file to stored goods. chooseFile() remembers the path,
 * readFile() fills table_ from it, and showTable() redraws the preview and column choices from
 * table_. Checking and importing both build a new plan from table_ and the current choices, and
 * list its errors. An empty table_ means nothing is loaded: the two buttons are then disabled, and
 * checkRows() and importGoods() return at once.
 */
#include "frmdaoru.h"

#include "AppContext.h"
#include "Widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int previewRows = 20;
constexpr int listedErrors = 1000; // the first ones; the count says how many there are in all

// The hourglass while the file is read or the goods are stored.
struct Hourglass {
    // Override cursors form a stack in Qt, so each set needs its own restore; tying the pair to a
    // scope keeps them matched when an exception passes through.
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

FileDialogSpec importDialog(const AppContext& ctx)
{
    FileDialogSpec spec{QStringLiteral("选择要导入的货品表"), ctx.folder,
                        QStringLiteral("表格文件 (*.xlsx *.csv);;Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv *.txt)"), {}};
    spec.confirmOverwrite = false;
    return spec;
}

} // namespace

frmdaoru::frmdaoru(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmdaoru"), QStringLiteral("导入货品"), parent)
{
    txtfile = NamedTextBox(this, QStringLiteral("txtfile"));
    txtfile->setReadOnly(true);
    txtfile->setMinimumWidth(420);
    cmdfile = NamedButton(this, QStringLiteral("cmdfile"), QStringLiteral("选择文件(&O)…"));
    cmbencoding = new QComboBox(this);
    cmbencoding->setObjectName(QStringLiteral("cmbencoding"));
    // The index picked here is cast straight to TextEncoding in readFile(), so the order of these
    // items has to follow that enum's values.
    cmbencoding->addItems({QStringLiteral("自动识别"), QStringLiteral("UTF-8"), QStringLiteral("GBK")});
    auto* fileLine = new QHBoxLayout;
    fileLine->addWidget(NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("文件:")));
    fileLine->addWidget(txtfile, 1);
    fileLine->addWidget(cmdfile);
    fileLine->addWidget(NamedLabel(this, QStringLiteral("Label2"), QStringLiteral("CSV 编码:")));
    fileLine->addWidget(cmbencoding);

    QGroupBox* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("文件中的列"));
    auto* fields = new QGridLayout(Frame1);
    for (int f = 0; f < GoodsFieldCount; ++f) {
        cmbfield[size_t(f)] = new QComboBox(Frame1);
        cmbfield[size_t(f)]->setObjectName(QStringLiteral("cmbfield(%1)").arg(f));
        cmbfield[size_t(f)]->setMinimumWidth(130);
        // Five fields go on a grid row, each taking a label column and a box column: field 7 would
        // sit in row 1, with its label in column 4 and its box in column 5.
        fields->addWidget(new QLabel(GoodsFieldName(GoodsField(f)) + u':', Frame1), f / 5, 2 * (f % 5), Qt::AlignRight);
        fields->addWidget(cmbfield[size_t(f)], f / 5, 2 * (f % 5) + 1);
    }

    QGroupBox* Frame2 = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("参数表中没有的类别、单位和品牌"));
    // Radio buttons with the same parent exclude each other, so plan() needs to ask only this one.
    optadd = new QRadioButton(QStringLiteral("加入参数表"), Frame2);
    optadd->setObjectName(QStringLiteral("optadd"));
    optadd->setChecked(true);
    optrefuse = new QRadioButton(QStringLiteral("作为错误列出"), Frame2);
    optrefuse->setObjectName(QStringLiteral("optrefuse"));
    auto* choice = new QHBoxLayout(Frame2);
    choice->addWidget(optadd);
    choice->addWidget(optrefuse);
    choice->addStretch();

    gridpreview = new QTableWidget(this);
    gridpreview->setObjectName(QStringLiteral("gridpreview"));
    gridpreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridpreview->setMinimumSize(860, 220);
    gridpreview->setWordWrap(false);
    lsterrors = new QListWidget(this);
    lsterrors->setObjectName(QStringLiteral("lsterrors"));
    lsterrors->setMinimumHeight(120);
    lblsummary = NamedLabel(this, QStringLiteral("lblsummary"), QStringLiteral("请选择一个 Excel (.xlsx) 或 CSV 文件。"));

    cmdcheck = NamedButton(this, QStringLiteral("cmdcheck"), QStringLiteral("检查(&K)"));
    cmdimport = NamedButton(this, QStringLiteral("cmdimport"), QStringLiteral("导入(&I)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭(&C)"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblsummary, 1);
    for (QPushButton* b : {cmdcheck, cmdimport, cmdclose})
        buttons->addWidget(b);

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, QStringLiteral("Label0"), QStringLiteral("导入货品"), QStringLiteral("隶书"), 21.75),
                      0, Qt::AlignCenter);
    window->addLayout(fileLine);
    window->addWidget(Frame1);
    window->addWidget(Frame2);
    window->addWidget(NamedLabel(this, QStringLiteral("Label3"), QStringLiteral("文件的前 %1 行:").arg(previewRows)));
    window->addWidget(gridpreview);
    window->addWidget(NamedLabel(this, QStringLiteral("Label4"), QStringLiteral("发现的问题:")));
    window->addWidget(lsterrors);
    window->addLayout(buttons);

    onClick(cmdfile, [this] { chooseFile(); });
    onClick(cmdcheck, [this] { checkRows(); });
    onClick(cmdimport, [this] { importGoods(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
    // activated fires only when the user picks an entry, not when code changes the index; picking
    // the same encoding again also reads the file again.
    connect(cmbencoding, &QComboBox::activated, this, [this] { guard([this] { readFile(); }); });
    // With no file read yet, this gives every field box its single empty choice and disables
    // checking and importing.
    showTable();
}

void frmdaoru::chooseFile()
{
    const QString path = ctx_.dialogs->openFileName(this, importDialog(ctx_));
    // Cancelling the dialog leaves the earlier file, its table and the column choices as they
    // were.
    if (path.isEmpty())
        return;
    path_ = path;
    txtfile->setText(QDir::toNativeSeparators(path));
    readFile();
}

void frmdaoru::readFile()
{
    if (path_.isEmpty())
        return;
    // The old table goes before the read, so if ReadSheetFile throws, the window cannot go on
    // offering rows from an earlier read. path_ stays, which lets another encoding be tried on the
    // same file.
    table_.reset();
    lsterrors->clear();
    const auto shown = qScopeGuard([this] { showTable(); }); // also after a refusal: nothing read
    // Declared after the scope guard and so destroyed before it: the normal cursor is back by the
    // time showTable() runs.
    Hourglass hourglass;
    table_ = ReadSheetFile(path_, TextEncoding(cmbencoding->currentIndex()));
}

// The preview, the column choices (guessed from the titles) and the count.
void frmdaoru::showTable()
{
    // Row 0 of the table holds the titles; without a table, or with no rows in it, the list is
    // empty and the preview has no columns.
    const QStringList titles = table_ ? table_->rows.value(0) : QStringList();
    const ColumnMapping guessed = GuessMapping(titles);
    for (int f = 0; f < GoodsFieldCount; ++f) {
        QComboBox* box = cmbfield[size_t(f)];
        // The boxes are rebuilt on every read, so column choices made by hand are replaced by the
        // new guess.
        box->clear();
        box->addItem(QStringLiteral("(无)"));
        box->addItems(titles);
        // Entry 0 stands for no column, so positions are shifted by one: file column 2 is entry 3,
        // and -1 selects the empty choice. mapping() undoes the shift.
        box->setCurrentIndex(guessed[size_t(f)] + 1);
    }
    // The title row is not counted: a file of 8 rows previews 7, and one of 500 stops at 20.
    const int rows = table_ ? int(std::min<qsizetype>(table_->rows.size() - 1, previewRows)) : 0;
    gridpreview->clear();
    gridpreview->setColumnCount(int(titles.size()));
    gridpreview->setHorizontalHeaderLabels(titles);
    gridpreview->setRowCount(rows);
    QStringList fileRows; // numbered as the file's rows, which the problems name; the titles are row 1
    for (int r = 0; r < rows; ++r)
        fileRows << QString::number(r + 2);
    gridpreview->setVerticalHeaderLabels(fileRows);
    // Preview row 0 is table row 1. value() gives an empty string where a row is shorter than the
    // titles, and the grid takes ownership of the items.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < titles.size(); ++c)
            gridpreview->setItem(r, c, new QTableWidgetItem(table_->rows[r + 1].value(c)));
    gridpreview->resizeColumnsToContents();
    // Without a table the label keeps its text, so the constructor's prompt survives its own call
    // to showTable().
    if (table_)
        lblsummary->setText(QStringLiteral("文件有 %1 行 (不算标题行)%2。")
                                .arg(table_->rows.size() - 1)
                                .arg(table_->encoding.isEmpty() ? QString() : QStringLiteral(", 编码 ") + table_->encoding));
    cmdcheck->setEnabled(table_.has_value());
    cmdimport->setEnabled(table_.has_value());
}

ColumnMapping frmdaoru::mapping() const
{
    ColumnMapping m;
    // Gives each field its column in the file, counted from 0, or -1 when the empty choice is
    // selected.
    for (int f = 0; f < GoodsFieldCount; ++f)
        m[size_t(f)] = cmbfield[size_t(f)]->currentIndex() - 1;
    return m;
}

// Dereferences table_, so callers have to test it first. The plan is not kept: each call works
// from the column choices and the missing-value option as they stand at that moment.
ImportPlan frmdaoru::plan()
{
    Hourglass hourglass;
    return PlanGoodsImport(ctx_.database(), *table_, mapping(),
                           optadd->isChecked() ? MissingListValue::Add : MissingListValue::Refuse);
}

void frmdaoru::listErrors(const ImportPlan& plan)
{
    lsterrors->clear();
    // The column and text go in through a single arg() call, so a percent sign followed by a digit
    // in the file's own words is not taken for a placeholder. With 1500 errors, 1000 lines are
    // listed and the closing line gives the other 500.
    for (const ImportError& e : plan.errors.mid(0, listedErrors))
        lsterrors->addItem(QStringLiteral("第 %1 行 [%2]: %3").arg(e.row).arg(e.column, e.text));
    if (plan.errors.size() > listedErrors)
        lsterrors->addItem(QStringLiteral("… 另有 %1 处").arg(plan.errors.size() - listedErrors));
}

bool frmdaoru::checkRows()
{
    if (!table_)
        return false;
    const ImportPlan checked = plan();
    listErrors(checked);
    if (!checked.errors.isEmpty()) {
        lblsummary->setText(QStringLiteral("发现 %1 处问题。").arg(checked.errors.size()));
        return false;
    }
    lblsummary->setText(QStringLiteral("检查通过: 可以导入 %1 种货品。").arg(checked.goods.size()));
    return true;
}

void frmdaoru::importGoods()
{
    if (!table_)
        return;
    // Planned again even right after a successful check, since the boxes may have changed in
    // between; the plan confirmed below is the very one that gets stored.
    const ImportPlan checked = plan();
    listErrors(checked);
    // A single error stops the whole import before the question is asked.
    if (!checked.errors.isEmpty()) {
        lblsummary->setText(QStringLiteral("发现 %1 处问题。").arg(checked.errors.size()));
        Notice(*ctx_.dialogs, this,
               QStringLiteral("文件中有 %1 处问题 (见窗口下方的列表), 没有导入任何货品。请改正后再导入。")
                   .arg(checked.errors.size()));
        return;
    }
    if (checked.goods.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("文件中没有货品。"));
        return;
    }
    QString question = QStringLiteral("将导入 %1 种货品").arg(checked.goods.size());
    // The question mentions additions to the lists only if there are some; 2 categories and 1
    // brand give 3, and the text then names all three counts, zeros included.
    const qsizetype added = checked.newCategories.size() + checked.newUnits.size() + checked.newBrands.size();
    if (added > 0)
        question += QStringLiteral(", 并在参数表中加入类别 %1 个、单位 %2 个、品牌 %3 个")
                        .arg(checked.newCategories.size()).arg(checked.newUnits.size()).arg(checked.newBrands.size());
    if (!Ask(*ctx_.dialogs, this, question + QStringLiteral("。确定导入吗?")))
        return;
    // The lambda limits the hourglass to the storing itself, so the normal cursor is back before
    // the closing notice waits for the user.
    const int stored = [&] {
        Hourglass hourglass;
        return BookGoodsImport(ctx_.database(), checked);
    }();
    lblsummary->setText(QStringLiteral("已导入 %1 种货品。").arg(stored));
    Notice(*ctx_.dialogs, this, QStringLiteral("已导入 %1 种货品。").arg(stored));
}

void OpenGoodsImport(AppContext& ctx, QWidget* parent)
{
    // exec() blocks until the window is closed, so the window can live on the stack; the table it
    // read goes with it.
    frmdaoru window(ctx, parent);
    window.exec();
}

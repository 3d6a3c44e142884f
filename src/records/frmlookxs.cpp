#include "frmlookxs.h"

#include "DisplayText.h"
#include "Widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {

// Fields of the sales list shown in txt(0) to txt(6).
constexpr std::array<int, 7> boxColumns = {0, 2, 3, 7, 8, 5, 9};
constexpr int dateColumn = 1;
constexpr int categoryColumn = 4;
constexpr int unitColumn = 6;

QComboBox* shownText(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    return box;
}

// What the list's cell of a field shows; empty text for the blank row.
QString shown(const QVariantList& sale, int field)
{
    return displayText(sale.value(field));
}

// The sale's day; none for the blank row of an empty list.
QDate saleDate(const QVariantList& sale)
{
    const QVariant value = sale.value(dateColumn);
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return QLocale().toDate(shown(sale, dateColumn), QLocale::ShortFormat);
}

} // namespace

frmlookxs::frmlookxs(AppContext& ctx, const QVariantList& sale, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmlookxs"), QStringLiteral("详细情况"), parent)
{
    for (size_t i = 0; i < txt.size(); ++i) {
        txt[i] = new QLineEdit(this);
        txt[i]->setObjectName(QStringLiteral("txt(%1)").arg(i));
        txt[i]->setMinimumWidth(170);
    }
    dt = new QDateEdit(this);
    dt->setObjectName(QStringLiteral("dt"));
    // A row without a record has no date to show: the picker's lowest day stands for none.
    dt->setMinimumDate(QDate(100, 1, 1));
    dt->setSpecialValueText(QStringLiteral(" "));
    cmbleibie = shownText(this, QStringLiteral("cmbleibie"));
    cmbdanwei = shownText(this, QStringLiteral("cmbdanwei"));

    auto* grid = new QGridLayout(this);
    AddLabelledBox(grid, 0, 0, "Label1", "销售序号:", txt[0]);
    AddLabelledBox(grid, 0, 1, "Label2", "销售时间:", dt);
    AddLabelledBox(grid, 1, 0, "Label3", "货品编号:", txt[1]);
    AddLabelledBox(grid, 1, 1, "Label4", "货品名:", txt[2]);
    AddLabelledBox(grid, 2, 0, "Label5", "货品类别:", cmbleibie);
    AddLabelledBox(grid, 2, 1, "Label6", "成本单价:", txt[3]);
    AddLabelledBox(grid, 3, 0, "Label7", "销售单价:", txt[4]);
    AddLabelledBox(grid, 3, 1, "Label8", "销售量:", txt[5]);
    grid->addWidget(cmbdanwei, 3, 4);
    AddLabelledBox(grid, 4, 0, "Label9", "该种货品所得利润:", txt[6]);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    copyRow(sale);
}

void frmlookxs::copyRow(const QVariantList& sale)
{
    for (size_t i = 0; i < txt.size(); ++i) {
        txt[i]->setText(shown(sale, boxColumns[i]));
        txt[i]->setCursorPosition(0);
        txt[i]->setEnabled(false);
    }
    const QDate date = saleDate(sale);
    dt->setDate(date.isValid() ? date : dt->minimumDate());
    cmbleibie->setEditText(shown(sale, categoryColumn));
    cmbdanwei->setEditText(shown(sale, unitColumn));
    for (QWidget* w : std::initializer_list<QWidget*>{dt, cmbleibie, cmbdanwei})
        w->setEnabled(false);
}

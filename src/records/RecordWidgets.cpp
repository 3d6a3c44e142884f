#include "RecordWidgets.h"

#include "ResultGrid.h"
#include "Widgets.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>

QDateEdit* DatePicker(QWidget* parent, const QString& name)
{
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    return picker;
}

QPushButton* SearchButton(QWidget* parent, const QString& name)
{
    QPushButton* button = NamedButton(parent, name, QStringLiteral("搜"));
    QFont font = button->font();
    font.setFamilies(FontFamiliesFor(QStringLiteral("华文行楷"), font.family()));
    font.setPointSizeF(15);
    button->setFont(font);
    return button;
}

const ResultSet& GridResult(const ResultGrid& grid)
{
    static const ResultSet none;
    const auto* model = qobject_cast<const ResultModel*>(grid.model());
    return model ? model->result() : none;
}

QVariant GridValue(const ResultGrid& grid, int row, int column)
{
    const ResultSet& result = GridResult(grid);
    if (row < 1 || row > result.recordCount() || column < 0 || column >= result.fieldCount())
        return {};
    return result.value(row - 1, column);
}

std::optional<qint64> CurrentKey(const ResultGrid& grid)
{
    const int row = grid.currentRow();
    if (grid.cellText(row, 0).isEmpty())
        return std::nullopt;
    return GridValue(grid, row, 0).toLongLong();
}

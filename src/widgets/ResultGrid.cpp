/*
 * Shows query results in a read-only table and keeps two row numberings in step: the model counts
 * records from 0, while the grid counts them from 1 and gives 0 to the header. LoadGrid passes a
 * result to load, which resets the model, sizes the columns and then makes row 1 current. Removing
 * or replacing a record edits the ResultSet inside the model and signals the change, so nothing is
 * read again. An empty result still has one model row, so recordCount, not rowCount, tells whether
 * a record exists.
 */
#include "ResultGrid.h"

#include "Database.h"
#include "Dialogs.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Column widths come from this many records: measuring every row of a large result
// would cost more than reading it.
constexpr int sampledRecords = 50;
constexpr int widestColumn = 280;
constexpr int cellPadding = 24;

// A function-local static is built on first use, so an extension can be set however early in the
// start-up.
GridExtension& extension()
{
    static GridExtension installed;
    return installed;
}

FiguresExtension& figuresExtension()
{
    static FiguresExtension installed;
    return installed;
}

// The row key column is drawn like a header section, as a fixed column, so it never
// takes the selection colour.
class KeyColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the cell as a raised header section through the widget's style. The state is set
    // afresh without the selected flag, which is what keeps the selection colour out.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        // Without a widget there is no style to draw a header with, so the ordinary cell painting
        // takes over.
        if (!style) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionHeader header;
        header.initFrom(widget);
        header.rect = option.rect;
        header.state = QStyle::State_Enabled | QStyle::State_Raised;
        header.orientation = Qt::Vertical;
        header.position = QStyleOptionHeader::Middle;
        header.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, &header, widget);
        // The header control draws its text inside a margin on both sides, so the text is
        // shortened to the width that remains.
        header.text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                    option.rect.width() - 2 * margin);
        painter->save();
        style->drawControl(QStyle::CE_Header, &header, painter, widget);
        painter->restore();
    }
};

} // namespace

// The table is flat, so a valid parent has no rows. A result without fields has none either, which
// is how a grid that was never loaded differs from an empty result with its one blank row.
int ResultModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || result_.fieldCount() == 0)
        return 0;
    return std::max(result_.recordCount(), 1);
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : result_.fieldCount();
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    // With no records the blank row is row 0 and recordCount is 0, so it stops here and never
    // reaches the ResultSet.
    if (!index.isValid() || index.row() >= result_.recordCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return result_.text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return result_.isNumber(index.row(), index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < result_.fieldCount())
        return result_.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The reset makes the view drop its current index and selection, so the caller has to set a
// current row again.
void ResultModel::setResult(ResultSet result)
{
    beginResetModel();
    result_ = std::move(result);
    endResetModel();
}

void ResultModel::removeRecord(int record)
{
    if (record < 0 || record >= result_.recordCount())
        return;
    // The model has one row before and after this removal, since rowCount never falls below 1
    // while there are fields. Announcing a removed row would contradict that count, so only the
    // cells are reported as changed.
    if (result_.recordCount() == 1) {
        // The blank row takes the record's place.
        result_.removeRecord(record);
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
        return;
    }
    beginRemoveRows({}, record, record);
    result_.removeRecord(record);
    endRemoveRows();
}

void ResultModel::replaceRecord(int record, const ResultSet& oneRow)
{
    if (record < 0 || record >= result_.recordCount())
        return;
    // If this throws, the signal below is skipped and the view is not told of a change.
    result_.replaceRecord(record, oneRow);
    emit dataChanged(index(record, 0), index(record, columnCount() - 1));
}

ResultGrid::ResultGrid(QWidget* parent) : QTableView(parent), model_(new ResultModel(this))
{
    setModel(model_);
    setItemDelegateForColumn(0, new KeyColumnDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several records can be chosen for a copy; a click still makes one the current record.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab leaves the grid for the next widget instead of stepping through the cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for every row spares the view from measuring each of them; a font height of
    // 16 gives rows of 22 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true); // no empty strip after the last column
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { emit rowClicked(index.row() + 1); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(index.row() + 1); });
    // Runs last, so the extension meets a grid with its model, headers and signals in place but
    // nothing loaded: rows() is still 0.
    if (extension())
        extension()(*this);
}

// The parameter hides the accessor of the same name, hence the qualified call. Grids that already
// exist keep what they were given.
void ResultGrid::setExtension(GridExtension extension)
{
    ::extension() = std::move(extension);
}

int ResultGrid::rows() const
{
    // Three records give 4, an empty result gives 1 + 1 = 2, and a model without fields gives 0.
    const int modelRows = model_->rowCount();
    return modelRows ? modelRows + 1 : 0;
}

int ResultGrid::columns() const
{
    return model_->columnCount();
}

QString ResultGrid::cellText(int row, int column) const
{
    const ResultSet& result = model_->result();
    // Row 1 of an empty result fails the last test (1 > 0), so the blank row reads as empty text.
    if (column < 0 || column >= result.fieldCount() || row < 0 || row > result.recordCount())
        return {};
    return row == 0 ? result.fieldName(column) : result.text(row - 1, column);
}

int ResultGrid::currentRow() const
{
    if (model_->rowCount() == 0)
        return 0;
    const QModelIndex current = currentIndex();
    // A grid with rows but no current index answers row 1.
    return current.isValid() ? current.row() + 1 : 1;
}

void ResultGrid::setCurrentRow(int row)
{
    if (row < 1 || row >= rows())
        return;
    // Keeps the operator's column; after a reset there is no current index, its column is -1, and
    // column 0 is used.
    const QModelIndex index = model_->index(row - 1, std::max(currentIndex().column(), 0));
    // A highlighted blank row would look like a record.
    const bool blank = model_->result().recordCount() == 0;
    selectionModel()->setCurrentIndex(index, blank ? QItemSelectionModel::Clear
                                                   : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ResultGrid::removeRow(int row)
{
    const int records = model_->result().recordCount();
    if (row < 1 || row > records)
        return;
    // Read before the removal, because the selection model moves the current index itself when its
    // row goes.
    const int current = currentRow();
    model_->removeRecord(row - 1);
    // Rows below the removed one move up; the current row stays with its record, or on
    // the neighbour that takes the removed row's place.
    const int next = current > row ? current - 1 : std::min(current, rows() - 1);
    // With 5 records, removing row 2 while on row 4 gives 3, the same record; removing row 5 while
    // on it gives 4. Selecting the row also replaces a selection of several rows.
    setCurrentRow(std::max(next, 1));
}

void ResultGrid::replaceRow(int row, const ResultSet& oneRow)
{
    if (row < 1 || row > model_->result().recordCount())
        return;
    // Only an empty result with the same number of fields means the record is gone. An empty one
    // of another shape goes on to replaceRecord, so the mismatch is not taken for a deletion.
    if (oneRow.isEmpty() && oneRow.fieldCount() == columns())
        removeRow(row);
    else
        model_->replaceRecord(row - 1, oneRow);
}

void ResultGrid::load(ResultSet result)
{
    // The new result must be in the model before the columns are measured and before row 1 can be
    // made current.
    model_->setResult(std::move(result));
    sizeColumns();
    scrollToTop();
    setCurrentRow(1);
}

// The header stays, and the column widths: the next load sets them again.
void ResultGrid::clearRecords()
{
    // The field names are read from the old result before it is replaced. Before the first load
    // there are none, and the call below is then ignored.
    model_->setResult(ResultSet(model_->result().fieldNames()));
    setCurrentRow(1);
}

// Each column takes the widest of its header and its sampled cells, up to a limit. A header of 60
// with margins of 8 needs 60 + 8 + 24 = 92; a cell of 120 raises that to 144, and one of 400 would
// need 424 but is cut to 280. Widths the operator dragged are overwritten.
void ResultGrid::sizeColumns()
{
    const ResultSet& result = model_->result();
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics heads = horizontalHeader()->fontMetrics();
    const int headMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    const int sample = std::min(result.recordCount(), sampledRecords);
    for (int c = 0; c < result.fieldCount(); ++c) {
        int width = heads.horizontalAdvance(result.fieldName(c)) + headMargin + cellPadding;
        for (int r = 0; r < sample; ++r)
            width = std::max(width, cells.horizontalAdvance(result.text(r, c)) + cellPadding);
        horizontalHeader()->resizeSection(c, std::min(width, widestColumn));
    }
}

void SetFiguresExtension(FiguresExtension extension)
{
    figuresExtension() = std::move(extension);
}

// figures is handed on without being called here; with no extension set it is dropped and the list
// is never made.
void OfferFigures(QWidget& shownIn, std::function<ResultSet()> figures)
{
    if (figuresExtension())
        figuresExtension()(shownIn, std::move(figures));
}

void LoadGrid(ResultGrid& grid, ResultSet result)
{
    // A result handed over whole has no statement behind it, so an earlier one must not remain.
    grid.statement_.reset();
    grid.load(std::move(result));
}

void LoadGrid(ResultGrid& grid, const std::function<Query()>& query)
{
    const BlockRecycling recycling; // the old result's memory is the new one's
    Query next = query(); // one that fails to prepare leaves the list
    // The text and parameters are taken before next is given up to read(). They are stored before
    // reading, so a failed read leaves the new statement with the emptied grid.
    grid.statement_ = GridStatement{next.sql(), next.params()};
    grid.clearRecords();
    grid.load(std::move(next).read());
}

// The reference is to the model's own result, so its contents change with the next load or
// removal. A grid with some other model gets a shared empty result.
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
    // An unloaded grid (row 0, no fields) and the blank row both read as empty text here, so
    // neither yields a key.
    if (grid.cellText(row, 0).isEmpty())
        return std::nullopt;
    return GridValue(grid, row, 0).toLongLong();
}

QVariantList CurrentRecord(const ResultGrid& grid)
{
    const int row = grid.currentRow();
    const ResultSet& result = GridResult(grid);
    if (row < 1 || row > result.recordCount())
        return {};
    QVariantList values;
    for (int field = 0; field < result.fieldCount(); ++field)
        values << result.value(row - 1, field);
    return values;
}

bool DeleteCurrentRecord(Dialogs& dialogs, QWidget* window, ResultGrid& grid,
                         const std::function<void(qint64 key)>& remove)
{
    const std::optional<qint64> key = CurrentKey(grid);
    if (!key) {
        Notice(dialogs, window, QStringLiteral("没有可以删除的记录。"), NoticeTitle);
        return false;
    }
    if (!Ask(dialogs, window, QStringLiteral("您确实要删除这条记录吗？"), NoticeTitle))
        return false;
    // The data file comes first: if remove throws, the row stays in the grid and still matches the
    // stored record.
    remove(*key);
    grid.removeRow(grid.currentRow());
    return true;
}

#pragma once

#include "Database.h"
#include "ResultSet.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <optional>

class Dialogs;
class ResultGrid;

// The statement a list was read by, to read it again as it comes.
struct GridStatement {
    QString sql;
    Params params;
};

// What every grid offers beyond its list (the entries of its right-click menu), given to
// each grid as it is made; none until the program sets one.
using GridExtension = std::function<void(ResultGrid& grid)>;

// The same for figures a window shows another way (a chart): given where they are shown and
// the figures as a list, made when wanted. None until the program sets one.
using FiguresExtension = std::function<void(QWidget& shownIn, std::function<ResultSet()> figures)>;
void SetFiguresExtension(FiguresExtension extension);
// Gives shownIn what every list offers, for figures.
void OfferFigures(QWidget& shownIn, std::function<ResultSet()> figures);

// Shows a ResultSet as it is: cell text is made only when a cell is drawn, so a large
// result costs no more than the ResultSet itself.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model rows: the records, or one blank row when there are none.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const ResultSet& result() const { return result_; }
    void setResult(ResultSet result);
    void removeRecord(int record);
    void replaceRecord(int record, const ResultSet& oneRow);

private:
    ResultSet result_;
};

// The list every window shows its records in, addressed as the windows have always done:
// row 0 is the header row, rows 1..rows()-1 the records, column 0 the row key. An empty
// result shows the header and one blank row, so an empty first cell means "no record".
class ResultGrid : public QTableView {
    Q_OBJECT
public:
    explicit ResultGrid(QWidget* parent = nullptr);

    // The header row included: records + 1, or 2 for an empty result; 0 before any load.
    int rows() const;
    int columns() const;
    // Row 0 gives the field name; a row or column outside the grid gives empty text.
    QString cellText(int row, int column) const;

    // The row the operator is on: 1..rows()-1, so it may be the blank row of an empty
    // result. A load puts it on row 1. 0 only before any load.
    int currentRow() const;
    // Moves to a record row and selects it, or to the blank row, which is never shown
    // selected; any other row is ignored.
    void setCurrentRow(int row);

    // Takes one record row out without reading the table again; the rows below move up
    // and the current row stays on a neighbour. The last record leaves one blank row.
    // Row 0 and rows outside the records are ignored.
    void removeRow(int row);
    // Rewrites one record row from oneRow, that record read again with the same fields,
    // without reading the others; the current row stays. An empty oneRow (the record is
    // gone) takes the row out as removeRow does. Row 0 and rows outside the records are
    // ignored; oneRow of other fields or of several records throws ProgrammingError.
    void replaceRow(int row, const ResultSet& oneRow);

    // The statement the list on show was read by; none when the list was handed over
    // whole (LoadGrid with a result) or has not been read yet.
    const std::optional<GridStatement>& statement() const { return statement_; }

    // Every grid made from now on gets extension; an empty one ends that.
    static void setExtension(GridExtension extension);

signals:
    // Grid rows as above; the blank row of an empty result is row 1.
    void rowClicked(int row);
    void rowDoubleClicked(int row);

private:
    friend void LoadGrid(ResultGrid& grid, ResultSet result);
    friend void LoadGrid(ResultGrid& grid, const std::function<Query()>& query);
    void load(ResultSet result);
    void clearRecords();
    void sizeColumns();

    ResultModel* model_;
    std::optional<GridStatement> statement_;
};

// Shows result in grid in place of what it showed before.
void LoadGrid(ResultGrid& grid, ResultSet result);
// The same for a re-load: frees what grid shows once query has prepared and bound its
// statement and before it reads a row, so the old result and the new one are never held together. A
// statement that fails to start (prepare, bind) leaves the old list as it was; one that
// fails while reading leaves the old header over one blank row. Either way the DbError
// goes on to the caller, which shows the engine's text.
void LoadGrid(ResultGrid& grid, const std::function<Query()>& query);

// The records grid holds, less those deleted from it since it was filled.
const ResultSet& GridResult(const ResultGrid& grid);
// The value under a cell of a record row; null for row 0, the blank row and outside the grid.
QVariant GridValue(const ResultGrid& grid, int row, int column);
// The row key in the first cell of the current row; none when the row holds no record.
std::optional<qint64> CurrentKey(const ResultGrid& grid);
// The values of the current row's record, field by field; none for the blank row.
QVariantList CurrentRecord(const ResultGrid& grid);

// Deletes the record of the current row as every list does: a row without a record is
// reported, the operator is asked, remove(key) deletes it from the data file and the row
// leaves the grid without a re-load. True when it was deleted.
bool DeleteCurrentRecord(Dialogs& dialogs, QWidget* window, ResultGrid& grid,
                         const std::function<void(qint64 key)>& remove);

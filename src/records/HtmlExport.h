#pragma once

#include "HtmlTable.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

class QWidget;
struct AppContext;

// Writes the records of rows to an HTML file the operator names in a save dialog, and
// tells the operator how it went. True when the file was written; a failure throws.
bool ExportResultToHtml(AppContext& ctx, QWidget* parent, const RowReader& rows);

// The progress of a long export: nothing for a short one; once it has run longer than
// showAfterMs, a dialog with the count so far and a cancel button.
class ExportProgress {
public:
    explicit ExportProgress(QWidget* parent, int showAfterMs = 500);
    ~ExportProgress();
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    // Told the count after each record; false once the operator cancelled.
    bool keepGoing(qint64 records);
    QProgressDialog* dialog() const { return dialog_; }

private:
    void show();

    QWidget* parent_;
    int showAfterMs_;
    QElapsedTimer started_;
    QElapsedTimer lastUpdate_;
    QPointer<QProgressDialog> dialog_;
};

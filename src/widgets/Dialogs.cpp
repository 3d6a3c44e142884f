/*
 * Puts the program's own message, file, print and progress requests into Qt's widgets and brings
 * the answers back as plain values. The toQt and fromQt functions translate between the two sets
 * of enums around QtDialogs::message, which Notice, Ask and ShowFailure reach through the Dialogs
 * interface. The Dialogs versions of folderName, print and preview answer as a cancel, while
 * progress gives a working window. The dialogs block until the operator answers; a progress object
 * instead lives as long as its caller keeps it.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QUrl>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QMessageBox::Icon toQt(MessageIcon icon)
{
    // Without a default case the compiler can warn when a new MessageIcon has no branch here.
    switch (icon) {
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

Answer fromQt(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return Answer::Ok;
    }
}

// The hourglass at once, the window when it is due; the events in between keep it drawn.
class WindowProgress : public Progress {
public:
    WindowProgress(QWidget* parent, const ProgressSpec& spec) : parent_(parent), spec_(spec)
    {
        // Qt stacks override cursors, so this one must be matched by exactly one restore, which
        // the destructor makes.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        started_.start();
    }
    ~WindowProgress() override
    {
        // The pointer is null when no window was due, or when the parent has already destroyed it;
        // deleting null does nothing.
        delete window_;
        QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and delete the same window.
    WindowProgress(const WindowProgress&) = delete;
    WindowProgress& operator=(const WindowProgress&) = delete;

    // The time is checked only here, so a task that does not call step() never gets its window.
    // With showAfterMs at 500, a task done after 300 ms shows the hourglass alone.
    void step() override
    {
        if (!window_) {
            if (started_.elapsed() < spec_.showAfterMs)
                return;
            show();
        }
        // Events are handled at most once in 50 ms, so a task may call step() for each small piece
        // of work at little cost. Handling them can run timers and other handlers in the middle of
        // the task.
        if (drawn_.elapsed() >= 50) {
            QApplication::processEvents();
            drawn_.start();
        }
    }

private:
    void show()
    {
        // Minimum and maximum both 0 make a busy bar without a percentage, since the length of the
        // task is not known.
        window_ = new QProgressDialog(spec_.text, QString(), 0, 0, parent_);
        window_->setObjectName(QStringLiteral("progress"));
        window_->setWindowTitle(spec_.title);
        window_->setCancelButton(nullptr);
        window_->setWindowModality(Qt::WindowModal);
        window_->setMinimumDuration(0);
        window_->setAutoReset(false);
        window_->setAutoClose(false);
        window_->show();
        QApplication::processEvents();
        drawn_.start();
    }

    QWidget* parent_;
    ProgressSpec spec_;
    QElapsedTimer started_;
    QElapsedTimer drawn_;
    // Becomes null by itself when the parent deletes the window first.
    QPointer<QProgressDialog> window_;
};

// Each place is put at the front, so the last one ends up on top: places A and B give B, A, then
// the folders already there. A place already in the list keeps its position.
void offerPlaces(QFileDialog& dialog, const QStringList& places)
{
    if (places.isEmpty())
        return;
    QList<QUrl> urls = dialog.sidebarUrls();
    for (const QString& place : places)
        if (!urls.contains(QUrl::fromLocalFile(place)))
            urls.prepend(QUrl::fromLocalFile(place));
    dialog.setSidebarUrls(urls);
}

// Qt's own dialog (a desktop's may not be told how to sort) in its detail view, sorted by
// the time each file was last written, newest at the top.
void listNewestFirst(QFileDialog& dialog)
{
    // This has to come before the lookup of the tree view, which exists only in Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    constexpr int modifiedColumn = 3;
    // The view is found by the object name Qt gives it; if it is not found, the dialog still
    // works, without the sorting.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        view->sortByColumn(modifiedColumn, Qt::DescendingOrder);
        // The time is what the list is chosen by: never cut short.
        view->header()->setSectionResizeMode(modifiedColumn, QHeaderView::ResizeToContents);
    }
    dialog.resize(std::max(dialog.width(), 760), dialog.height());
}

} // namespace

std::unique_ptr<Progress> Dialogs::progress(QWidget* parent, const ProgressSpec& spec)
{
    return std::make_unique<WindowProgress>(parent, spec);
}

Answer QtDialogs::message(QWidget* parent, const QString& title, const QString& text, MessageIcon icon,
                          MessageButtons buttons)
{
    QMessageBox box(toQt(icon), title, text, toQt(buttons), parent);
    // Closing an OK/Cancel box with Esc gives Cancel, which fromQt passes on.
    const int result = box.exec();
    // Closing the box with Esc or its close box counts as the cautious answer.
    if (buttons == MessageButtons::YesNo && result != QMessageBox::Yes)
        return Answer::No;
    return fromQt(result);
}

QString QtDialogs::saveFileName(QWidget* parent, const FileDialogSpec& spec)
{
    QFileDialog dialog(parent, spec.title, spec.folder, spec.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds this suffix to a typed name that has none.
    dialog.setDefaultSuffix(spec.defaultSuffix);
    // Qt's option is the negative of the field, hence the "!".
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.confirmOverwrite);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString QtDialogs::openFileName(QWidget* parent, const FileDialogSpec& spec)
{
    QFileDialog dialog(parent, spec.title, spec.folder, spec.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    offerPlaces(dialog, spec.places);
    if (spec.newestFirst)
        listNewestFirst(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString QtDialogs::folderName(QWidget* parent, const FileDialogSpec& spec)
{
    QFileDialog dialog(parent, spec.title, spec.folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString Dialogs::folderName(QWidget*, const FileDialogSpec&)
{
    return {};
}

bool Dialogs::print(QWidget*, QPrinter&)
{
    return false;
}

bool QtDialogs::print(QWidget* parent, QPrinter& printer)
{
    // The operator's choices are stored in printer; the caller does the painting afterwards.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool Dialogs::preview(QWidget*, const QString&, const std::function<void(QPrinter&)>&)
{
    return false;
}

bool QtDialogs::preview(QWidget* parent, const QString& title, const std::function<void(QPrinter&)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("preview"));
    dialog.setWindowTitle(title);
    auto* view = new QPrintPreviewWidget(&printer, &dialog);
    // Capturing paint by reference holds because exec() below returns before paint goes out of
    // scope. The signal can come again while the preview is open, so paint must be able to draw
    // the document repeatedly.
    QObject::connect(view, &QPrintPreviewWidget::paintRequested, &dialog, [&](QPrinter* p) { paint(*p); });
    auto* print = new QPushButton(QStringLiteral("打印(&P)"), &dialog);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), &dialog);
    // The button only ends the preview with a yes; nothing is printed here, and the caller acts on
    // the true result.
    QObject::connect(print, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(view);
    layout->addLayout(buttons);
    dialog.resize(720, 640);
    return dialog.exec() == QDialog::Accepted;
}

void Notice(Dialogs& dialogs, QWidget* parent, const QString& text, const QString& title)
{
    dialogs.message(parent, title, text, MessageIcon::Exclamation, MessageButtons::Ok);
}

bool Ask(Dialogs& dialogs, QWidget* parent, const QString& text, const QString& title)
{
    // Only a Yes counts; QtDialogs reports a closed box as No.
    return dialogs.message(parent, title, text, MessageIcon::Question, MessageButtons::YesNo) == Answer::Yes;
}

void ShowFailure(Dialogs& dialogs, QWidget* parent, const QString& text)
{
    dialogs.message(parent, QStringLiteral("Kestrova"), text, MessageIcon::None, MessageButtons::Ok);
}

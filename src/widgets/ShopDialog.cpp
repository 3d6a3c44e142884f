/*
 * Gives windows a common way to register handlers for clicks and keys. Registration stores a
 * handler under its box and installs this dialog as the box's event filter; eventFilter then looks
 * the box up on each key press, asking the key filter first and the Enter handler second. Click
 * handlers, Enter handlers and firstShow all run through guard.
 */
#include "ShopDialog.h"

#include "AppContext.h"
#include "Guard.h"
#include "Text.h"
#include "Widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>

ShopDialog::ShopDialog(AppContext& ctx, const QString& objectName, const QString& title, QWidget* parent)
    : QDialog(parent), ctx_(ctx)
{
    setObjectName(objectName);
    setWindowTitle(title);
    MakeFixedDialog(this);
}

bool ShopDialog::guard(const std::function<void()>& handler)
{
    return Guarded(*ctx_.dialogs, this, handler);
}

void ShopDialog::onClick(QAbstractButton* button, std::function<void()> handler)
{
    connect(button, &QAbstractButton::clicked, this, [this, handler = std::move(handler)] { guard(handler); });
}

// A box may have both an Enter handler and a key filter; the event filter is still installed once.
void ShopDialog::watch(QWidget* box)
{
    box->removeEventFilter(this);
    box->installEventFilter(this);
}

// A second handler for the same box replaces the first.
void ShopDialog::onEnter(QWidget* box, std::function<void()> handler)
{
    enterHandlers_[box] = std::move(handler);
    watch(box);
}

void ShopDialog::onEnterIfFilled(QWidget* box, std::function<void()> handler)
{
    // The box is tested at each key press. Enter in an empty box is still consumed, so it cannot
    // reach a default button.
    onEnter(box, [box, handler = std::move(handler)] {
        if (IsFilled(box))
            handler();
    });
}

void ShopDialog::enterMovesTo(QWidget* box, QWidget* next)
{
    onEnterIfFilled(box, [next] { next->setFocus(); });
}

void ShopDialog::filterKeys(QWidget* box, std::function<bool(QKeyEvent*)> filter)
{
    keyFilters_[box] = std::move(filter);
    watch(box);
}

void ShopDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        // Set before the call, so a firstShow that fails is not run again at the next show.
        shown_ = true;
        guard([this] { firstShow(); });
    }
}

void ShopDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !escapeCloses_)
        return;
    QDialog::keyPressEvent(event);
}

bool ShopDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (const auto f = keyFilters_.find(watched); f != keyFilters_.end() && f->second(key))
        return true;
    // Reached only when the key filter let the key through.
    if (const auto h = enterHandlers_.find(watched); h != enterHandlers_.end() && IsEnterKey(key)) {
        guard(h->second);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool IsFilled(const QWidget* box)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(box))
        return !TrimBlanks(line->text()).isEmpty();
    if (const auto* list = qobject_cast<const QComboBox*>(box))
        return !TrimBlanks(list->currentText()).isEmpty();
    if (const auto* text = qobject_cast<const QTextEdit*>(box))
        return !TrimBlanks(text->toPlainText()).isEmpty();
    // Other kinds of widget count as filled, so onEnterIfFilled always runs their handler.
    return true;
}

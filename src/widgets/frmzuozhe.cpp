/*
 * Fills the about dialog from the settings: nickname, contact and a home-page line of caption and
 * link.
 */
#include "frmzuozhe.h"

#include "AppContext.h"
#include "LinkLabel.h"
#include "Widgets.h"

#include <QBoxLayout>
#include <QLabel>

frmzuozhe::frmzuozhe(AppContext& ctx, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmzuozhe"));
    setWindowTitle(QStringLiteral("关于作者"));
    MakeFixedDialog(this);
    const QString song = QStringLiteral("宋体");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NamedLabel(this, "Label4", "网名:" + ctx.settings.makerNickname, song, 14));
    layout->addWidget(NamedLabel(this, "Label3", ctx.settings.makerContact, song, 14));
    auto* home = new QHBoxLayout;
    QLabel* Label2 = NamedLabel(this, "Label2", "主页:", song, 14);
    home->addWidget(Label2);
    LinkLabel* Label1 = HomePageLink(this, ctx, QStringLiteral("Label1"), QStringLiteral("blue"));
    QFont font = Label1->font();
    // The link's current family goes last, as the fallback behind the caption's font.
    font.setFamilies(FontFamiliesFor(song, font.family()));
    font.setPointSize(14);
    Label1->setFont(font);
    home->addWidget(Label1);
    // Takes both widgets, so the caption is never left without its link.
    ShowHomePageIfSet(ctx, Label2, Label1);
    home->addStretch();
    layout->addLayout(home);
    layout->setContentsMargins(24, 18, 24, 18);
    // Ties the dialog to its contents' size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

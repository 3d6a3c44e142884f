/*
 * Builds a fixed-size dialog as a two-column grid: the nickname and contact lines span both
 * columns, and the home page caption sits beside its link.
 */
#include "frmzuozhe.h"

#include "AppContext.h"
#include "LinkLabel.h"
#include "Widgets.h"

#include <QGridLayout>
#include <QLabel>

frmzuozhe::frmzuozhe(AppContext& ctx, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmzuozhe"));
    setWindowTitle(QStringLiteral("关于作者"));
    MakeFixedDialog(this);
    const QString song = QStringLiteral("宋体");
    auto* layout = new QGridLayout(this);
    layout->addWidget(NamedLabel(this, "Label4", "网名:" + ctx.settings.makerNickname, song, 14), 0, 0, 1, 2);
    layout->addWidget(NamedLabel(this, "Label3", ctx.settings.makerContact, song, 14), 1, 0, 1, 2);
    layout->addWidget(NamedLabel(this, "Label2", "主页:", song, 14), 2, 0);
    LinkLabel* Label1 = HomePageLink(this, ctx, QStringLiteral("Label1"), QStringLiteral("blue"));
    // Works on a copy of the link's own font, so only family and size change and its other
    // attributes stay.
    QFont font = Label1->font();
    font.setFamilies({song});
    font.setPointSize(14);
    Label1->setFont(font);
    layout->addWidget(Label1, 2, 1);
    // Ties the window to the layout's size hint, so longer maker texts widen the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

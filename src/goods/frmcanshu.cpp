/*
 * Runs the window that maintains the brand, category and unit lists. One set of methods serves all
 * pages: a Page holds the controls, and its PageSpec says which list it works on and what its
 * messages say. buildPage joins the two and connects the buttons, firstShow loads the live lists,
 * and add and remove reload their list after each change. What is shown thus comes from the table
 * and is not patched by hand.
 */
#include "frmcanshu.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "Text.h"
#include "Widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// What one page shows and, for the three lists, what its messages say. A message that holds
// the operator's text is given as the pieces on either side of it; the lists differ in
// their punctuation on purpose.
struct frmcanshu::PageSpec {
    const char* caption;
    const char* listName;
    const char* listLabel;
    const char* boxName;
    const char* boxLabel;
    const char* addName;
    const char* delName;
    const char* closeName;
    bool live; // the last page has nothing behind its list and buttons
    ParameterList list;
    const char* empty;
    const char* tooLong;
    // The text before and after the value; around joins them, so "A" on the brand page gives
    // "已经存在货品品牌[A]".
    const char* duplicate[2];
    bool selectedByIndex; // else the selected entry's text must not be empty
    const char* noSelection;
    const char* ask[2];
};

namespace {

constexpr int MaxEntryLength = 20; // UTF-16 code units
constexpr int OpeningPage = 2;     // "货品单位"

// The pieces are UTF-8 bytes and need fromUtf8, while the operator's text is already a QString.
QString around(const char* const (&pieces)[2], const QString& text)
{
    return QString::fromUtf8(pieces[0]) + text + QString::fromUtf8(pieces[1]);
}

} // namespace

frmcanshu::frmcanshu(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmcanshu"), QStringLiteral("管理货品类别"), parent)
{
    // Static because each Page keeps a pointer to its entry, which is used long after the
    // constructor has returned.
    static const PageSpec specs[] = {
        {"货品品牌设定", "ListPinpai", "货品品牌列表：", "txtPinpai", "货品品牌：", "cmdAddPinpai", "cmdDelPinpai",
         "cmdclosepinpai", true, ParameterList::Brand, "请输入货品品牌", "您输入的品牌名过长,请重新输入.",
         {"已经存在货品品牌[", "]"}, false, "请选择列表中的品牌", {"您确实要删除货品品牌[", "]吗?"}},
        {"货品类别设定", "Listleibie", "货品类别列表：", "txtleibie", "货品类别：", "cmdaddleibie", "cmddelleibie",
         "cmdcloseleibie", true, ParameterList::Category, "请输入货品类别。", "您输入货品类别名称过长，请重新输入。",
         {"已经存在货品类别[", "]，请重新输入。"}, true, "请选中类别列表中的货品类别。",
         {"您确实要删除货品类别[", "]吗？"}},
        {"货品单位", "listdanwei", "单位列表：", "txtdanwei", "单位：", "cmdadddanwei", "cmddeldanwei",
         "cmdclosedanwei", true, ParameterList::Unit, "请输入货品单位", "您输入的货品单位名过长,请重新输入.",
         {"已经存在货品单位[", "]"}, false, "请选择列表中的单位", {"您确实要删除货品单位[", "]吗?"}},
        {"待添加...", "listzhunjia", "准驾车型列表：", "txtzhunjia", "准驾车型：", "cmdaddzhunjia", "cmddelzhunjia",
         "cmdclosezhunjia", false, ParameterList::Brand, "", "", {"", ""}, false, "", {"", ""}},
    };

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->tabBar()->setExpanding(false);
    SSTab1->setUsesScrollButtons(false); // the four captions stay in one row
    // pages_ and specs are paired by index, so both need the same length and order. The captions
    // follow the same order, and OpeningPage, 2, picks the third entry.
    for (size_t i = 0; i < pages_.size(); ++i)
        SSTab1->addTab(buildPage(pages_[i], specs[i]), QString::fromUtf8(specs[i].caption));
    SSTab1->setCurrentIndex(OpeningPage);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* frmcanshu::buildPage(Page& page, const PageSpec& spec)
{
    // Made without a parent, since addTab hands the sheet to the tab widget, which then owns it.
    auto* sheet = new QWidget;
    page.spec = &spec;
    page.entries = new QListWidget(sheet);
    page.entries->setObjectName(QString::fromUtf8(spec.listName));
    page.entries->setSelectionMode(QAbstractItemView::SingleSelection);
    page.entries->setMinimumSize(200, 220);
    page.box = new QLineEdit(sheet);
    page.box->setObjectName(QString::fromUtf8(spec.boxName));
    page.add = NamedButton(sheet, QString::fromUtf8(spec.addName), QStringLiteral("添加(&A)"));
    page.del = NamedButton(sheet, QString::fromUtf8(spec.delName), QStringLiteral("删除(&E)"));
    page.close = NamedButton(sheet, QString::fromUtf8(spec.closeName), QStringLiteral("关闭(&C)"));

    connect(page.close, &QPushButton::clicked, this, &QDialog::close);
    if (spec.live) {
        // The handlers hold page by reference. That holds up because pages_ is a member array
        // whose elements never move; a local Page or a growing vector would leave them dangling.
        onClick(page.add, [this, &page] { add(page); });
        onClick(page.del, [this, &page] { remove(page); });
        enterMovesTo(page.box, page.add);
        // A second Enter presses the button the first one moved to.
        onEnter(page.add, [button = page.add] { button->click(); });
    }

    auto* grid = new QGridLayout(sheet);
    grid->addWidget(NamedLabel(sheet, QString::fromUtf8(spec.listName) + "Label", QString::fromUtf8(spec.listLabel)),
                    0, 0);
    // The list spans rows 1 to 6 beside the box and buttons. The stretch on rows 2 and 6 takes the
    // spare height, which keeps the buttons together.
    grid->addWidget(page.entries, 1, 0, 6, 1);
    grid->addWidget(NamedLabel(sheet, QString::fromUtf8(spec.boxName) + "Label", QString::fromUtf8(spec.boxLabel)),
                    0, 1);
    grid->addWidget(page.box, 1, 1);
    grid->addWidget(page.add, 3, 1);
    grid->addWidget(page.del, 4, 1);
    grid->addWidget(page.close, 5, 1);
    grid->setRowStretch(2, 1);
    grid->setRowStretch(6, 1);
    grid->setColumnMinimumWidth(1, 160);
    return sheet;
}

void frmcanshu::firstShow()
{
    // The page that is not live is skipped: its spec names Brand only to fill the field, and
    // loading it would show the brands there.
    for (Page& page : pages_)
        if (page.spec->live)
            fill(page);
}

void frmcanshu::fill(Page& page)
{
    // Read before the list is cleared, so the old entries stay visible if the read throws.
    const QStringList values = ParameterValues(ctx_.database(), page.spec->list);
    page.entries->clear();
    page.entries->addItems(values);
}

void frmcanshu::add(Page& page)
{
    const PageSpec& spec = *page.spec;
    const QString value = TrimBlanks(page.box->text());
    // The trimmed value is measured, so blanks around it don't count: 20 units pass and 21 are
    // refused. These checks come before the one below, which has to query the table.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!value.isEmpty(), QString::fromUtf8(spec.empty), page.box, NoticeTitle},
                       {value.size() <= MaxEntryLength, QString::fromUtf8(spec.tooLong), page.box, NoticeTitle}}))
        return;
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!HasParameterValue(ctx_.database(), spec.list, value), around(spec.duplicate, value), page.box,
                        NoticeTitle}}))
        return;
    // Reached only with a trimmed, non-empty value that is short enough and not yet listed, as
    // AddParameterValue expects of its caller.
    AddParameterValue(ctx_.database(), spec.list, value);
    page.box->clear();
    page.box->setFocus();
    fill(page);
}

bool frmcanshu::hasSelection(const Page& page) const
{
    const QList<QListWidgetItem*> selected = page.entries->selectedItems();
    if (page.spec->selectedByIndex)
        return !selected.isEmpty();
    // On pages without selectedByIndex, a selected entry with empty text counts as no selection.
    // The category page accepts it, so such an entry can be deleted there.
    return !selected.isEmpty() && !selected.first()->text().isEmpty();
}

void frmcanshu::remove(Page& page)
{
    const PageSpec& spec = *page.spec;
    if (!hasSelection(page)) {
        Notice(*ctx_.dialogs, this, QString::fromUtf8(spec.noSelection), NoticeTitle);
        return;
    }
    // Copied out of the item, because fill clears the list and destroys its items.
    const QString value = page.entries->selectedItems().first()->text();
    if (!Ask(*ctx_.dialogs, this, around(spec.ask, value), WarningTitle))
        return;
    DeleteParameterValue(ctx_.database(), spec.list, value);
    // Reloading also drops repeated entries, since the delete removes every row that holds the
    // value.
    fill(page);
}

void OpenParameterLists(AppContext& ctx, QWidget* parent)
{
    frmcanshu window(ctx, parent);
    window.exec();
}

/*
 * Builds the main window from a static menu table and routes a chosen entry by its object name:
 * five entries are handled here, the others through the opener map given to the constructor.
 * Actions are looked up by name, so the menu must be built before anything asks for an entry. The
 * constructor leaves the operator labels empty and the menu ungated; RefreshOperatorDisplay sets
 * both from the session, and open calls it again after an opener has run. A timer keeps the date
 * current, and an event filter refits the backup note when its label changes size.
 */
#include "frmmain.h"

#include "AppContext.h"
#include "Guard.h"
#include "Picture.h"
#include "Widgets.h"
#include "frmxtbb.h"
#include "frmzuozhe.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

namespace {

// The name becomes the action's object name, the key that entry, open and the opener map share;
// the caption is UTF-8 text with its & mnemonic.
struct Entry {
    const char* name;
    const char* caption;
};

struct Menu {
    const char* name;
    const char* caption;
    std::vector<Entry> entries; // a caption of "-" is a separator
};

// Built on the first call and shared by buildMenu and entryNames, so the menu and the list of
// names cannot drift apart. Names of entries that can be chosen must stay unique, since they are
// looked up by name; line7 occurs twice, but both are separators.
const std::vector<Menu>& menuTable()
{
    static const std::vector<Menu> table = {
        {"xtsz", "系统设置(&S)",
         {{"glyh", "管理用户(&M)"}, {"xgmm", "修改密码(&C)"}, {"zx", "注销用户(&Z)"}, {"line1", "-"},
          {"sjbf", "数据备份(&B)"}, {"zdbf", "自动备份(&U)"}, {"dpxx", "店铺信息(&I)"}, {"tccx", "退出程序(&E)"}}},
        {"jczl", "基础资料管理(&Z)",
         {{"jhd", "进货单(&J)"}, {"line2", "-"}, {"tjzl", "货品资料添加(&A)"}, {"hpcx", "货品资料查询(&F)"},
          {"xgzl", "货品资料修改(&X)"}, {"line4", "-"}, {"hpcs", "货品参数管理(&C)"}, {"line7", "-"},
          {"kcpd", "库存盘点(&P)"}, {"kcyj", "库存预警(&W)"}, {"tzjl", "库存调整记录(&T)"}, {"drhp", "导入货品(&I)"},
          {"line8", "-"}, {"dybq", "打印标签(&L)"}}},
        {"yyjs", "营业计算(&Y)",
         {{"xsjs", "销售计算(&X)"}, {"line5", "-"}, {"xsjl", "销售记录(&J)"}, {"ckkc", "库存记录(&C)"},
          {"jhjl", "进货记录(&A)"}, {"line6", "-"}, {"yytj", "营业统计(&T)"}, {"line7", "-"},
          {"syt", "收银台(&K)"}, {"xpcx", "小票查询(&P)"}, {"thhh", "退货换货(&R)"}}},
        {"sygj", "实用工具(&G)", {{"jsq", "计算器(&J)"}, {"jsb", "记事本(&B)"}}},
        {"about", "关于系统(&X)", {{"zuozhe", "联系作者(&Z)"}, {"xtbb", "系统版本(&B)"}}},
    };
    return table;
}

} // namespace

frmmain::frmmain(AppContext& ctx, WindowOpeners openers, QWidget* parent)
    : QMainWindow(parent), ctx_(ctx), openers_(std::move(openers))
{
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(QStringLiteral("Kestrova"));
    resize(800, 560);
    buildMenu();
    // Runs after buildMenu because entry searches the actions made there. A build without
    // assertions drops the check and leaves name unused, hence maybe_unused.
    for ([[maybe_unused]] const auto& [name, opener] : openers_)
        Q_ASSERT_X(entry(name), "frmmain", "an opener whose key is no menu entry");
    buildPicture();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &frmmain::tick);
    Timer1->start();
    // Fills in the date at once instead of leaving it blank until the first timeout; lbltime must
    // exist by now.
    tick();
}

// A separator gets its object name but no connection, so it never reaches open. The lambda
// captures the name by value, since the caller's string is gone by the time the entry is chosen.
QAction* frmmain::addEntry(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* action = caption == u"-" ? menu->addSeparator() : menu->addAction(caption);
    action->setObjectName(name);
    if (!action->isSeparator())
        connect(action, &QAction::triggered, this, [this, name] { open(name); });
    return action;
}

void frmmain::buildMenu()
{
    for (const Menu& m : menuTable()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QString::fromUtf8(m.name));
        for (const Entry& e : m.entries)
            addEntry(menu, QString::fromUtf8(e.name), QString::fromUtf8(e.caption));
    }
}

void frmmain::buildPicture()
{
    auto* Picture1 = new Picture(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    setCentralWidget(Picture1);

    const QString song = QStringLiteral("宋体");
    auto* Label1 = NamedLabel(Picture1, "Label1", "今天是:", song, 10.5);
    lbltime = NamedLabel(Picture1, "lbltime", {}, song, 10.5);
    auto* Label2 = NamedLabel(Picture1, "Label2", "正在使用:KestrovaV2.0", song, 10.5);
    auto* Label5 = NamedLabel(Picture1, "Label5", "目前正在操作的用户是:", song, 10.5);
    lblxianshi = NamedLabel(Picture1, "lblxianshi", {}, song, 10.5);
    auto* Label6 = NamedLabel(Picture1, "Label6", "您的权限为:", song, 10.5);
    lblquanxian = NamedLabel(Picture1, "lblquanxian", {}, song, 10.5);
    lblyujing = NamedLabel(Picture1, "lblyujing", {}, song, 10.5);
    lblyujing->setStyleSheet(QStringLiteral("color: red;"));
    // Stays hidden until RefreshOperatorDisplay has a note with text in it.
    lblyujing->hide();
    lblxianshi->setStyleSheet(QStringLiteral("color: red;"));
    lblquanxian->setStyleSheet(QStringLiteral("color: red;"));

    // The two mottos run down the right edge, one character a line.
    const auto motto = [&](const char* name, const QString& text, const QString& colour) {
        // Splitting on an empty separator gives the single characters plus an empty part at each
        // end. SkipEmptyParts drops those two, so eight characters make exactly eight lines with
        // no blank one above or below.
        QLabel* label = NamedLabel(Picture1, name, QString(text).split(QString(), Qt::SkipEmptyParts).join(u'\n'),
                                   QStringLiteral("方正舒体"), 18);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return label;
    };
    QLabel* Label3 = motto("Label3", QStringLiteral("软件带动社会发展"), QStringLiteral("rgb(64, 64, 0)"));
    QLabel* Label4 = motto("Label4", QStringLiteral("科技促进民族兴旺"), QStringLiteral("black"));

    // What the automatic backups have to say, unobtrusively, at the end of the date line.
    lblbeifen = NamedLabel(Picture1, "lblbeifen", {}, song, 9);
    lblbeifen->setStyleSheet(QStringLiteral("color: rgb(96, 96, 96);"));
    lblbeifen->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long note never widens the window
    lblbeifen->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The note is cut to the label's real width, which changes with the window, so eventFilter has
    // to see its resize events.
    lblbeifen->installEventFilter(this);
    auto* dateLine = new QHBoxLayout;
    dateLine->addWidget(Label1);
    dateLine->addWidget(lbltime);
    dateLine->addSpacing(24);
    dateLine->addWidget(lblyujing);
    dateLine->addSpacing(24);
    // The stretch of 1 hands the note the width left over in the line, as its ignored size hint
    // claims none.
    dateLine->addWidget(lblbeifen, 1);
    auto* userLine = new QHBoxLayout;
    for (QLabel* l : {Label2, Label5, lblxianshi, Label6, lblquanxian})
        userLine->addWidget(l);
    // The first gap goes in after Label2 and moves the later labels up by one, so index 4 then
    // falls between lblxianshi and Label6.
    userLine->insertSpacing(1, 24);
    userLine->insertSpacing(4, 24);
    userLine->addStretch();

    auto* right = new QHBoxLayout;
    right->addStretch();
    right->addWidget(Label3, 0, Qt::AlignTop);
    right->addWidget(Label4, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout(Picture1);
    column->addLayout(right);
    column->addStretch();
    column->addLayout(dateLine);
    column->addLayout(userLine);
}

// Gives null for an unknown name. RefreshOperatorDisplay uses the result unchecked, so the names
// in AdminEntries and MenuEntry::Returns must be in the menu table.
QAction* frmmain::entry(const QString& name) const
{
    return findChild<QAction*>(name);
}

QStringList frmmain::entryNames() const
{
    QStringList names;
    for (const Menu& m : menuTable())
        for (const Entry& e : m.entries)
            if (qstrcmp(e.caption, "-") != 0)
                names << QString::fromUtf8(e.name);
    return names;
}

// Works from the session as it stands at the call. The Returns line follows the loop and so has
// the last word on that entry: with returnsAdminOnly clear it is enabled for an ordinary operator
// too.
void frmmain::RefreshOperatorDisplay()
{
    for (const QString& name : AdminEntries)
        entry(name)->setEnabled(ctx_.session.isAdmin);
    // A shop may keep returns to its administrators.
    entry(MenuEntry::Returns)->setEnabled(ctx_.session.isAdmin || !ctx_.settings.returnsAdminOnly);
    lblxianshi->setText(ctx_.session.operatorName);
    lblquanxian->setText(ctx_.session.isAdmin ? QStringLiteral("管理员") : QStringLiteral("操作员"));
    if (statusNote_)
        Guarded(*ctx_.dialogs, this, [this] {
            // An empty note hides the label, so a warning that no longer holds goes away at the
            // next refresh.
            lblyujing->setText(statusNote_());
            lblyujing->setVisible(!lblyujing->text().isEmpty());
        });
}

void frmmain::showNote(const QString& text)
{
    // Set before fitNote, which reads the full text back from the tooltip; the label holds just
    // the shortened form and could not grow again from that.
    lblbeifen->setToolTip(text);
    fitNote();
}

// Right-aligned and too narrow, the label would cut off the note's first words instead.
void frmmain::fitNote()
{
    lblbeifen->setText(lblbeifen->fontMetrics().elidedText(lblbeifen->toolTip(), Qt::ElideRight, lblbeifen->width()));
}

// Refits the note on the label's own resize and still passes the event on. The new text does not
// change the width in turn, because the label's horizontal size policy is Ignored.
bool frmmain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblbeifen && event->type() == QEvent::Resize)
        fitNote();
    return QMainWindow::eventFilter(watched, event);
}

// Months and days below ten get a leading zero: 5 becomes 05.
QString frmmain::clockText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy年MM月dd日"));
}

void frmmain::tick()
{
    const QString text = clockText(QDate::currentDate());
    // The timer fires ten times a second but the text changes once a day, so an unchanged label is
    // left alone.
    if (lbltime->text() != text)
        lbltime->setText(text);
}

void frmmain::open(const QString& name)
{
    if (name == MenuEntry::Quit) {
        // The window gets its close event before the application is asked to quit.
        close();
        QApplication::quit();
    } else if (name == MenuEntry::Calculator) {
        StartTool(ctx_, this, DesktopTool::Calculator);
    } else if (name == MenuEntry::Notepad) {
        StartTool(ctx_, this, DesktopTool::TextEditor);
    } else if (name == MenuEntry::Version) {
        frmxtbb dialog(this);
        dialog.exec();
    } else if (name == MenuEntry::Maker) {
        frmzuozhe dialog(ctx_, this);
        dialog.exec();
    } else if (const auto it = openers_.find(name); it != openers_.end()) {
        // Reached just for names not matched above, so an opener registered under one of those
        // five names would never run.
        Guarded(*ctx_.dialogs, this, [&] { it->second(this); });
        // A window may have changed who is signed in (switch user).
        RefreshOperatorDisplay();
    } else {
        // An entry with neither a branch of its own nor an opener ends here, so the menu can list
        // it before its window exists.
        Notice(*ctx_.dialogs, this, QStringLiteral("此功能尚未开放。"));
    }
}

/*
 * Builds named widgets for the windows and holds small helpers they share: key tests, the home
 * page link, starting desktop tools, and window flags and placement. The builders return widgets
 * owned by the parent passed in. Actions that reach outside the program go through ctx.launcher,
 * and a failure there is shown as a notice.
 */
#include "Widgets.h"

#include "AppContext.h"
#include "LinkLabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

QStringList FontFamiliesFor(const QString& family, const QString& systemFamily)
{
    // Debian: fonts-arphic-ukai, fonts-arphic-uming and fonts-wqy-microhei.
    static const QStringList kai = {QStringLiteral("隶书"), QStringLiteral("华文行楷"), QStringLiteral("方正舒体")};
    // Order is preference: the wanted face, a substitute where one is known, then the system's. 宋体
    // gives 宋体, AR PL UMing CN, systemFamily; a name not listed here gives just itself and
    // systemFamily.
    QStringList families{family};
    if (kai.contains(family))
        families << QStringLiteral("AR PL UKai CN");
    else if (family == u"宋体")
        families << QStringLiteral("AR PL UMing CN");
    else if (family == u"华文彩云") // hollow strokes of a rounded hei: the nearest is a hei face
        families << QStringLiteral("WenQuanYi Micro Hei");
    families << systemFamily;
    return families;
}

QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text, const QString& family, double points)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // An empty family or a size of 0 leaves that part of the label's default font alone. The
    // default family is read before it is replaced, so it can serve as the last fallback.
    if (!family.isEmpty() || points > 0) {
        QFont font = label->font();
        if (!family.isEmpty())
            font.setFamilies(FontFamiliesFor(family, font.family()));
        if (points > 0)
            font.setPointSizeF(points);
        label->setFont(font);
    }
    return label;
}

QLineEdit* NamedTextBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QComboBox* NamedEditableList(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Text typed and confirmed with Enter stays in the edit field and is not added to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QGroupBox* NamedFrame(QWidget* parent, const QString& name, const QString& caption)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// Each pair takes two grid columns, caption then box: pair 1 uses columns 2 and 3. The box needs
// its parent beforehand, because the caption is created under the same one.
void AddLabelledBox(QGridLayout* grid, int row, int pair, const char* name, const char* caption, QWidget* box)
{
    grid->addWidget(NamedLabel(box->parentWidget(), name, caption), row, pair * 2, Qt::AlignRight);
    grid->addWidget(box, row, pair * 2 + 1);
}

QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // In a dialog push buttons are auto-default unless told otherwise, and Enter in a text box
    // could then press one.
    b->setAutoDefault(false);
    return b;
}

bool IsEnterKey(const QEvent* event)
{
    // Must come before the cast, which is valid only for key events.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// True for a printable character other than a digit or the point: "a" and "-" give true, "7" and
// "." give false. Enter, Backspace, shortcuts and keys without text give false, so editing still
// works. It judges one key, not the whole text, so a second point passes.
bool IsNonDecimalKey(const QKeyEvent* event)
{
    if (IsEnterKey(event) || event->key() == Qt::Key_Backspace)
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = event->text();
    if (typed.size() != 1 || !typed.at(0).isPrint())
        return false;
    return !QStringLiteral("0123456789.").contains(typed.at(0));
}

LinkLabel* HomePageLink(QWidget* parent, AppContext& ctx, const QString& name, const QString& colour)
{
    auto* link = new LinkLabel(ctx.settings.homePageAddress, parent);
    link->setObjectName(name);
    link->setStyleSheet(QStringLiteral("color: %1; text-decoration: underline;").arg(colour));
    link->setCursor(Qt::PointingHandCursor);
    // ctx is held by reference and must outlive parent. The address is read again at each click,
    // while the link's text was fixed when it was made.
    QObject::connect(link, &LinkLabel::clicked, parent, [&ctx, parent] { OpenHomePage(ctx, parent); });
    return link;
}

// Only hides; with an address set both widgets are left as they are. An address of blanks counts
// as none.
void ShowHomePageIfSet(const AppContext& ctx, QWidget* caption, QWidget* link)
{
    if (!ctx.settings.homePageAddress.trimmed().isEmpty())
        return;
    caption->hide();
    link->hide();
}

void OpenHomePage(AppContext& ctx, QWidget* parent)
{
    if (!ctx.launcher->openAddress(ctx.settings.homePageAddress))
        Notice(*ctx.dialogs, parent, QStringLiteral("无法打开网页浏览器: %1").arg(ctx.settings.homePageAddress));
}

void StartTool(AppContext& ctx, QWidget* parent, DesktopTool tool)
{
    const QString& configured = tool == DesktopTool::Calculator ? ctx.settings.calculatorPath : ctx.settings.notepadPath;
    const std::optional<ToolCommand> command = FindTool(tool, configured);
    if (!command)
        Notice(*ctx.dialogs, parent, MissingToolText(tool));
    else if (!ctx.launcher->startProgram(command->program, command->arguments))
        Notice(*ctx.dialogs, parent, QStringLiteral("无法启动程序: %1").arg(command->program));
}

// Replaces all window flags, leaving a title and a close button. Qt hides a visible window when
// its flags change, so this belongs before the first show. It sets no size limit itself.
void MakeFixedDialog(QWidget* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void CentreOnScreen(QWidget* window)
{
    // Moves the window by the distance between the two centres: with the screen's at (960, 520),
    // the frame's at (400, 300) and the window at (100, 100), it goes to (660, 320).
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->frameGeometry().center() + window->pos());
}

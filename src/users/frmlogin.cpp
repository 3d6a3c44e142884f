#include "frmlogin.h"

#include "AppContext.h"
#include "DbError.h"
#include "LinkLabel.h"
#include "Md5Hex.h"
#include "Widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmlogin::frmlogin(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmlogin"));
    setWindowTitle(QStringLiteral("用户登陆"));
    MakeFixedDialog(this);

    const QString song = QStringLiteral("宋体");
    cmbcaozuoyuan = new QComboBox(this);
    cmbcaozuoyuan->setObjectName(QStringLiteral("cmbcaozuoyuan"));
    cmbcaozuoyuan->setEditable(false);
    cmbcaozuoyuan->installEventFilter(this);
    txtpassword = new QLineEdit(this);
    txtpassword->setObjectName(QStringLiteral("txtpassword"));
    txtpassword->setEchoMode(QLineEdit::Password);
    txtpassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*", as the shop is used to
    txtpassword->installEventFilter(this);
    cmdlogin = NamedButton(this, QStringLiteral("cmdlogin"), QStringLiteral("登陆(&L)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("退出(&Q)"));
    connect(cmdlogin, &QPushButton::clicked, this, &frmlogin::signIn);
    connect(cmdclose, &QPushButton::clicked, this, &frmlogin::quit);

    auto* grid = new QGridLayout(this);
    grid->addWidget(NamedLabel(this, "Label1", "用户登陆", "隶书", 24), 0, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(NamedLabel(this, "Label2", "用  户:"), 1, 0);
    grid->addWidget(cmbcaozuoyuan, 1, 1, 1, 2);
    grid->addWidget(NamedLabel(this, "Label3", "密  码:"), 2, 0);
    grid->addWidget(txtpassword, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdlogin);
    buttons->addWidget(cmdclose);
    grid->addLayout(buttons, 3, 0, 1, 3);
    QLabel* Label4 = NamedLabel(this, "Label4", "作者主页:", song, 10.5);
    Label4->setStyleSheet(QStringLiteral("color: blue;"));
    LinkLabel* Label5 = HomePageLink(this, ctx, QStringLiteral("Label5"), QStringLiteral("red"));
    Label5->setFont(Label4->font());
    grid->addWidget(Label4, 4, 0);
    grid->addWidget(Label5, 4, 1, 1, 2);
    grid->setColumnMinimumWidth(1, 220);
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setVerticalSpacing(10);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void frmlogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!filled_) {
        filled_ = true;
        fillOperators();
    }
}

void frmlogin::fillOperators()
{
    try {
        const ResultSet rs = ctx_.database().query(QStringLiteral("select caozuoyuan from admin"));
        for (int r = 0; r < rs.recordCount(); ++r)
            cmbcaozuoyuan->addItem(rs.text(r, QStringLiteral("caozuoyuan")));
    } catch (const DbError& e) {
        ShowFailure(*ctx_.dialogs, this, e.text());
    }
    if (cmbcaozuoyuan->count() > 0)
        cmbcaozuoyuan->setCurrentIndex(0);
    cmbcaozuoyuan->setFocus();
}

bool frmlogin::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsEnterKey(event))
        return QDialog::eventFilter(watched, event);
    if (watched == cmbcaozuoyuan)
        txtpassword->setFocus();
    else if (watched == txtpassword && !txtpassword->text().trimmed().isEmpty())
        signIn();
    return true;
}

void frmlogin::keyPressEvent(QKeyEvent* event)
{
    // Esc would end the whole program through reject(); only the close box and Quit do that.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

std::optional<Session> frmlogin::matchingOperator(const QString& name, const QString& digest)
{
    const ResultSet rs =
        ctx_.database().query(QStringLiteral("select * from admin where caozuoyuan = ?"), {name});
    // The lookup ignores letter case; the name itself must match exactly.
    if (rs.isEmpty() || rs.value(0, QStringLiteral("caozuoyuan")).toString() != name
        || rs.value(0, QStringLiteral("mima")).toString() != digest)
        return std::nullopt;
    return Session{name, rs.value(0, QStringLiteral("isguanli")).toBool()};
}

void frmlogin::signIn()
{
    const QString name = cmbcaozuoyuan->currentIndex() >= 0 ? cmbcaozuoyuan->currentText() : QString();
    const QString digest = Md5Hex(txtpassword->text().trimmed());
    std::optional<Session> signedIn;
    try {
        signedIn = matchingOperator(name, digest);
    } catch (const DbError& e) {
        ShowFailure(*ctx_.dialogs, this, e.text());
        return;
    }
    if (!signedIn) {
        Notice(*ctx_.dialogs, this, QStringLiteral("密码或管理权限有错误,请重新输入!"));
        txtpassword->setFocus();
        txtpassword->clear();
        return;
    }
    ctx_.session = *signedIn;
    Notice(*ctx_.dialogs, this, QStringLiteral("系统登陆成功!"));
    accept();
}

void frmlogin::quit()
{
    if (Ask(*ctx_.dialogs, this, QStringLiteral("退出登陆将导致不能进入系统,您确定吗?")))
        reject();
}

bool RunLogin(AppContext& ctx)
{
    frmlogin window(ctx);
    return window.exec() == QDialog::Accepted;
}

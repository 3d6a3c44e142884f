/*
 * Shows and edits the automatic backup's settings, and starts a backup on request. firstShow reads
 * the settings file into loaded_ and the controls, choices() lays the controls over a copy of
 * loaded_, and save() writes that to the file. An immediate backup uses the choices on screen,
 * saved or not. It goes through the AutoBackups object passed in, which must outlive the window
 * and whose finished signal brings the outcome back.
 */
#include "frmzidongbeifen.h"

#include "AppContext.h"
#include "AutoBackups.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* namedSpinBox(QWidget* parent, const QString& name, int from, int to, const QString& suffix)
{
    // The parent owns the box and deletes it, so callers keep a plain pointer.
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(from, to);
    box->setSuffix(suffix);
    return box;
}

QCheckBox* namedCheckBox(QWidget* parent, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QString lastText(const std::optional<BackupRecord>& last)
{
    if (!last)
        return QStringLiteral("最近一次备份: 还没有备份过");
    // Megabytes are decimal here: 12345678 bytes show as 12.3 MB. The path is filled in last
    // because a later arg() would replace a %1 that happened to stand in a folder's name.
    QString text = QStringLiteral("最近一次备份: %1, %2 MB\n%3")
                       .arg(last->when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                       .arg(double(last->size) / 1e6, 0, 'f', 1)
                       .arg(last->place);
    if (last->computer != ThisComputer()) // another till's, on a server
        text += QStringLiteral(" (在电脑 %1 上)").arg(last->computer);
    return text;
}

} // namespace

frmzidongbeifen::frmzidongbeifen(AppContext& ctx, AutoBackups& backups, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmzidongbeifen"), QStringLiteral("自动备份"), parent), backups_(backups)
{
    chkzidong = namedCheckBox(this, QStringLiteral("chkzidong"), QStringLiteral("开启自动备份"));
    txtwenjianjia = NamedTextBox(this, QStringLiteral("txtwenjianjia"));
    // Only a hint, showing the folder that default settings lead to. text() does not return it, so
    // a box left empty is saved as an empty folder.
    txtwenjianjia->setPlaceholderText(QDir::toNativeSeparators(AutoBackupSettings{}.folderIn(ctx.folder)));
    txtwenjianjia->setMinimumWidth(320);
    cmdliulan = NamedButton(this, QStringLiteral("cmdliulan"), QStringLiteral("浏览(&L)…"));
    chkguanbi = namedCheckBox(this, QStringLiteral("chkguanbi"), QStringLiteral("程序关闭时"));
    chkmeitian = namedCheckBox(this, QStringLiteral("chkmeitian"), QStringLiteral("每天一次, 在此时刻以后第一次启动时:"));
    cmbshike = new QComboBox(this);
    cmbshike->setObjectName(QStringLiteral("cmbshike"));
    // The hours go in from 0 without a gap, so an item's index is its hour: index 9 reads 09:00.
    // showChoices() and choices() rely on this, so adding or reordering items would shift the
    // saved hour.
    for (int hour = 0; hour < 24; ++hour)
        cmbshike->addItem(QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')), hour);
    spnmeiri = namedSpinBox(this, QStringLiteral("spnmeiri"), 1, 999, QStringLiteral(" 天"));
    spnmeiyue = namedSpinBox(this, QStringLiteral("spnmeiyue"), 0, 999, QStringLiteral(" 个月"));
    spntixing = namedSpinBox(this, QStringLiteral("spntixing"), 0, 365, QStringLiteral(" 天"));
    // A spin box shows this text in place of its minimum, here 0, the value at which
    // RemindOfBackup stays silent.
    spntixing->setSpecialValueText(QStringLiteral("不提醒"));
    chkfuwuqi = namedCheckBox(this, QStringLiteral("chkfuwuqi"), QStringLiteral("由本收银台备份服务器上的数据"));
    // Hidden for a data file, and given no row in the form below, but still filled and read back,
    // so saving there keeps the stored flag.
    chkfuwuqi->setVisible(!ctx.settings.keepsDataFile());
    lblzuihou = NamedLabel(this, QStringLiteral("lblzuihou"), {});
    lblzhuangtai = NamedLabel(this, QStringLiteral("lblzhuangtai"), {});
    lblzhuangtai->setWordWrap(true);
    cmdlijibeifen = NamedButton(this, QStringLiteral("cmdlijibeifen"), QStringLiteral("立即备份(&N)"));
    cmdqueding = NamedButton(this, QStringLiteral("cmdqueding"), QStringLiteral("确定(&O)"));
    cmdquxiao = NamedButton(this, QStringLiteral("cmdquxiao"), QStringLiteral("取消(&C)"));

    auto* folderLine = new QHBoxLayout;
    folderLine->addWidget(txtwenjianjia, 1);
    folderLine->addWidget(cmdliulan);
    auto* dailyLine = new QHBoxLayout;
    dailyLine->addWidget(chkmeitian);
    dailyLine->addWidget(cmbshike);
    dailyLine->addStretch();
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("备份到文件夹:"), folderLine);
    form->addRow(QStringLiteral("何时备份:"), chkguanbi);
    form->addRow(QString(), dailyLine);
    form->addRow(QStringLiteral("保留每天的备份:"), spnmeiri);
    form->addRow(QStringLiteral("另保留每月的备份:"), spnmeiyue);
    form->addRow(QStringLiteral("多久没有备份时提醒:"), spntixing);
    if (!ctx.settings.keepsDataFile())
        form->addRow(QString(), chkfuwuqi);
    auto* Frame1 = NamedFrame(this, QStringLiteral("Frame1"));
    Frame1->setLayout(form);

    auto* lastLine = new QHBoxLayout;
    lastLine->addWidget(lblzuihou, 1);
    lastLine->addWidget(cmdlijibeifen, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdqueding);
    buttons->addWidget(cmdquxiao);
    auto* window = new QVBoxLayout(this);
    window->addWidget(chkzidong);
    window->addWidget(Frame1);
    window->addLayout(lastLine);
    window->addWidget(lblzhuangtai);
    window->addLayout(buttons);
    window->setSizeConstraint(QLayout::SetFixedSize);
    MakeFixedDialog(this);

    // Both boxes lead to the same method because the hour list depends on the two together.
    connect(chkzidong, &QCheckBox::toggled, this, [this] { followSwitches(); });
    connect(chkmeitian, &QCheckBox::toggled, this, [this] { followSwitches(); });
    onClick(cmdliulan, [this] { chooseFolder(); });
    onClick(cmdlijibeifen, [this] { backUpNow(); });
    onClick(cmdqueding, [this] { save(); });
    connect(cmdquxiao, &QPushButton::clicked, this, &QDialog::close);
    // With this as context the connection ends with the window, so a backup that finishes later
    // does not reach destroyed labels. It also reports a backup that was already running when the
    // window opened. Only the last backup is refreshed, from the settings on file, so unsaved
    // edits in the controls stay.
    connect(&backups_, &AutoBackups::finished, this, [this](const AutoBackupOutcome& outcome) {
        lblzhuangtai->setText(AutoBackupNote(outcome));
        cmdlijibeifen->setEnabled(true);
        showLast(AutoBackupSettings::load(ctx_.settingsFilePath()));
    });
}

void frmzidongbeifen::firstShow()
{
    CentreOnScreen(this);
    loaded_ = AutoBackupSettings::load(ctx_.settingsFilePath());
    showChoices(loaded_);
    // If a backup is already running the button starts disabled, and the finished handler enables
    // it.
    cmdlijibeifen->setEnabled(!backups_.running());
}

void frmzidongbeifen::showChoices(const AutoBackupSettings& a)
{
    chkzidong->setChecked(a.enabled);
    txtwenjianjia->setText(QDir::toNativeSeparators(a.folder));
    chkguanbi->setChecked(a.atClose);
    chkmeitian->setChecked(a.daily);
    cmbshike->setCurrentIndex(a.dailyHour);
    // Spin boxes clamp to their range, so a stored 0 would appear here as 1, and a reminder of 500
    // days as 365; saving then writes the clamped value.
    spnmeiri->setValue(a.keep.daily);
    spnmeiyue->setValue(a.keep.monthly);
    spntixing->setValue(a.remindAfterDays);
    chkfuwuqi->setChecked(a.backsUpServer);
    // Needed besides the toggled connections: setChecked(false) on a box that is already unchecked
    // emits nothing, and the controls would stay enabled with automatic backups off.
    followSwitches();
    showLast(a);
}

void frmzidongbeifen::showLast(const AutoBackupSettings& a)
{
    lblzuihou->setText(lastText(LastShopBackup(ctx_.database(), a)));
}

void frmzidongbeifen::followSwitches()
{
    const bool on = chkzidong->isChecked();
    // The reminder's days and the immediate backup are left out on purpose of this list: both work
    // with automatic backups off.
    for (QWidget* w : std::initializer_list<QWidget*>{txtwenjianjia, cmdliulan, chkguanbi, chkmeitian, spnmeiri,
                                                      spnmeiyue, chkfuwuqi})
        w->setEnabled(on);
    cmbshike->setEnabled(on && chkmeitian->isChecked());
}

AutoBackupSettings frmzidongbeifen::choices() const
{
    // Starting from the loaded settings keeps the values of fields that have no control here.
    AutoBackupSettings a = loaded_;
    a.enabled = chkzidong->isChecked();
    // Undoes the native separators showChoices() put in: on Windows, D:\beifen with a trailing
    // space becomes D:/beifen.
    a.folder = QDir::fromNativeSeparators(txtwenjianjia->text().trimmed());
    a.atClose = chkguanbi->isChecked();
    a.daily = chkmeitian->isChecked();
    a.dailyHour = cmbshike->currentIndex();
    a.keep.daily = spnmeiri->value();
    a.keep.monthly = spnmeiyue->value();
    a.remindAfterDays = spntixing->value();
    a.backsUpServer = chkfuwuqi->isChecked();
    return a;
}

void frmzidongbeifen::chooseFolder()
{
    FileDialogSpec spec;
    spec.title = QStringLiteral("选择备份文件夹");
    // Opens at the folder the choices on screen lead to, even if they are not saved yet.
    spec.folder = choices().folderIn(ctx_.folder);
    const QString folder = ctx_.dialogs->folderName(this, spec);
    // An empty name means the dialog was cancelled; the text box then keeps what it had.
    if (!folder.isEmpty())
        txtwenjianjia->setText(QDir::toNativeSeparators(folder));
}

void frmzidongbeifen::backUpNow()
{
    // False is taken to mean that another backup is under way; the button is left as it is and
    // only the text says so.
    if (!backups_.backUpNow(choices())) {
        lblzhuangtai->setText(QStringLiteral("正在备份, 请稍候…"));
        return;
    }
    // Stays disabled until finished arrives, which also replaces the waiting text with the
    // outcome.
    cmdlijibeifen->setEnabled(false);
    lblzhuangtai->setText(QStringLiteral("正在备份, 请稍候… (收银可以照常进行)"));
}

void frmzidongbeifen::save()
{
    // Saved before closing, so if writing throws, the window stays open with the choices still in
    // it.
    choices().saveChoices(ctx_.settingsFilePath());
    close();
}

void OpenAutoBackup(AppContext& ctx, AutoBackups& backups, QWidget* parent)
{
    frmzidongbeifen window(ctx, backups, parent);
    window.exec();
}

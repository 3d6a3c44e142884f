#include "TestShop.h"

#include "Installation.h"
#include "Md5Hex.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <stdexcept>

#include "Locale.h"

TestShop::TestShop(bool demo)
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    CreateInstallation(dir_.path(), QStringLiteral("admin"), QStringLiteral("pw"), demo);
    ctx.settings = Settings::load(QDir(dir_.path()).filePath(Settings::fileName()));
    ctx.db = OpenDataFile(QDir(dir_.path()).filePath(Settings::dataFileName()), ctx.settings.databasePassword);
    ctx.dialogs = &dialogs;
    ctx.launcher = &launcher;
}

void TestShop::addOperator(const QString& name, const QString& password, bool admin)
{
    db().exec(QStringLiteral("insert into admin (caozuoyuan, mima, isguanli) values (?, ?, ?)"),
              {name, Md5Hex(password.trimmed()), admin});
}

qint64 TestShop::addGoods(const QString& no, double num, double price, const QString& name)
{
    db().exec(QStringLiteral("insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, "
                             "hBak, jiecun) values (?, '男装', ?, 'L', '件', '北屿', ?, ?, '有待添加中...', ?)"),
              {no, name, num, price, num * price});
    return db().lastInsertId();
}

void PinTestLocale()
{
    UseChinese(*QCoreApplication::instance());
}

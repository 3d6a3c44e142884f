#include "TestShop.h"

#include "Installation.h"
#include "Locale.h"
#include "Operators.h"
#include "ParameterLists.h"

#include <QCoreApplication>
#include <stdexcept>

TestShop::TestShop(bool demo)
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    CreateInstallation(dir_.path(), QStringLiteral("admin"), QStringLiteral("pw"), demo);
    ctx.folder = dir_.path();
    ctx.openDataFolder();
    ctx.dialogs = &dialogs;
    ctx.launcher = &launcher;
}

void TestShop::signIn(const QString& name)
{
    const ResultSet rs = db().query(QStringLiteral("select ID, isguanli from admin where caozuoyuan = ?"), {name});
    if (rs.isEmpty())
        throw std::runtime_error("no such operator");
    ctx.session = {name, rs.value(0, 1).toBool(), rs.value(0, 0).toLongLong()};
}

void TestShop::addOperator(const QString& name, const QString& password, bool admin)
{
    AddOperator(db(), name, password, admin);
}

void TestShop::addListValues(const QStringList& categories, const QStringList& units, const QStringList& brands)
{
    for (const QString& value : categories)
        AddParameterValue(db(), ParameterList::Category, value);
    for (const QString& value : units)
        AddParameterValue(db(), ParameterList::Unit, value);
    for (const QString& value : brands)
        AddParameterValue(db(), ParameterList::Brand, value);
}

qint64 TestShop::addGoods(const QString& no, double num, double price, const QString& name)
{
    db().exec(QStringLiteral("insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, "
                             "hBak, jiecun) values (?, '男装', ?, 'L', '件', '北屿', ?, ?, '有待添加中...', ?)"),
              {no, name, num, price, num * price});
    return db().lastInsertId();
}

QVariant TestShop::scalar(const QString& sql, const Params& params)
{
    const ResultSet rs = db().query(sql, params);
    return rs.isEmpty() ? QVariant() : rs.value(0, 0);
}

void PinTestLocale()
{
    UseChinese(*QCoreApplication::instance());
}

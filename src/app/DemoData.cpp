/*
 * Fills a new shop with sample data from one fixed table. For each goods it writes the stock row
 * and then the purchases and sales that lead to that stock, so the records add up to the quantity
 * shown. Dates are counted back from today, which keeps the demo recent whenever it is made. The
 * schema must exist already, and no transaction is opened here: the installation code calls this
 * inside its own and commits afterwards.
 */
#include "DemoData.h"

#include "Database.h"
#include "NewGoods.h"
#include "Operators.h"
#include "ShopDetails.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace {

// One row of the table below. The quantities are totals over the whole demo period, and the stock
// is derived from them, so sold must not exceed bought.
struct DemoGoods {
    const char* no;
    const char* category;
    const char* name;
    const char* spec;
    const char* unit;
    const char* brand;
    double bought; // purchased in all
    double sold;   // sold in all
    double cost;
    double price;
    const char* remark; // nullptr: none given
};

// Category, unit and brand must be spelled as in addLists, which fills the choice lists
// separately. Keep sold within the first delivery too: with 40 bought that delivery is 24, so at
// most 24 may be sold.
const DemoGoods goods[] = {
    {"NZ001", "男装", "纯棉短袖T恤", "L 白色", "件", "青岚衣舍", 40, 12, 35, 69, "夏季主推"},
    {"NZ002", "男装", "修身牛仔裤", "32 码 深蓝", "条", "北屿", 30, 9, 78, 139, nullptr},
    {"NZ003", "男装", "商务衬衫", "XL 浅蓝", "件", "青岚衣舍", 25, 6, 88, 168, nullptr},
    {"NZ004", "男装", "连帽卫衣", "XL 黑色", "件", "溪禾", 20, 8, 66, 129, "秋冬款"},
    {"NV001", "女装", "碎花连衣裙", "M 粉色", "件", "暮云裳", 30, 11, 92, 199, nullptr},
    {"NV002", "女装", "高腰阔腿裤", "S 米色", "条", "溪禾", 24, 7, 59, 119, nullptr},
    {"NV003", "女装", "针织开衫", "均码 灰色", "件", "北屿", 18, 5, 72.5, 149, "含羊毛 30%"},
    {"TZ001", "童装", "儿童运动套装", "120 cm", "套", "跃岭", 15, 4, 85, 159, nullptr},
    {"TZ002", "童装", "儿童羽绒背心", "110 cm 红色", "件", "北屿", 12, 3, 64, 128, nullptr},
    {"XZ001", "鞋类", "跑步鞋", "42 码", "双", "跃岭", 20, 6, 168, 299, nullptr},
    {"PS001", "配饰", "棒球帽", "均码", "顶", "跃岭", 30, 10, 22, 49, nullptr},
    {"PS002", "配饰", "真皮腰带", "110 cm", "条", "青岚衣舍", 16, 2, 45.8, 98, "礼盒装"},
};

void addLists(Database& db)
{
    for (const char* name : {"男装", "女装", "童装", "鞋类", "配饰"})
        db.exec(QStringLiteral("insert into leibie (leibie) values (?)"), {QString::fromUtf8(name)});
    for (const char* name : {"件", "条", "套", "双", "顶"})
        db.exec(QStringLiteral("insert into danwei (danwei) values (?)"), {QString::fromUtf8(name)});
    for (const char* name : {"青岚衣舍", "北屿", "溪禾", "暮云裳", "跃岭"})
        db.exec(QStringLiteral("insert into pinpai (pinpai) values (?)"), {QString::fromUtf8(name)});
}

void addGoods(Database& db, const DemoGoods& g)
{
    // For NZ001 this is 40 - 12 = 28, and the jiecun column gets 28 * 35 = 980.
    const double stock = g.bought - g.sold;
    const QString remark = g.remark ? QString::fromUtf8(g.remark) : PendingRemark;
    db.exec(QStringLiteral("insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, "
                           "hBak, jiecun) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {QString::fromUtf8(g.no), QString::fromUtf8(g.category), QString::fromUtf8(g.name),
             QString::fromUtf8(g.spec), QString::fromUtf8(g.unit), QString::fromUtf8(g.brand), stock, g.cost,
             remark, stock * g.cost});
}

// Two deliveries of each goods, the first about four months ago, and its sales spread over
// the months since, so that the statistics have days and months to show. The first
// delivery alone covers every sale; the last sale of each goods falls in the last week.
void addMovements(Database& db, const DemoGoods& g, int index)
{
    const QDate today = QDate::currentDate();
    const QString no = QString::fromUtf8(g.no);
    // Rounded down to whole pieces, with the rest left to the second delivery: of 16 bought, 9
    // come first and 7 later.
    const double first = std::floor(g.bought * 0.6);
    const QString insertPurchase = QStringLiteral(
        "insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum, jBak) values (?, ?, ?, ?, ?, ?)");
    // The index shifts the day a little, so deliveries fall 125 to 123 days back here and 14 to 11
    // days back below.
    db.exec(insertPurchase, {today.addDays(-125 + index % 3), no, QStringLiteral("王店长"), g.cost, first,
                             QStringLiteral("首批进货")});
    db.exec(insertPurchase, {today.addDays(-14 + index % 4), no, QStringLiteral("李小姐"), g.cost,
                             g.bought - first, QStringLiteral("补货")});
    // Oldest first, and later than the first delivery. With twelve goods the index ends at 11,
    // giving 77, 53, 29 and 4 days back; from index 41 on, the third entry would lie in the
    // future.
    const int daysBack[] = {110 - index * 3, 75 - index * 2, 40 - index, index % 7};
    // At most four sales, fewer when less was sold. This is the divisor below, so sold must be at
    // least 1.
    const int sales = int(std::min(4.0, g.sold));
    // The last sale takes what rounding leaves over: 11 sold in 4 sales become 2, 2, 2 and 5.
    const double each = std::floor(g.sold / sales);
    for (int s = 0; s < sales; ++s) {
        const double quantity = s + 1 < sales ? each : g.sold - each * (sales - 1);
        // Dates are taken from the end of daysBack, so fewer sales drop the oldest ones: 2 sales
        // use entries 2 and 3. The profit is for the whole line, for example (69 - 35) * 3 = 102.
        db.exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, xRukujia, "
                               "xXiaojia, xLirun) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {today.addDays(-daysBack[4 - sales + s]), no, QString::fromUtf8(g.name),
                 QString::fromUtf8(g.category), quantity, QString::fromUtf8(g.unit), g.cost, g.price,
                 (g.price - g.cost) * quantity});
    }
}

} // namespace

void AddDemoShop(Database& db, const QString& operatorPassword)
{
    addLists(db);
    int index = 0;
    for (const DemoGoods& g : goods) {
        addGoods(db, g);
        addMovements(db, g, index++);
    }
    AddOperator(db, QStringLiteral("xiaoli"), operatorPassword, false);
    SaveShopDetails(db, {QStringLiteral("衣恋服饰 (演示)"), QStringLiteral("幸福路 18 号"), QStringLiteral("0571-8888 6666"),
                         QStringLiteral("七天内凭小票退换")});
}

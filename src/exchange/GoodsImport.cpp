#include "GoodsImport.h"

#include "Database.h"
#include "MinimumStock.h"
#include "NumberFormat.h"
#include "ParameterLists.h"
#include "RetailPrice.h"
#include "Text.h"
#include "Transaction.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// What an entry box takes (a line edit's own limit), and what a parameter list takes.
constexpr qsizetype boxChars = 32767;
constexpr qsizetype listChars = 20;
// Goods per insert statement: one statement prepared for many rows, within what both
// engines bind.
constexpr int rowsPerInsert = 64;

const QStringList fieldNames = {
    QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("货品类别"),
    QStringLiteral("货品规格"), QStringLiteral("货品单位"), QStringLiteral("货品品牌"),
    QStringLiteral("货品数量"), QStringLiteral("入库价格"), QStringLiteral("备注"),
    QStringLiteral("零售价"),     QStringLiteral("最低库存"),
};

// Other titles a field goes by: the entry window's labels, our lists' aliases, the short forms.
const QList<QStringList> otherTitles = {
    {QStringLiteral("货品编码"), QStringLiteral("编号"), QStringLiteral("编码"), QStringLiteral("hNo")},
    {QStringLiteral("名称"), QStringLiteral("品名"), QStringLiteral("hName")},
    {QStringLiteral("类别"), QStringLiteral("hLeibie")},
    {QStringLiteral("规格"), QStringLiteral("hGuige")},
    {QStringLiteral("单位"), QStringLiteral("hDanwei")},
    {QStringLiteral("品牌"), QStringLiteral("hPinpai")},
    {QStringLiteral("数量"), QStringLiteral("库存"), QStringLiteral("库存数量"), QStringLiteral("hNum")},
    {QStringLiteral("入库价"), QStringLiteral("进货价"), QStringLiteral("成本价"), QStringLiteral("hRukujia")},
    {QStringLiteral("备注信息"), QStringLiteral("hBak")},
    {QStringLiteral("零售价格"), QStringLiteral("售价")},
    {QStringLiteral("最低库存量"), QStringLiteral("库存下限"), QStringLiteral("安全库存")},
};

// The fields every goods must have, as the entry window requires them.
const GoodsField required[] = {GoodsField::Category, GoodsField::Number, GoodsField::Unit,  GoodsField::Name,
                               GoodsField::Brand,    GoodsField::CostPrice, GoodsField::Stock};

QSet<QString> folded(const QStringList& values)
{
    QSet<QString> set;
    for (const QString& v : values)
        set.insert(v.toCaseFolded());
    return set;
}

// A goods number as lookups by number compare it, without letter case. A number of ASCII
// alone is kept as written (its letters are folded as it is hashed and compared), so the
// usual number costs no folded copy; any other is kept case-folded.
struct NumberKey {
    explicit NumberKey(const QString& number) : text(isAscii(number) ? number : number.toCaseFolded()) {}
    QString text;

    static bool isAscii(const QString& text)
    {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    }
    static char16_t folded(QChar c) { return c >= u'A' && c <= u'Z' ? char16_t(c.unicode() + 32) : c.unicode(); }
};

bool operator==(const NumberKey& a, const NumberKey& b)
{
    return std::equal(a.text.cbegin(), a.text.cend(), b.text.cbegin(), b.text.cend(),
                      [](QChar x, QChar y) { return NumberKey::folded(x) == NumberKey::folded(y); });
}

size_t qHash(const NumberKey& key, size_t seed)
{
    size_t h = seed ^ 0xcbf29ce484222325u;
    for (const QChar c : key.text)
        h = (h ^ NumberKey::folded(c)) * 0x100000001b3u;
    return h;
}

// The catalogue's numbers, each as -1: the numbers the file may not use. The file's rows
// join them as they are checked.
QHash<NumberKey, int> catalogueNumbers(const Database& db, qsizetype fileRows)
{
    QHash<NumberKey, int> numbers;
    db.forEachRow(QStringLiteral("select hNo from Huopin"), {}, [](const QStringList&) {},
                  [&numbers](RowValues row) {
                      numbers.insert(NumberKey(QString::fromUtf8(row[0].bytes)), -1);
                      return true;
                  });
    numbers.reserve(numbers.size() + fileRows);
    return numbers;
}

// One row's checks, faults appended to the plan.
class RowChecks {
public:
    RowChecks(const Database& db, const SheetTable& table, const ColumnMapping& mapping, MissingListValue missing,
              ImportPlan& plan)
        : table_(table), mapping_(mapping), missing_(missing), plan_(plan),
          numbers_(catalogueNumbers(db, table.rows.size()))
    {
        plan_.goods.reserve(table.rows.size());
        const ParameterList lists[] = {ParameterList::Category, ParameterList::Unit, ParameterList::Brand};
        for (int i = 0; i < 3; ++i)
            known_[i] = folded(ParameterValues(db, lists[i]));
    }

    void check(int r)
    {
        row_ = r;
        ImportGoods goods;
        NewGoodsEntry& e = goods.entry;
        QString retail, minimum;
        // In the order of GoodsField.
        QString* const fields[GoodsFieldCount] = {&e.number, &e.name,     &e.category, &e.spec,  &e.unit,  &e.brand,
                                                  &e.quantity, &e.price, &e.remark,   &retail, &minimum};
        const QStringList& cells = table_.rows[r];
        bool blank = true;
        for (int f = 0; f < GoodsFieldCount; ++f) {
            const int column = mapping_[size_t(f)];
            if (column >= 0 && column < cells.size())
                *fields[f] = TrimBlanks(cells[column]); // the cell itself, shared, when it has no blanks
            values_[size_t(f)] = fields[f];
            blank = blank && fields[f]->isEmpty();
        }
        if (blank)
            return;
        const qsizetype before = plan_.errors.size();
        for (const GoodsField f : required)
            if (value(f).isEmpty())
                fault(f, GoodsFieldName(f) + QStringLiteral("不能为空!"));
        for (int f = 0; f < GoodsFieldCount; ++f)
            if (value(GoodsField(f)).size() > boxChars)
                fault(GoodsField(f), QStringLiteral("长于 %1 个字符").arg(boxChars));
        goods.quantity = number(GoodsField::Stock, e.quantity, QStringLiteral("货品数量必须是数字!"));
        goods.price = number(GoodsField::CostPrice, e.price, QStringLiteral("入库价必须是数字!"));
        goods.retailPrice = notBelowZero(GoodsField::RetailPrice, retail, QStringLiteral("零售价必须是不小于 0 的数字!"));
        goods.minimumStock = notBelowZero(GoodsField::MinimumStock, minimum, QStringLiteral("最低库存必须是不小于 0 的数字!"));
        uniqueNumber(e.number);
        listValue(0, GoodsField::Category, e.category, plan_.newCategories);
        listValue(1, GoodsField::Unit, e.unit, plan_.newUnits);
        listValue(2, GoodsField::Brand, e.brand, plan_.newBrands);
        if (plan_.errors.size() == before)
            plan_.goods << std::move(goods);
    }

private:
    const QString& value(GoodsField f) const { return *values_[size_t(f)]; }
    void fault(GoodsField f, const QString& text)
    {
        const int column = mapping_[size_t(f)];
        const QString title = column < 0 ? GoodsFieldName(f) : table_.rows[0].value(column);
        plan_.errors.append({row_ + 1, title, text});
    }
    // The figure as the goods entry reads it: 0 when empty (the field is then refused as
    // missing) or refused.
    double number(GoodsField f, const QString& text, const QString& refusal)
    {
        if (text.isEmpty())
            return 0;
        const std::optional<double> value = NumberTextValue(text);
        if (!value)
            fault(f, refusal);
        return value.value_or(0);
    }
    // An optional figure that may not be negative: none when empty or refused.
    std::optional<double> notBelowZero(GoodsField f, const QString& text, const QString& refusal)
    {
        if (text.isEmpty())
            return std::nullopt;
        const std::optional<double> value = NumberTextValue(text);
        if (!value || *value < 0) {
            fault(f, refusal);
            return std::nullopt;
        }
        return value;
    }
    void uniqueNumber(const QString& number)
    {
        if (number.isEmpty())
            return;
        int& seen = numbers_[NumberKey(number)]; // 0: new here
        if (seen < 0)
            fault(GoodsField::Number, QStringLiteral("已经存在编号[%1]的货物").arg(number));
        else if (seen > 0)
            fault(GoodsField::Number, QStringLiteral("货品编号[%1]与第 %2 行重复").arg(number).arg(seen));
        else
            seen = row_ + 1;
    }
    void listValue(int list, GoodsField f, const QString& value, QStringList& added)
    {
        // Most rows repeat a few values as written: those skip the folding.
        if (value.isEmpty() || seen_[list].contains(value))
            return;
        if (known_[list].contains(value.toCaseFolded())) {
            seen_[list].insert(value);
            return;
        }
        const QString listName = GoodsFieldName(f);
        if (missing_ == MissingListValue::Refuse)
            return fault(f, QStringLiteral("[%1]不在%2表中").arg(value, listName));
        if (value.size() > listChars)
            return fault(f, QStringLiteral("[%1]长于 %2 个字符, 不能加入%3表").arg(value).arg(listChars).arg(listName));
        known_[list].insert(value.toCaseFolded());
        added << value;
    }

    const SheetTable& table_;
    const ColumnMapping& mapping_;
    MissingListValue missing_;
    ImportPlan& plan_;
    QHash<NumberKey, int> numbers_; // the catalogue's (-1) and the file's (its row)
    QSet<QString> known_[3];
    QSet<QString> seen_[3]; // values as written that are known
    std::array<const QString*, GoodsFieldCount> values_{}; // the row's, trimmed
    int row_ = 0;
};

QString insertText(qsizetype rows)
{
    QString sql = QStringLiteral("insert into Huopin (hNo, hName, hGuige, hRukujia, hLeibie, hDanwei, hNum, hPinpai, "
                                 "jiecun, hBak) values ");
    for (qsizetype r = 0; r < rows; ++r)
        sql += r == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return sql;
}

// The values of goods from..from+count, in insertText's order.
void goodsValues(const QList<ImportGoods>& goods, qsizetype from, qsizetype count, Params& values)
{
    values.clear();
    for (qsizetype i = from; i < from + count; ++i) {
        const ImportGoods& g = goods[i];
        const NewGoodsEntry& e = g.entry;
        // As the goods entry stores one: numbers read by the boxes' rule, the stock value
        // the product of exactly what the row then holds, a missing remark marked.
        values << e.number << e.name << e.spec << g.price << e.category << e.unit << g.quantity << e.brand
               << g.price * g.quantity << (e.remark.isEmpty() ? PendingRemark : e.remark);
    }
}

// Many goods a statement (the engine's statement journal is paid once a statement, not once
// a goods), and that statement prepared once for all of them.
void insertGoods(Database& db, const QList<ImportGoods>& goods)
{
    const qsizetype whole = goods.size() / rowsPerInsert * rowsPerInsert;
    qsizetype from = 0;
    db.execEach(insertText(rowsPerInsert), [&](Params& values) {
        if (from == whole)
            return false;
        goodsValues(goods, from, rowsPerInsert, values);
        from += rowsPerInsert;
        return true;
    });
    if (whole < goods.size()) {
        Params rest;
        goodsValues(goods, whole, goods.size() - whole, rest);
        db.exec(insertText(goods.size() - whole), rest);
    }
}

} // namespace

QString GoodsFieldName(GoodsField field)
{
    return fieldNames.value(int(field));
}

ColumnMapping GuessMapping(const QStringList& titles)
{
    ColumnMapping mapping;
    mapping.fill(-1);
    for (int f = 0; f < GoodsFieldCount; ++f) {
        const QStringList names = QStringList{fieldNames[f]} + otherTitles[f];
        for (int c = 0; c < titles.size() && mapping[size_t(f)] < 0; ++c)
            if (names.contains(TrimBlanks(titles[c]), Qt::CaseInsensitive))
                mapping[size_t(f)] = c;
    }
    return mapping;
}

ImportPlan PlanGoodsImport(const Database& db, const SheetTable& table, const ColumnMapping& mapping,
                           MissingListValue missing)
{
    ImportPlan plan;
    for (const GoodsField f : required)
        if (mapping[size_t(f)] < 0)
            plan.errors.append({1, GoodsFieldName(f), QStringLiteral("请为%1选择文件中的一列").arg(GoodsFieldName(f))});
    if (!plan.errors.isEmpty())
        return plan;
    RowChecks checks(db, table, mapping, missing, plan);
    for (int r = 1; r < table.rows.size(); ++r)
        checks.check(r);
    return plan;
}

int BookGoodsImport(Database& db, const ImportPlan& plan)
{
    Transaction tx(db);
    for (const QString& v : plan.newCategories)
        AddParameterValue(db, ParameterList::Category, v);
    for (const QString& v : plan.newUnits)
        AddParameterValue(db, ParameterList::Unit, v);
    for (const QString& v : plan.newBrands)
        AddParameterValue(db, ParameterList::Brand, v);
    insertGoods(db, plan.goods);
    for (const ImportGoods& g : plan.goods) {
        if (g.retailPrice)
            SetRetailPrice(db, g.entry.number, *g.retailPrice);
        if (g.minimumStock)
            SetMinimumStock(db, g.entry.number, *g.minimumStock);
    }
    tx.commit();
    return int(plan.goods.size());
}

#pragma once

#include <QString>

class Database;

// The remark stored for goods entered without one; shown like any remark.
inline const QString PendingRemark = QStringLiteral("有待添加中...");

// New goods as the entry window hands them over: texts already trimmed, quantity and
// price already proven numbers (IsNumberText).
struct NewGoodsEntry {
    QString number;
    QString name;
    QString spec;
    QString price;
    QString category;
    QString unit;
    QString quantity;
    QString brand;
    QString remark;
};

// True when a goods carries number; letter case is ignored, as every lookup by number does.
bool GoodsNumberTaken(const Database& db, const QString& number);

// Stores the goods with its opening stock and stock value, in one statement; an empty
// remark becomes PendingRemark. A number already taken is refused with a DbError.
// Gives the new row's ID.
qint64 AddNewGoods(Database& db, const NewGoodsEntry& entry);

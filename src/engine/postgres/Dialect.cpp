#include "Dialect.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

bool isWordStart(QChar c)
{
    return c == u'_' || c.isLetter();
}

bool isWordPart(QChar c)
{
    return c == u'_' || c == u'$' || c.isLetterOrNumber();
}

bool hasUpperAscii(const QString& word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

// Words that end the pattern of a like.
bool endsOperand(const QString& lower)
{
    static const QStringList words = {"order", "and", "or", "limit", "group", "having", "union", "except",
                                      "intersect", "then", "when", "else", "end", "from", "where", "offset"};
    return words.contains(lower);
}

} // namespace

namespace {

// Words after which an operand of a comparison begins.
bool startsOperand(const QString& lower)
{
    static const QStringList words = {"select", "where", "and", "or", "on", "when", "then", "else", "having"};
    return words.contains(lower);
}

struct PendingLike {
    int depth;           // of parentheses, where its pattern runs on
    qsizetype operand;   // where the text it searches begins in the output
    qsizetype operation; // where "::text ilike" begins
};

// A trigram index finds a pattern quickly only when the pattern holds three characters in a
// row that are not wildcards; for a shorter one (a single character, "衬_1") the server
// reads the whole index and is slower than reading the table. The search is written twice:
// the form the index serves for a long pattern, a form it cannot serve for a short one. The
// server knows the pattern when it plans the statement and keeps only the branch that holds.
QString likeBothWays(const QString& operand, const QString& pattern)
{
    const QString longEnough = QStringLiteral("(%1) ~ '[^%_]{3}'").arg(pattern);
    return QStringLiteral(" ((%1)::text ilike (%2) escape '' and %3 or ((%1)::text || '') ilike (%2) escape '' and not %3) ")
        .arg(operand, pattern, longEnough);
}

} // namespace

QString ServerStatementText(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int parameter = 0;
    int depth = 0;
    bool aliasNext = false;
    qsizetype operandStart = 0;
    std::vector<qsizetype> outerOperands; // where the operand around each open parenthesis began
    std::vector<PendingLike> likes;       // likes whose pattern still runs on
    const QString ilike = QStringLiteral("::text ilike");
    const auto endLikes = [&](int from) {
        while (!likes.empty() && likes.back().depth >= from) {
            const PendingLike l = likes.back();
            likes.pop_back();
            const QString operand = out.mid(l.operand, l.operation - l.operand).trimmed();
            const QString pattern = out.mid(l.operation + ilike.size()).trimmed();
            out.truncate(l.operand);
            out += likeBothWays(operand, pattern);
        }
    };
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            qsizetype end = i + 1;
            while (end < sql.size() && !(sql[end] == c && (end + 1 >= sql.size() || sql[end + 1] != c)))
                end += sql[end] == c ? 2 : 1;
            out += QStringView(sql).mid(i, end + 1 - i);
            i = end + 1;
            aliasNext = false;
        } else if (c == u'?') {
            out += u'$' + QString::number(++parameter);
            ++i;
        } else if (c == u'(') {
            ++depth;
            outerOperands.push_back(operandStart);
            out += c;
            ++i;
            operandStart = out.size();
        } else if (c == u')' || c == u',') {
            endLikes(depth);
            out += c;
            ++i;
            aliasNext = false;
            if (c == u',') {
                operandStart = out.size();
            } else if (!outerOperands.empty()) { // a call or a group is part of the operand around it
                --depth;
                operandStart = outerOperands.back();
                outerOperands.pop_back();
            }
        } else if (isWordStart(c) || c.isDigit()) {
            qsizetype end = i + 1;
            while (end < sql.size() && (isWordPart(sql[end]) || (c.isDigit() && sql[end] == u'.')))
                ++end;
            const QString word = sql.mid(i, end - i);
            const QString lower = word.toLower();
            i = end;
            if (aliasNext) {
                aliasNext = false;
                out += hasUpperAscii(word) ? u'"' + word + u'"' : word;
                continue;
            }
            if (endsOperand(lower))
                endLikes(depth);
            if (lower == u"escape" && !likes.empty() && likes.back().depth == depth) {
                likes.pop_back(); // its own escape character: left as written
            } else if (lower == u"like") {
                // As text, so that a trigram index on a column's text can serve the search.
                likes.push_back({depth, operandStart, out.size()});
                out += ilike;
                continue;
            }
            aliasNext = lower == u"as";
            out += word;
            if (startsOperand(lower))
                operandStart = out.size();
        } else {
            aliasNext = aliasNext && c.isSpace();
            out += c;
            ++i;
        }
    }
    endLikes(0);
    return out;
}

QString LockingStatementText(const QString& sql)
{
    return ServerStatementText(sql) + QStringLiteral(" for update");
}

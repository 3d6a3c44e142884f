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

QString ServerStatementText(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int parameter = 0;
    int depth = 0;
    bool aliasNext = false;
    std::vector<int> likeDepths; // likes whose pattern still runs on, by parenthesis depth
    const auto endLikes = [&](int from) {
        while (!likeDepths.empty() && likeDepths.back() >= from) {
            out += QStringLiteral(" escape '' ");
            likeDepths.pop_back();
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
            out += c;
            ++i;
        } else if (c == u')' || c == u',') {
            endLikes(depth);
            if (c == u')')
                --depth;
            out += c;
            ++i;
            aliasNext = false;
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
            if (lower == u"escape" && !likeDepths.empty()) {
                likeDepths.pop_back();
            } else if (lower == u"like") {
                // As text, so that a trigram index on a column's text can serve the search.
                out += QStringLiteral("::text ilike");
                likeDepths.push_back(depth);
                continue;
            }
            aliasNext = lower == u"as";
            out += word;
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

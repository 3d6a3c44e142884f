/*
 * Keeps one result column in the most compact form its values allow and changes that form as
 * values arrive. Most typed appends ask holds() whether the value fits: a column of nulls takes
 * the value's kind, while a mismatch turns the column into variants. Texts start as dictionary
 * codes and move to one run of UTF-8 when the dictionary is full. Every form but the all-null one
 * has a slot for each record, nulls included, so its arrays must stay in step with nulls_, whose
 * length is the record count.
 */
#include "ResultColumn.h"

#include "DisplayText.h"
#include "NumberFormat.h"

#include <QLocale>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// Up to this many different texts, a look along the dictionary is quicker than hashing.
constexpr size_t scannedDictionary = 16;

} // namespace

ResultColumn::Kind ResultColumn::kindOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return Kind::Integer;
    case QMetaType::Double:
        return Kind::Real;
    case QMetaType::Bool:
        return Kind::Boolean;
    case QMetaType::QDate:
        // An invalid date has no day number to keep in words_, so it is left as a variant.
        return value.toDate().isValid() ? Kind::Date : Kind::Variants;
    case QMetaType::QString:
        return Kind::Text;
    // Other types, a plain int among them, would come back from value() as a different type if
    // stored as words, so they stay variants.
    default:
        return Kind::Variants;
    }
}

// Whether a value of kind can be stored as it is. A column of nulls alone takes the kind;
// a column of another kind turns into variants, which then take the value.
bool ResultColumn::holds(Kind kind)
{
    const bool text = kind == Kind::Text;
    if (kind_ == kind || (text && kind_ == Kind::Dictionary))
        return true;
    if (kind_ == Kind::Nulls) {
        // Text always starts as a dictionary; Kind::Text is reached only through
        // dictionaryToText().
        become(text ? Kind::Dictionary : kind);
        return true;
    }
    if (kind_ != Kind::Variants)
        toVariants();
    // Also reached when the column already holds variants; the callers then use appendVariant().
    return false;
}

// From a column of nulls alone: every null so far gets its slot in the new form.
void ResultColumn::become(Kind kind)
{
    // Runs before the new value's null bit is pushed: after three nulls it adds three slots, and
    // the value takes the fourth. The 0 is only a filler, and since code 0 is also the first real
    // text, readers must test the null bit first.
    for (size_t i = 0; i < nulls_.size(); ++i) {
        if (kind == Kind::Dictionary)
            codes_.push_back(0);
        else
            words_.push_back(0);
    }
    kind_ = kind;
}

void ResultColumn::toVariants()
{
    std::vector<QVariant> all;
    all.reserve(nulls_.size());
    // value() reads through kind_ and the old arrays, so every cell is copied out before anything
    // is cleared. nulls_ stays as it is.
    for (int i = 0; i < size(); ++i)
        all.push_back(value(i));
    words_ = {};
    codes_ = {};
    dictionary_ = {};
    dictionaryUtf8_ = {};
    keys_ = {};
    // Filled with -1, not zeroes: 0 is a valid code, and appendCode() would use it to index the
    // now empty keys_.
    recent_ = emptyRecent();
    codeByText_ = {};
    bytes_ = {};
    ends_ = {};
    variants_ = std::move(all);
    kind_ = Kind::Variants;
}

void ResultColumn::dictionaryToText()
{
    // A null adds no bytes and repeats the previous end: "ab", null, "c" become the bytes "abc"
    // with ends 2, 2, 3.
    for (size_t i = 0; i < codes_.size(); ++i) {
        if (!nulls_[i]) {
            const QByteArray& text = dictionaryUtf8_[codes_[i]];
            bytes_.append(text.constData(), size_t(text.size()));
        }
        ends_.push_back(quint32(bytes_.size()));
    }
    codes_ = {};
    dictionary_ = {};
    dictionaryUtf8_ = {};
    keys_ = {};
    recent_ = emptyRecent();
    codeByText_ = {};
    kind_ = Kind::Text;
}

int ResultColumn::findCode(QByteArrayView utf8, const TextKey& key) const
{
    if (keys_.size() > scannedDictionary) {
        // The lookup key borrows the caller's bytes, so finding a text copies nothing; codeOf()
        // inserts owned copies.
        const auto found = codeByText_.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
        return found != codeByText_.constEnd() ? found.value() : -1;
    }
    for (size_t code = 0; code < keys_.size(); ++code)
        if (keys_[code] == key && (key.size <= 16 || dictionaryUtf8_[code] == utf8))
            return int(code);
    return -1;
}

// The dictionary index of a text, added when new; -1 when the dictionary is full.
int ResultColumn::codeOf(QByteArrayView utf8, const TextKey& key)
{
    int code = findCode(utf8, key);
    if (code < 0) {
        // Checked before anything is added, so a refused text leaves the dictionary unchanged.
        if (int(dictionary_.size()) >= dictionaryLimit)
            return -1;
        code = int(dictionary_.size());
        dictionary_.push_back(QString::fromUtf8(utf8));
        dictionaryUtf8_.push_back(utf8.toByteArray());
        keys_.push_back(key);
        // The 17th text puts all 17 into the hash at once, and later ones add only themselves. The
        // threshold must match the one in findCode(), which trusts the hash to be complete from
        // then on.
        if (dictionaryUtf8_.size() == scannedDictionary + 1)
            for (size_t c = 0; c < dictionaryUtf8_.size(); ++c)
                codeByText_.insert(dictionaryUtf8_[c], quint16(c));
        else if (dictionaryUtf8_.size() > scannedDictionary)
            codeByText_.insert(dictionaryUtf8_.back(), quint16(code));
    }
    // A newer text simply takes over the slot; the one pushed out is still found by findCode().
    recent_[key.slot()] = qint16(code);
    return code;
}

bool ResultColumn::appendCode(const char* utf8, qsizetype bytes)
{
    const QByteArrayView text(utf8, bytes);
    const TextKey key = TextKey::of(text);
    // Different texts can share a slot, so the remembered code counts only if its key matches and,
    // above 16 bytes, the whole text does too.
    const int seen = recent_[key.slot()];
    const bool again = seen >= 0 && keys_[size_t(seen)] == key && (bytes <= 16 || dictionaryUtf8_[size_t(seen)] == text);
    const int code = again ? seen : codeOf(text, key);
    // With 1024 texts held, the next different one ends the dictionary. Nothing has been pushed
    // for it yet, so appendText() can go on and store it in the new form.
    if (code < 0) {
        dictionaryToText();
        return false;
    }
    nulls_.push_back(false);
    codes_.push_back(quint16(code));
    return true;
}

void ResultColumn::appendNull()
{
    nulls_.push_back(true);
    switch (kind_) {
    case Kind::Nulls:
        break;
    case Kind::Dictionary:
        codes_.push_back(0);
        break;
    case Kind::Text:
        // Repeating the last end gives the null a length of zero and leaves the next text's start
        // right.
        ends_.push_back(quint32(bytes_.size()));
        break;
    case Kind::Variants:
        variants_.emplace_back();
        break;
    default:
        words_.push_back(0);
    }
}

// The caller must have had holds() accept one of the kinds kept in words_; the word's meaning
// comes from kind_ alone.
void ResultColumn::appendWord(quint64 word)
{
    nulls_.push_back(false);
    words_.push_back(word);
}

void ResultColumn::appendVariant(const QVariant& value)
{
    // Must come before the null bit is pushed: toVariants() reads size() cells from the old form,
    // which has no slot for this value yet.
    if (kind_ != Kind::Variants)
        toVariants();
    nulls_.push_back(value.isNull());
    variants_.push_back(value);
}

// An integer arriving after reals is not widened: the column turns into variants and each cell
// keeps its own type.
void ResultColumn::appendInteger(qint64 value)
{
    if (holds(Kind::Integer))
        appendWord(quint64(value));
    else
        appendVariant(QVariant(value));
}

void ResultColumn::appendReal(double value)
{
    if (holds(Kind::Real))
        appendWord(std::bit_cast<quint64>(value));
    else
        appendVariant(QVariant(value));
}

void ResultColumn::appendBoolean(bool value)
{
    if (holds(Kind::Boolean))
        appendWord(value ? 1 : 0);
    else
        appendVariant(QVariant(value));
}

void ResultColumn::appendDate(QDate value)
{
    // Validity is tested first because holds() may already change the column's form.
    if (value.isValid() && holds(Kind::Date))
        appendWord(quint64(value.toJulianDay()));
    else
        appendVariant(QVariant(value));
}

void ResultColumn::appendText(const char* utf8, qsizetype bytes)
{
    if (!holds(Kind::Text)) {
        appendVariant(QString::fromUtf8(utf8, bytes));
        return;
    }
    // When the dictionary has just filled up, appendCode() has switched the column to Kind::Text
    // and the text is stored below.
    if (kind_ == Kind::Dictionary && appendCode(utf8, bytes))
        return;
    // ends_ holds 32-bit offsets, so a text that would take the total past 4294967295 bytes turns
    // the column into variants instead.
    if (bytes_.size() + size_t(bytes) > std::numeric_limits<quint32>::max()) {
        appendVariant(QString::fromUtf8(utf8, bytes));
        return;
    }
    nulls_.push_back(false);
    bytes_.append(utf8, size_t(bytes));
    ends_.push_back(quint32(bytes_.size()));
}

void ResultColumn::append(const QVariant& value)
{
    if (value.isNull()) {
        appendNull();
        return;
    }
    switch (kindOf(value)) {
    case Kind::Integer:
        appendInteger(value.toLongLong());
        break;
    case Kind::Real:
        appendReal(value.toDouble());
        break;
    case Kind::Boolean:
        appendBoolean(value.toBool());
        break;
    case Kind::Date:
        appendDate(value.toDate());
        break;
    case Kind::Text: {
        const QByteArray utf8 = value.toString().toUtf8();
        appendText(utf8.constData(), utf8.size());
        break;
    }
    default:
        appendVariant(value);
    }
}

bool ResultColumn::isNumber(int record) const
{
    if (isNull(record))
        return false;
    if (kind_ == Kind::Variants) {
        // In a mixed column the answer differs from cell to cell, so the cell's own type decides.
        const int type = variants_[size_t(record)].typeId();
        return type == QMetaType::Double || type == QMetaType::LongLong;
    }
    return kind_ == Kind::Integer || kind_ == Kind::Real;
}

QString ResultColumn::textAt(int record) const
{
    const size_t begin = textBegin(record);
    const size_t bytes = ends_[size_t(record)] - begin;
    // Settled before contiguous(), whose nullptr for zero bytes would look like a text that
    // crosses blocks.
    if (bytes == 0)
        return {};
    if (const char* utf8 = bytes_.contiguous(begin, bytes))
        return QString::fromUtf8(utf8, qsizetype(bytes));
    QByteArray joined(qsizetype(bytes), Qt::Uninitialized); // the text crosses a block boundary
    bytes_.copyOut(begin, bytes, joined.data());
    return QString::fromUtf8(joined);
}

QVariant ResultColumn::value(int record) const
{
    if (isNull(record))
        return {};
    const auto i = size_t(record);
    switch (kind_) {
    case Kind::Integer:
        return QVariant(qint64(words_[i]));
    case Kind::Real:
        return QVariant(std::bit_cast<double>(words_[i]));
    case Kind::Boolean:
        return QVariant(words_[i] != 0);
    case Kind::Date:
        // The cast back to signed restores days before the Julian day count's start, which are
        // negative.
        return QVariant(QDate::fromJulianDay(qint64(words_[i])));
    case Kind::Dictionary:
        return QVariant(dictionary_[codes_[i]]);
    case Kind::Text:
        return QVariant(textAt(record));
    case Kind::Variants:
        return variants_[i];
    case Kind::Nulls:
        break;
    }
    return {};
}

QString ResultColumn::text(int record) const
{
    if (isNull(record))
        return {};
    const auto i = size_t(record);
    switch (kind_) {
    case Kind::Integer:
        return QString::number(qint64(words_[i]));
    case Kind::Real:
        return NumberText(std::bit_cast<double>(words_[i]));
    case Kind::Boolean:
        return words_[i] ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Date:
        // Follows the default locale, so the shown date can differ between machines while value()
        // does not.
        return QLocale().toString(QDate::fromJulianDay(qint64(words_[i])), QLocale::ShortFormat);
    case Kind::Dictionary:
        return dictionary_[codes_[i]];
    case Kind::Text:
        return textAt(record);
    case Kind::Variants:
        return displayText(variants_[i]);
    case Kind::Nulls:
        break;
    }
    return {};
}

// Needs Kind::Text and an existing end for the record; the null bit is left to the caller. Later
// ends shift by the signed change: with ends 2, 5, 9, giving record 1 a single byte makes the
// change -2 and the ends 2, 3, 7. The cost grows with what follows the record.
void ResultColumn::spliceText(int record, const QByteArray& utf8)
{
    const size_t begin = textBegin(record);
    const size_t old = ends_[size_t(record)] - begin;
    bytes_.replace(begin, old, utf8.constData(), size_t(utf8.size()));
    const qint64 change = qint64(utf8.size()) - qint64(old);
    for (size_t i = size_t(record); i < ends_.size(); ++i)
        ends_[i] = quint32(qint64(ends_[i]) + change);
}

void ResultColumn::remove(int record)
{
    const auto i = size_t(record);
    switch (kind_) {
    case Kind::Nulls:
        break;
    case Kind::Dictionary:
        // The text stays in the dictionary even if no cell uses it any more, so the other codes
        // remain valid.
        codes_.erase(i);
        break;
    case Kind::Text:
        // The bytes go while the record's end still marks them. Afterwards that end equals the one
        // before it, so erasing it moves no other text.
        spliceText(record, {});
        ends_.erase(i);
        break;
    case Kind::Variants:
        variants_.erase(variants_.begin() + record);
        break;
    default:
        words_.erase(i);
    }
    nulls_.erase(i);
}

void ResultColumn::replace(int record, const QVariant& value)
{
    const auto i = size_t(record);
    if (value.isNull()) {
        // Words and codes can keep their old value, since the null bit hides it. Text bytes are
        // taken out so that the cell has length zero again.
        if (kind_ == Kind::Text)
            spliceText(record, {});
        else if (kind_ == Kind::Variants)
            variants_[i] = value;
        nulls_.set(i, true);
        return;
    }
    const Kind kind = kindOf(value);
    // kindOf() reports texts as Text, never Dictionary, so a text going into a dictionary column
    // has to be let through here.
    if (kind != kind_ && kind_ != Kind::Variants && !(kind == Kind::Text && kind_ == Kind::Dictionary)) {
        // Rare (a first value in a column of nulls, or a value of another type): the column
        // is built again, taking whatever form its values now need.
        ResultColumn rebuilt;
        // The old column stays whole until the move, so value() can still read it. An integer
        // column whose only cell becomes "x" ends up a dictionary column, not variants. append()
        // has set the null bits too.
        for (int r = 0; r < size(); ++r)
            rebuilt.append(r == record ? value : this->value(r));
        *this = std::move(rebuilt);
        return;
    }
    switch (kind_) {
    case Kind::Integer:
        words_[i] = quint64(value.toLongLong());
        break;
    case Kind::Real:
        words_[i] = std::bit_cast<quint64>(value.toDouble());
        break;
    case Kind::Boolean:
        words_[i] = value.toBool() ? 1 : 0;
        break;
    case Kind::Date:
        words_[i] = quint64(value.toDate().toJulianDay());
        break;
    case Kind::Dictionary: {
        const QByteArray utf8 = value.toString().toUtf8();
        // The replaced text keeps its dictionary entry, so repeated edits with new texts count
        // towards the limit.
        const int code = codeOf(utf8, TextKey::of(utf8));
        if (code >= 0) {
            codes_[i] = quint16(code);
            break;
        }
        dictionaryToText();
        // The conversion gave this record its old text, or no bytes if it was null; that is now
        // swapped for the new one.
        spliceText(record, utf8);
        break;
    }
    case Kind::Text:
        spliceText(record, value.toString().toUtf8());
        break;
    case Kind::Variants:
        variants_[i] = value;
        break;
    case Kind::Nulls:
        break;
    }
    // The cell may have been null until now, and its new value would stay hidden.
    nulls_.set(i, false);
}

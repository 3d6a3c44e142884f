#pragma once

#include "Chunked.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

// One field of a result, every record's value stored in the field's own type: numbers,
// flags and dates as 8-byte values, nulls as a bit, texts that repeat down the column as a
// small dictionary index, other texts as UTF-8 one after the other. A QString is made only
// when a cell is read. A column whose values do not share one type (the engine allows it)
// falls back to one QVariant a cell.
class ResultColumn {
public:
    // Different texts a column keeps in its dictionary before it stores texts as they come.
    static constexpr int dictionaryLimit = 1024;

    int size() const { return int(nulls_.size()); }
    bool isNull(int record) const { return nulls_[size_t(record)]; }
    bool isNumber(int record) const;
    QVariant value(int record) const;
    // The text a cell shows (see displayText).
    QString text(int record) const;

    void appendNull();
    void appendInteger(qint64 value);
    void appendReal(double value);
    void appendBoolean(bool value);
    void appendDate(QDate value);
    void appendText(const char* utf8, qsizetype bytes);
    void append(const QVariant& value);

    void remove(int record);
    void replace(int record, const QVariant& value);

private:
    // Length, first and last 8 bytes of a text: tells texts of up to 16 bytes apart on its
    // own, longer ones up to a final comparison, without a call per dictionary entry.
    struct TextKey {
        quint64 head = 0;
        quint64 tail = 0;
        qsizetype size = 0;
        bool operator==(const TextKey&) const = default;
        static TextKey of(QByteArrayView text)
        {
            TextKey key;
            key.size = text.size();
            const char* p = text.data();
            const auto n = size_t(key.size);
            if (n >= 8) { // the two words overlap for 8 to 16 bytes and cover them all
                std::memcpy(&key.head, p, 8);
                std::memcpy(&key.tail, p + n - 8, 8);
            } else if (n >= 4) {
                quint32 first = 0;
                quint32 last = 0;
                std::memcpy(&first, p, 4);
                std::memcpy(&last, p + n - 4, 4);
                key.head = first | quint64(last) << 32;
            } else if (n > 0) {
                key.head = quint8(p[0]) | quint64(quint8(p[n / 2])) << 8 | quint64(quint8(p[n - 1])) << 16;
            }
            return key;
        }
        // One of the recent-text slots.
        size_t slot() const
        {
            return size_t(((head ^ (tail * 31) ^ quint64(size)) * 0x9E3779B97F4A7C15ull) >> 58);
        }
    };

    enum class Kind : quint8 { Nulls, Integer, Real, Boolean, Date, Dictionary, Text, Variants };

    static Kind kindOf(const QVariant& value);
    bool holds(Kind kind);
    void become(Kind kind);
    void toVariants();
    void dictionaryToText();
    bool appendCode(const char* utf8, qsizetype bytes);
    int codeOf(QByteArrayView utf8, const TextKey& key);
    int findCode(QByteArrayView utf8, const TextKey& key) const;
    void appendWord(quint64 word);
    void appendVariant(const QVariant& value);
    void spliceText(int record, const QByteArray& utf8);
    size_t textBegin(int record) const { return record ? ends_[size_t(record) - 1] : 0; }
    QString textAt(int record) const;

    Kind kind_ = Kind::Nulls;
    ChunkedBits nulls_;
    Chunked<quint64> words_; // Integer, Real (its bits), Boolean, Date (Julian day)
    Chunked<quint16> codes_; // Dictionary: index into dictionary_
    std::vector<QString> dictionary_;
    std::vector<QByteArray> dictionaryUtf8_;
    std::vector<TextKey> keys_;
    QHash<QByteArray, quint16> codeByText_; // kept once the dictionary is too long to scan
    // Codes of recently seen texts by TextKey::slot, so most texts are found in one look.
    std::array<qint16, 64> recent_ = emptyRecent();
    static std::array<qint16, 64> emptyRecent()
    {
        std::array<qint16, 64> none;
        none.fill(-1);
        return none;
    }
    Chunked<char> bytes_; // Text: every cell's UTF-8, one after the other
    Chunked<quint32> ends_; // Text: where each cell's bytes end
    std::vector<QVariant> variants_;
};

#include "Like.h"

#include "DbError.h"

#include <sqlcipher/sqlite3.h>

#include <QChar>
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Symbol = std::uint32_t;
constexpr Symbol anyOne = 0xFFFFFFFFu;    // "_"
constexpr Symbol notUtf8 = 0x110000;      // plus the byte: a byte that starts no character
constexpr size_t npos = static_cast<size_t>(-1);

constexpr std::array<std::uint8_t, 256> asciiLower = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = std::uint8_t(i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i);
    return t;
}();

struct Decoded {
    Symbol code;
    int length;
};

// One character of UTF-8 at p (p < end). Text reaching the engine is UTF-8; a stray byte
// stands for itself, so it still matches only the same byte.
Decoded decode(const unsigned char* p, const unsigned char* end)
{
    const unsigned b = p[0];
    if (b < 0x80)
        return {b, 1};
    const int length = b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    if (length == 0 || end - p < length)
        return {notUtf8 + b, 1};
    Symbol code = b & (0x3Fu >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return {notUtf8 + b, 1};
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    return {code, length};
}

// The characters of the Basic Multilingual Plane that case folding changes, worked out
// once: most text (Chinese above all) then needs no look-up per character.
const std::bitset<0x10000>& bmpFolds()
{
    static const std::bitset<0x10000> folds = [] {
        std::bitset<0x10000> b;
        for (char32_t c = 0; c < 0x10000; ++c)
            b[c] = QChar::toCaseFolded(c) != c;
        return b;
    }();
    return folds;
}

// The bytes at which folding can change nothing: ASCII (the matcher folds its letters
// itself), continuation bytes, bytes that start no character, and the lead bytes of
// sequences none of whose characters fold, such as those of all Chinese characters. A
// text made of them alone is matched as it is.
const std::array<bool, 256>& foldFreeBytes()
{
    static const std::array<bool, 256> bytes = [] {
        const auto foldFree = [](char32_t from, char32_t to) {
            for (char32_t c = from; c < to; ++c)
                if (QChar::toCaseFolded(c) != c)
                    return false;
            return true;
        };
        std::array<bool, 256> b;
        b.fill(true);
        for (char32_t lead = 0xC2; lead < 0xE0; ++lead)
            b[lead] = foldFree((lead & 0x1F) << 6, ((lead & 0x1F) + 1) << 6);
        for (char32_t lead = 0xE0; lead < 0xF0; ++lead)
            b[lead] = foldFree((lead & 0x0F) << 12, ((lead & 0x0F) + 1) << 12);
        for (char32_t lead = 0xF0; lead < 0xF5; ++lead)
            b[lead] = foldFree((lead & 0x07) << 18, std::min<char32_t>(((lead & 0x07) + 1) << 18, 0x110000));
        return b;
    }();
    return bytes;
}

Symbol fold(Symbol c)
{
    if (c < 0x80)
        return asciiLower[c];
    if (c >= notUtf8 || (c < 0x10000 && !bmpFolds()[c]))
        return c;
    return Symbol(QChar::toCaseFolded(char32_t(c)));
}

void appendUtf8(std::string& out, Symbol c)
{
    if (c >= notUtf8) {
        out += char(c - notUtf8);
    } else if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

const unsigned char* bytesOf(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

bool isAscii(std::string_view s)
{
    for (const unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// The text as UTF-8 with every non-ASCII character folded; ASCII letters stay as they are
// (the matcher folds those itself), so a text that folding leaves alone is not copied.
std::string_view foldedBytes(std::string_view text, std::string& buffer)
{
    const unsigned char* const begin = bytesOf(text);
    const unsigned char* const end = begin + text.size();
    const std::array<bool, 256>& foldFree = foldFreeBytes();
    const unsigned char* p = begin;
    while (p < end && foldFree[*p]) // stops only where a character starts
        ++p;
    if (p == end)
        return text;
    buffer.assign(text.data(), size_t(p - begin));
    while (p < end) {
        const Decoded d = decode(p, end);
        appendUtf8(buffer, fold(d.code));
        p += d.length;
    }
    return buffer;
}

void foldedCodes(std::string_view text, std::vector<Symbol>& out)
{
    out.clear();
    const unsigned char* p = bytesOf(text);
    const unsigned char* const end = p + text.size();
    while (p < end) {
        const Decoded d = decode(p, end);
        out.push_back(fold(d.code));
        p += d.length;
    }
}

// A run of the pattern between two "%", matched by shift-and: one pass over the text,
// one bit per pattern place, so no input can make it backtrack.
class Piece {
public:
    explicit Piece(std::vector<Symbol> symbols) : size_(symbols.size()), words_((symbols.size() + 63) / 64)
    {
        masks_.assign(words_, 0); // entry 0: what any symbol matches, the "_" places
        for (size_t i = 0; i < size_; ++i)
            if (symbols[i] == anyOne)
                masks_[i / 64] |= std::uint64_t(1) << (i % 64);
        small_.fill(0);
        for (size_t i = 0; i < size_; ++i)
            if (symbols[i] != anyOne)
                masks_[entryFor(symbols[i]) * words_ + i / 64] |= std::uint64_t(1) << (i % 64);
        for (Symbol c = 'A'; c <= 'Z'; ++c) // the pattern is folded; the text's ASCII is not
            small_[c] = small_[c + ('a' - 'A')];
        if (words_ == 1)
            for (size_t c = 0; c < small_.size(); ++c)
                oneWord_[c] = masks_[small_[c]];
    }

    size_t size() const { return size_; }

    template <typename T>
    bool matchesAt(const T* text) const
    {
        for (size_t i = 0; i < size_; ++i)
            if (!((masksOf(text[i])[i / 64] >> (i % 64)) & 1))
                return false;
        return true;
    }

    // Start of the leftmost match in text[0, n), or npos.
    template <typename T>
    size_t find(const T* text, size_t n) const
    {
        if (words_ == 1) {
            const std::uint64_t last = std::uint64_t(1) << (size_ - 1);
            std::uint64_t state = 0;
            for (size_t i = 0; i < n; ++i) {
                const Symbol c = text[i];
                state = ((state << 1) | 1) & (c < oneWord_.size() ? oneWord_[c] : masksOf(c)[0]);
                if (state & last)
                    return i + 1 - size_;
            }
            return npos;
        }
        return findLong(text, n);
    }

private:
    template <typename T>
    size_t findLong(const T* text, size_t n) const
    {
        std::vector<std::uint64_t> state(words_, 0);
        const std::uint64_t last = std::uint64_t(1) << ((size_ - 1) % 64);
        for (size_t i = 0; i < n; ++i) {
            const std::uint64_t* mask = masksOf(text[i]);
            std::uint64_t carry = 1;
            for (size_t w = 0; w < words_; ++w) {
                const std::uint64_t next = (state[w] << 1) | carry;
                carry = state[w] >> 63;
                state[w] = next & mask[w];
            }
            if (state[words_ - 1] & last)
                return i + 1 - size_;
        }
        return npos;
    }

    size_t entryFor(Symbol c)
    {
        size_t& entry = c < small_.size() ? small_[c] : largeEntry(c);
        if (entry == 0) {
            entry = masks_.size() / words_;
            const std::vector<std::uint64_t> anyPlaces(masks_.begin(), masks_.begin() + std::ptrdiff_t(words_));
            masks_.insert(masks_.end(), anyPlaces.begin(), anyPlaces.end());
        }
        return entry;
    }

    // Kept sorted: a pattern has few distinct characters beyond Latin-1.
    size_t& largeEntry(Symbol c)
    {
        auto at = std::lower_bound(large_.begin(), large_.end(), c, [](const auto& e, Symbol s) { return e.first < s; });
        if (at == large_.end() || at->first != c)
            at = large_.insert(at, {c, 0});
        return at->second;
    }

    const std::uint64_t* masksOf(Symbol c) const
    {
        if (c < small_.size())
            return &masks_[small_[c] * words_];
        const auto at = std::lower_bound(large_.begin(), large_.end(), c,
                                         [](const auto& e, Symbol s) { return e.first < s; });
        return &masks_[(at == large_.end() || at->first != c ? 0 : at->second) * words_];
    }

    size_t size_;
    size_t words_;
    std::vector<std::uint64_t> masks_;
    std::array<size_t, 256> small_;
    std::vector<std::pair<Symbol, size_t>> large_;
    std::array<std::uint64_t, 256> oneWord_{}; // a piece of one word: masks of small symbols
};

// First and last piece anchored at the ends, the ones between leftmost-first: with "%"
// around them, the leftmost place of a piece never loses a match a later place would give.
template <typename T>
bool matchPieces(const std::vector<Piece>& pieces, const T* text, size_t n)
{
    const Piece& first = pieces.front();
    if (pieces.size() == 1)
        return n == first.size() && first.matchesAt(text);
    const Piece& last = pieces.back();
    if (first.size() + last.size() > n || !first.matchesAt(text) || !last.matchesAt(text + n - last.size()))
        return false;
    size_t from = first.size();
    const size_t to = n - last.size();
    for (size_t k = 1; k + 1 < pieces.size(); ++k) {
        if (pieces[k].size() == 0)
            continue;
        const size_t at = pieces[k].find(text + from, to - from);
        if (at == npos)
            return false;
        from += at + pieces[k].size();
    }
    return true;
}

// A pattern compiled twice: over UTF-8 bytes, which serves every text when the pattern has
// no "_" (a whole character sequence only ever matches at character boundaries) and ASCII
// texts always; and over characters, for "_" in a text beyond ASCII.
class Pattern {
public:
    explicit Pattern(std::string_view pattern)
    {
        std::vector<Symbol> bytes, codes;
        const unsigned char* p = bytesOf(pattern);
        const unsigned char* const end = p + pattern.size();
        while (p < end) {
            const Decoded d = decode(p, end);
            p += d.length;
            if (d.code == '%') {
                bytePieces_.emplace_back(std::move(bytes));
                codePieces_.emplace_back(std::move(codes));
                bytes.clear();
                codes.clear();
                continue;
            }
            if (d.code == '_') {
                hasAnyOne_ = true;
                bytes.push_back(anyOne);
                codes.push_back(anyOne);
                continue;
            }
            const Symbol folded = fold(d.code);
            codes.push_back(folded);
            std::string utf8;
            appendUtf8(utf8, folded);
            for (const unsigned char b : utf8)
                bytes.push_back(b);
        }
        bytePieces_.emplace_back(std::move(bytes));
        codePieces_.emplace_back(std::move(codes));
    }

    // The buffers are the pattern's own: a statement runs on one thread at a time.
    bool matches(std::string_view text) const
    {
        if (!hasAnyOne_) {
            const std::string_view t = foldedBytes(text, folded_);
            return matchPieces(bytePieces_, bytesOf(t), t.size());
        }
        if (isAscii(text))
            return matchPieces(bytePieces_, bytesOf(text), text.size());
        foldedCodes(text, codes_);
        return matchPieces(codePieces_, codes_.data(), codes_.size());
    }

private:
    mutable std::string folded_;
    mutable std::vector<Symbol> codes_;
    std::vector<Piece> bytePieces_;
    std::vector<Piece> codePieces_;
    bool hasAnyOne_ = false;
};

std::string_view textOf(sqlite3_value* v)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return {text ? text : "", size_t(sqlite3_value_bytes(v))};
}

void destroyPattern(void* p)
{
    delete static_cast<Pattern*>(p);
}

// The engine keeps the compiled pattern with the statement while the pattern stays the
// same (a bound parameter does), so a search compiles it once, not once per row.
void likeFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const auto* pattern = static_cast<const Pattern*>(sqlite3_get_auxdata(ctx, 0));
        std::unique_ptr<Pattern> compiled;
        if (!pattern) {
            compiled = std::make_unique<Pattern>(textOf(argv[0]));
            pattern = compiled.get();
        }
        sqlite3_result_int(ctx, pattern->matches(textOf(argv[1])) ? 1 : 0);
        if (compiled) // last: the engine may free it at once
            sqlite3_set_auxdata(ctx, 0, compiled.release(), destroyPattern);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

} // namespace

void RegisterLike(sqlite3* db)
{
    const int rc = sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              likeFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), rc, sqlite3_extended_errcode(db));
}

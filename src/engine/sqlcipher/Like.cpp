#include "Like.h"

#include "EngineError.h"
#include "Utf8.h"

#include <sqlcipher/sqlite3.h>

#include <QChar>
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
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

// A byte that is no UTF-8 stands for itself alone, so it matches only the same byte.
Decoded decode(const unsigned char* p, const unsigned char* end)
{
    const Utf8Char c = ReadUtf8(p, end);
    return c.valid ? Decoded{c.code, c.length} : Decoded{notUtf8 + p[0], 1};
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

// Whether a lead byte starts only characters that folding leaves alone, such as those of
// all Chinese characters.
bool foldFreeLead(unsigned lead)
{
    const auto foldFree = [](char32_t from, char32_t to) {
        for (char32_t c = from; c < to; ++c)
            if (QChar::toCaseFolded(c) != c)
                return false;
        return true;
    };
    if (lead < 0xE0)
        return foldFree((lead & 0x1F) << 6, ((lead & 0x1F) + 1) << 6);
    if (lead < 0xF0)
        return foldFree((lead & 0x0F) << 12, ((lead & 0x0F) + 1) << 12);
    return foldFree((lead & 0x07) << 18, std::min<char32_t>(((lead & 0x07) + 1) << 18, 0x110000));
}

// Per lead byte whose characters never fold (those of all Chinese characters, say): the
// length of its sequences, or checkRange where the second byte has a narrower range than
// any continuation byte (E0, ED, F0, F4); 0 for every other byte.
constexpr std::uint8_t checkRange = 0xFF;

const std::array<std::uint8_t, 256>& foldFreeLengths()
{
    static const std::array<std::uint8_t, 256> lengths = [] {
        std::array<std::uint8_t, 256> n{};
        for (unsigned lead = 0xC2; lead < 0xF5; ++lead)
            if (foldFreeLead(lead))
                n[lead] = lead == 0xE0 || lead == 0xED || lead == 0xF0 || lead == 0xF4 ? checkRange
                        : lead < 0xE0                                                   ? 2
                        : lead < 0xF0                                                   ? 3
                                                                                        : 4;
        return n;
    }();
    return lengths;
}

// The length of the character at p (p < end, *p >= 0x80) when it is valid UTF-8 that never
// folds, else 0. n is foldFreeLengths() of its first byte.
int foldFreeCharacter(const unsigned char* p, const unsigned char* end, std::uint8_t n)
{
    if (n == 0)
        return 0;
    if (n == checkRange) {
        const Utf8Char c = ReadUtf8(p, end);
        return c.valid ? c.length : 0;
    }
    if (end - p < n)
        return 0;
    unsigned tail = 0;
    for (int i = 1; i < n; ++i)
        tail |= p[i] ^ 0x80u;
    return tail < 0x40 ? n : 0;
}

Symbol fold(Symbol c)
{
    if (c < 0x80)
        return asciiLower[c];
    if (c >= notUtf8 || (c < 0x10000 && !bmpFolds()[c]))
        return c;
    return Symbol(QChar::toCaseFolded(char32_t(c)));
}

// A byte that is no UTF-8 becomes a lead byte UTF-8 never uses and one continuation byte:
// it then matches only itself, and "_" takes it as one character.
void appendUtf8(std::string& out, Symbol c)
{
    if (c >= notUtf8) {
        const unsigned b = c - notUtf8;
        out += char(0xF8 | ((b >> 6) & 1));
        out += char(0x80 | (b & 0x3F));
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

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

const unsigned char* bytesOf(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The text as UTF-8 with every non-ASCII character folded; ASCII letters stay as they are
// (the matcher folds those itself), so a text that folding leaves alone is not copied.
// Tells, too, whether the text is all ASCII.
std::string_view foldedBytes(std::string_view text, std::string& buffer, bool& ascii)
{
    const unsigned char* const begin = bytesOf(text);
    const unsigned char* const end = begin + text.size();
    const std::array<std::uint8_t, 256>& lengths = foldFreeLengths();
    const unsigned char* p = begin;
    bool nonAscii = false;
    // ASCII (the matcher folds its letters itself) and valid UTF-8 of characters that never
    // fold are matched as they are; the first of anything else, a byte that is no UTF-8
    // included, ends the run.
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        nonAscii = true;
        const std::uint8_t n = lengths[b];
        if (n == 3 && end - p >= 3 && ((p[1] ^ 0x80u) | (p[2] ^ 0x80u)) < 0x40) { // most Chinese text
            p += 3;
            continue;
        }
        const int length = foldFreeCharacter(p, end, n);
        if (length == 0)
            break;
        p += length;
    }
    ascii = !nonAscii && p == end;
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

// A run of the pattern between two "%", over the UTF-8 bytes of case-folded text. "_" takes
// one character: a byte that starts one and the continuation bytes after it. Middle pieces
// are found by shift-and: one pass over the text, one bit per pattern place, so no input
// can make it backtrack; the pieces at the ends are compared in place.
class Piece {
public:
    explicit Piece(std::vector<Symbol> symbols)
        : symbols_(std::move(symbols)), size_(symbols_.size()), words_((size_ + 63) / 64)
    {
        // Entry 0: a byte that starts a character and is not in the piece, matched by "_"
        // alone; entry 1: a continuation byte not in the piece, matched nowhere.
        masks_.assign(2 * words_, 0);
        anyPlaces_.assign(words_, 0);
        for (size_t i = 0; i < size_; ++i)
            if (symbols_[i] == anyOne)
                anyPlaces_[i / 64] |= bit(i);
        std::copy(anyPlaces_.begin(), anyPlaces_.end(), masks_.begin());
        for (unsigned c = 0; c < 0x100; ++c)
            entries_[c] = isContinuation(std::uint8_t(c)) ? 1 : 0;
        for (size_t i = 0; i < size_; ++i)
            if (symbols_[i] != anyOne)
                masks_[entryFor(symbols_[i]) * words_ + i / 64] |= bit(i);
        for (unsigned c = 'A'; c <= 'Z'; ++c) // the pattern is folded; the text's ASCII is not
            entries_[c] = entries_[c + ('a' - 'A')];
        if (words_ == 1)
            for (unsigned c = 0; c < 0x100; ++c) {
                oneWord_[c] = masks_[entries_[c]];
                goesOn_[c] = isContinuation(std::uint8_t(c)) ? anyPlaces_[0] : 0;
            }
        hasAnyOne_ = std::find(symbols_.begin(), symbols_.end(), anyOne) != symbols_.end();
    }

    bool empty() const { return size_ == 0; }

    // Where the piece ends when it starts at the text's start, or npos.
    size_t prefixEnd(const unsigned char* text, size_t n) const
    {
        size_t p = 0;
        for (const Symbol s : symbols_) {
            if (p == n || !matches(s, text[p]))
                return npos;
            ++p;
            if (s == anyOne)
                while (p < n && isContinuation(text[p]))
                    ++p;
        }
        return p;
    }

    // Where the piece starts when it ends at the text's end, or npos.
    size_t suffixStart(const unsigned char* text, size_t n) const
    {
        size_t p = n;
        for (auto s = symbols_.rbegin(); s != symbols_.rend(); ++s) {
            if (*s == anyOne)
                while (p > 0 && isContinuation(text[p - 1]))
                    --p;
            if (p == 0 || !matches(*s, text[p - 1]))
                return npos;
            --p;
        }
        return p;
    }

    // The end of the match that ends first in text[0, n), or npos. It leaves the most room
    // for the pieces after it.
    size_t findEnd(const unsigned char* text, size_t n, bool ascii) const
    {
        const size_t end = words_ == 1 ? findOneWord(text, n, ascii) : findLong(text, n);
        return end == npos ? npos : pastCharacter(text, end, n);
    }

private:
    static std::uint64_t bit(size_t i) { return std::uint64_t(1) << (i % 64); }

    bool matches(Symbol s, unsigned char c) const
    {
        return s == anyOne ? !isContinuation(c) : s == asciiLower[c];
    }

    // A match whose last place is "_" goes on over that character's continuation bytes.
    size_t pastCharacter(const unsigned char* text, size_t end, size_t n) const
    {
        if (symbols_.back() == anyOne)
            while (end < n && isContinuation(text[end]))
                ++end;
        return end;
    }

    // In ASCII no character goes on over a second byte, so "_" needs no more than a letter.
    size_t findOneWord(const unsigned char* text, size_t n, bool ascii) const
    {
        const std::uint64_t last = bit(size_ - 1);
        std::uint64_t state = 0;
        if (!hasAnyOne_ || ascii) {
            for (size_t i = 0; i < n; ++i) {
                state = ((state << 1) | 1) & oneWord_[text[i]];
                if (state & last)
                    return i + 1;
            }
            return npos;
        }
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = text[i];
            state = (((state << 1) | 1) & oneWord_[c]) | (state & goesOn_[c]);
            if (state & last)
                return i + 1;
        }
        return npos;
    }

    size_t findLong(const unsigned char* text, size_t n) const
    {
        std::vector<std::uint64_t> state(words_, 0);
        const std::uint64_t last = bit(size_ - 1);
        for (size_t i = 0; i < n; ++i) {
            const std::uint64_t* mask = &masks_[entries_[text[i]] * words_];
            const bool goesOn = hasAnyOne_ && isContinuation(text[i]);
            std::uint64_t carry = 1;
            for (size_t w = 0; w < words_; ++w) {
                const std::uint64_t before = state[w];
                state[w] = (((before << 1) | carry) & mask[w]) | (goesOn ? before & anyPlaces_[w] : 0);
                carry = before >> 63;
            }
            if (state[words_ - 1] & last)
                return i + 1;
        }
        return npos;
    }

    size_t entryFor(Symbol c)
    {
        size_t& entry = entries_[c];
        if (entry <= 1) { // still the default: the byte's own entry starts as a copy of it
            const auto from = masks_.begin() + std::ptrdiff_t(entry * words_);
            const std::vector<std::uint64_t> start(from, from + std::ptrdiff_t(words_));
            entry = masks_.size() / words_;
            masks_.insert(masks_.end(), start.begin(), start.end());
        }
        return entry;
    }

    std::vector<Symbol> symbols_; // bytes and anyOne
    size_t size_;
    size_t words_;
    bool hasAnyOne_ = false;
    std::vector<std::uint64_t> anyPlaces_;
    std::vector<std::uint64_t> masks_;    // words_ words per entry
    std::array<size_t, 256> entries_;     // the entry of each byte
    std::array<std::uint64_t, 256> oneWord_{}; // a piece of one word: the mask of each byte
    std::array<std::uint64_t, 256> goesOn_{};  // and the "_" places a continuation byte keeps
};

// The first and last piece anchored at the ends, the ones between each where it ends first:
// with "%" around them, that never loses a match a later place would give.
bool matchPieces(const std::vector<Piece>& pieces, const unsigned char* text, size_t n, bool ascii)
{
    const size_t from = pieces.front().prefixEnd(text, n);
    if (pieces.size() == 1 || from == npos)
        return from == n;
    const size_t to = pieces.back().suffixStart(text, n);
    if (to == npos || to < from)
        return false;
    size_t at = from;
    for (size_t k = 1; k + 1 < pieces.size(); ++k) {
        if (pieces[k].empty())
            continue;
        const size_t end = pieces[k].findEnd(text + at, to - at, ascii);
        if (end == npos)
            return false;
        at += end;
    }
    return true;
}

// A pattern, case-folded and split at "%" into pieces of UTF-8 bytes and "_".
class Pattern {
public:
    explicit Pattern(std::string_view pattern)
    {
        std::vector<Symbol> bytes;
        const unsigned char* p = bytesOf(pattern);
        const unsigned char* const end = p + pattern.size();
        std::string utf8;
        while (p < end) {
            const Decoded d = decode(p, end);
            p += d.length;
            if (d.code == '%') {
                pieces_.emplace_back(std::move(bytes));
                bytes.clear();
            } else if (d.code == '_') {
                bytes.push_back(anyOne);
            } else {
                utf8.clear();
                appendUtf8(utf8, fold(d.code));
                for (const unsigned char b : utf8)
                    bytes.push_back(b);
            }
        }
        pieces_.emplace_back(std::move(bytes));
    }

    // The buffer is the pattern's own: a statement runs on one thread at a time.
    bool matches(std::string_view text) const
    {
        bool ascii = false;
        const std::string_view folded = foldedBytes(text, folded_, ascii);
        return matchPieces(pieces_, bytesOf(folded), folded.size(), ascii);
    }

private:
    std::vector<Piece> pieces_;
    mutable std::string folded_;
};

// The value as text, or nullopt for NULL.
std::optional<std::string_view> textOf(sqlite3_value* v)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!text)
        return std::nullopt;
    return std::string_view(text, size_t(sqlite3_value_bytes(v)));
}

void destroyPattern(void* p)
{
    delete static_cast<Pattern*>(p);
}

// The engine keeps the compiled pattern with the statement while the pattern stays the
// same (a bound parameter does), so a search compiles it once, not once per row.
void likeFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        const auto* pattern = static_cast<const Pattern*>(sqlite3_get_auxdata(ctx, 0));
        std::unique_ptr<Pattern> compiled;
        if (!pattern) {
            const auto text = textOf(argv[0]);
            if (!text) {
                sqlite3_result_null(ctx);
                return;
            }
            compiled = std::make_unique<Pattern>(*text);
            pattern = compiled.get();
        }
        if (const auto text = textOf(argv[1]))
            sqlite3_result_int(ctx, pattern->matches(*text) ? 1 : 0);
        else
            sqlite3_result_null(ctx);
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
        ThrowEngineError(db, rc);
}

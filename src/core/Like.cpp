#include "Like.h"

#include "DbError.h"

#include <sqlcipher/sqlite3.h>

#include <QChar>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

Symbol fold(Symbol c)
{
    if (c < 0x80)
        return asciiLower[c];
    return c >= notUtf8 ? c : Symbol(QChar::toCaseFolded(char32_t(c)));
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
    const unsigned char* p = begin;
    bool copying = false;
    while (p < end) {
        if (*p < 0x80) {
            if (copying)
                buffer += char(*p);
            ++p;
            continue;
        }
        const Decoded d = decode(p, end);
        const Symbol folded = fold(d.code);
        if (folded != d.code && !copying) {
            buffer.assign(text.data(), size_t(p - begin));
            copying = true;
        }
        if (copying)
            appendUtf8(buffer, folded);
        p += d.length;
    }
    return copying ? std::string_view(buffer) : text;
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
                state = ((state << 1) | 1) & masksOf(text[i])[0];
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
        size_t& entry = c < small_.size() ? small_[c] : large_[c];
        if (entry == 0) {
            entry = masks_.size() / words_;
            const std::vector<std::uint64_t> anyPlaces(masks_.begin(), masks_.begin() + std::ptrdiff_t(words_));
            masks_.insert(masks_.end(), anyPlaces.begin(), anyPlaces.end());
        }
        return entry;
    }

    const std::uint64_t* masksOf(Symbol c) const
    {
        if (c < small_.size())
            return &masks_[small_[c] * words_];
        const auto found = large_.find(c);
        return &masks_[(found == large_.end() ? 0 : found->second) * words_];
    }

    size_t size_;
    size_t words_;
    std::vector<std::uint64_t> masks_;
    std::array<size_t, 256> small_;
    std::unordered_map<Symbol, size_t> large_;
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

    bool matches(std::string_view text) const
    {
        thread_local std::string folded;
        thread_local std::vector<Symbol> codes;
        const bool ascii = isAscii(text);
        if (ascii || !hasAnyOne_) {
            const std::string_view t = ascii ? text : foldedBytes(text, folded);
            return matchPieces(bytePieces_, bytesOf(t), t.size());
        }
        foldedCodes(text, codes);
        return matchPieces(codePieces_, codes.data(), codes.size());
    }

private:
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

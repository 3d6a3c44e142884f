/*
 * Turns a text into an MD5 digest written as hexadecimal. Md5Hex has wordArray pack and pad the
 * whole message, runs compress over it one block of 16 words at a time, and prints the four state
 * words. Each character goes through CodePage936Code first and takes a single byte position in the
 * message, however wide its code is. Stored digests depend on this packing, so changing it would
 * stop them from matching.
 */
#include "Md5Hex.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using Word = std::uint32_t;

constexpr std::array<Word, 64> sines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Four amounts per round, repeated every four steps: step 17 lies in round 1 and takes entry 1 * 4
// + 1 = 5, a rotation by 9.
constexpr std::array<int, 16> shifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// n must stay within 1..31, because shifting a 32-bit word by 32 is undefined; the table holds 4
// to 23.
Word rotl(Word x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// RFC 1321 compression of one 16-word block into state.
void compress(std::array<Word, 4>& state, const Word* block)
{
    Word a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        Word f = 0;
        int g = 0;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        const Word next = b + rotl(a + f + sines[i] + block[g], shifts[round * 4 + i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding to the old state instead of replacing it chains the blocks, so they must be
    // compressed in message order.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// The message as words, padded and with its length, packed by the character-code rule.
std::vector<Word> wordArray(const QString& text)
{
    const auto length = Word(text.size());
    // Room for the 0x80 marker and the two length words, in whole blocks: 55 characters still fit
    // 16 words, 56 need 32.
    const size_t count = 16 * ((size_t(length) + 8) / 64 + 1);
    std::vector<Word> words(count, 0);
    for (Word k = 0; k < length; ++k) {
        // A negative code also sets the bits above its own two bytes, so it overlaps the positions
        // of the characters that follow in the same word.
        const auto code = Word(std::int32_t(CodePage936Code(text[k]))); // sign-extended
        words[k / 4] |= code << (8 * (k % 4));
    }
    words[length / 4] |= Word(0x80) << (8 * (length % 4));
    // The length is in bits and counts characters, not the bytes of their codes; the low word
    // comes first.
    words[count - 2] = length * 8;
    words[count - 1] = length >> 29;
    return words;
}

} // namespace

int CodePage936Code(QChar c)
{
    if (c.unicode() < 0x80)
        return c.unicode();
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder(QString(c));
    QStringDecoder decoder("GBK");
    // A character the code page lacks comes back as a substitute, or not at all.
    if (encoder.hasError() || bytes.isEmpty() || bytes.size() > 2 || QString(decoder(bytes)) != QString(c))
        return 63;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1)
        return lead;
    const auto trail = static_cast<unsigned char>(bytes[1]);
    // Bytes B0 A1 give 45217, which wraps to -20319 as a signed 16-bit number.
    return std::int16_t(std::uint16_t(lead << 8 | trail));
}

QString Md5Hex(const QString& text)
{
    std::array<Word, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const std::vector<Word> words = wordArray(text);
    for (size_t i = 0; i < words.size(); i += 16)
        compress(state, words.data() + i);
    QString out;
    // The low byte of each word is printed first: 0x67452301 would come out as 01234567.
    for (Word w : state)
        for (int byte = 0; byte < 4; ++byte)
            out += QStringLiteral("%1").arg((w >> (8 * byte)) & 0xff, 2, 16, QChar(u'0'));
    return out;
}

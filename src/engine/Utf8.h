#pragma once

// One character of UTF-8 at p (p < end), read strictly. An overlong form, a surrogate, a
// code above U+10FFFF, a stray continuation byte or a cut-off sequence is no character:
// valid is false and length 1, so the reader goes on at the next byte.
struct Utf8Char {
    char32_t code;
    int length;
    bool valid;
};

inline Utf8Char ReadUtf8(const unsigned char* p, const unsigned char* end)
{
    const unsigned b = p[0];
    if (b < 0x80)
        return {b, 1, true};
    const int length = b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    const Utf8Char none{b, 1, false};
    if (length == 0 || end - p < length)
        return none;
    const unsigned low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    const unsigned high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high)
        return none;
    char32_t code = b & (0x3Fu >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return none;
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    return {code, length, true};
}

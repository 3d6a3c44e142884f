#pragma once

#include <QString>

// The password digest stored in admin.mima. ASCII text gives standard MD5; other
// characters enter as their code page 936 codes, sign-extended, so that digests made
// by the shop's earlier system still verify. Pure; any text, 32 lowercase hex digits.
QString Md5Hex(const QString& text);

// A character's code in code page 936: one byte as 0..255, two bytes as the signed
// 16-bit lead*256+trail, a character the code page lacks as 63 ("?").
int CodePage936Code(QChar c);

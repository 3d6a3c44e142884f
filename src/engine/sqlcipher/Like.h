#pragma once

struct sqlite3;

// Replaces the engine's two-argument like(pattern, text), the function behind "x LIKE y",
// on one connection. Same wildcards ("%" any run, "_" any one character), but:
// - time linear in the text for every pattern (the engine's backtracks: "%a%a…%ab" on a
//   run of 40 "a" takes most of a minute);
// - the whole text and pattern count, NUL included (the engine stops at a NUL);
// - letter case is ignored for all of Unicode by simple case folding ("é" finds "É",
//   full-width "ｔ" finds "Ｔ"), where the engine folds ASCII only;
// - no length limit on the pattern;
// - UTF-8 is read strictly: each byte of a sequence that is no character (an overlong
//   form, a surrogate, a code above U+10FFFF, a stray or cut-off byte) matches only the
//   same byte, and "_" takes it as one character.
// NULL in gives NULL out. Throws DbError when the engine refuses the function.
void RegisterLike(sqlite3* db);

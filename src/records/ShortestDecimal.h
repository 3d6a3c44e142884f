#pragma once

// The shortest decimal form that reads back as value exactly: how many significant
// digits it has and its decimal exponent (12.5 has 3 digits, exponent 1). Any form of at
// most 15 digits is exactly what NumberText writes, since 15 digits always survive the
// trip through a double; only longer ones need NumberText's rounding.
struct ShortestForm {
    int digits = 0;
    int exponent = 0;
};

ShortestForm ShortestDecimal(double value);

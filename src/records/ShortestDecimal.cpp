/*
 * Has std::to_chars write the shortest scientific form, then counts the digits before the e and
 * reads the exponent after it.
 */
#include "ShortestDecimal.h"

#include <charconv>
#include <cstdlib>

ShortestForm ShortestDecimal(double value)
{
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
    ShortestForm form;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p)
        form.digits += (*p >= '0' && *p <= '9');
    if (p < end)
        form.exponent = std::atoi(p + 1);
    return form;
}

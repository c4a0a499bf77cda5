// Locale queries: the date order, the clock and the month names of the process's locale,
// which a test or the host sets (English, 12-hour clock, month first by default).
#pragma once

#include <array>
#include <string>

#include "win/types.h"

using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCTYPE LOCALE_IDATE = 0x21;  // "0" month-day-year, "1" day-month-year, "2" year first
constexpr LCTYPE LOCALE_ITIME = 0x23;  // "0" 12-hour clock, "1" 24-hour clock
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x38;  // to 0x43 for December

LCID GetSystemDefaultLCID();
// Copies the value (with its terminating zero) into data; with size 0 answers the size
// needed. 0 for an unknown type or a buffer too small.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

namespace win {

struct Locale {
    int dateOrder = 0;
    bool clock24 = false;
    std::array<std::string, 12> months = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
};
// Replaces the process's locale; answers the one before.
Locale setProcessLocale(const Locale& locale);

}  // namespace win

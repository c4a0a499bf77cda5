/*
 * Answers Windows locale queries from one process-wide record, which setProcessLocale replaces
 * without taking a lock.
 */
#include "win/locale.h"

#include <cstring>

namespace {
win::Locale& current() {
    static win::Locale locale;
    return locale;
}
}  // namespace

LCID GetSystemDefaultLCID() {
    return 0x0409;
}

int GetLocaleInfoA(LCID, LCTYPE type, LPSTR data, int size) {
    const win::Locale& l = current();
    std::string value;
    if (type == LOCALE_IDATE)
        value = std::to_string(l.dateOrder);
    else if (type == LOCALE_ITIME)
        value.assign(1, l.clock24 ? '1' : '0');
    else if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12)
        value = l.months[type - LOCALE_SMONTHNAME1];
    else
        return 0;
    // The count includes the terminator: a month of seven letters needs 8, and a buffer of 7 is
    // refused with 0 and left unwritten.
    const int needed = int(value.size()) + 1;
    if (size == 0)
        return needed;
    if (!data || size < needed)
        return 0;
    std::memcpy(data, value.c_str(), std::size_t(needed));
    return needed;
}

namespace win {

// Returns the replaced locale, so a caller can put it back later.
Locale setProcessLocale(const Locale& locale) {
    Locale before = current();
    current() = locale;
    return before;
}

}  // namespace win

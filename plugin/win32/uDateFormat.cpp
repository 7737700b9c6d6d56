/*
 * Formats a civil time through the Windows locale functions, or with a fixed year-first pattern
 * when they refuse it.
 */
#include "uDateFormat.h"

#include <windows.h>

std::u16string UserDateTime(const TCivilTime& t, bool seconds)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.Year);
    st.wMonth = static_cast<WORD>(t.Month);
    st.wDay = static_cast<WORD>(t.Day);
    st.wHour = static_cast<WORD>(t.Hour);
    st.wMinute = static_cast<WORD>(t.Minute);
    st.wSecond = static_cast<WORD>(t.Second);
    wchar_t date[80] = {};
    wchar_t time[80] = {};
    // Tests the year as given, since a negative one has wrapped in the WORD field. If either call
    // fails, date and time both take the fixed pattern, so the two styles never mix.
    if (t.Year < 1601 || GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 80) == 0 ||
        GetTimeFormatW(LOCALE_USER_DEFAULT, seconds ? 0 : TIME_NOSECONDS, &st, nullptr, time, 80) == 0) {
        char buf[32];
        const int n = seconds ? wsprintfA(buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour,
                                          t.Minute, t.Second)
                              : wsprintfA(buf, "%04d-%02d-%02d %02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute);
        return std::u16string(buf, buf + n);
    }
    return std::u16string(reinterpret_cast<const char16_t*>(date)) + u" " + reinterpret_cast<const char16_t*>(time);
}

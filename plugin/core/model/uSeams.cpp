/*
 * Supplies the default functions of the seam record, so that the core runs before a shell or a
 * test replaces them.
 */
#include "model/uSeams.h"

#include <chrono>
#include <cstdio>

#include "uPlatform.h"

namespace {

bool NeverGerman() { return false; }

bool NoShellThumbnail(const std::u16string&, int, TDecodedImage&) { return false; }

std::int64_t SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::u16string IsoDateTime(const TCivilTime& t, bool seconds)
{
    char buf[32];
    const int n = seconds ? std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day,
                                          t.Hour, t.Minute, t.Second)
                          : std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.Year, t.Month, t.Day, t.Hour,
                                          t.Minute);
    return std::u16string(buf, buf + n);
}

}  // namespace

TCoreSeams& Seams()
{
    // Filled by position, so the order must follow the fields of TCoreSeams. The empty braces
    // leave TileFetcher without a target; callers must test it, as calling it would throw
    // std::bad_function_call.
    static TCoreSeams seams{&NeverGerman, &NoShellThumbnail, {}, &plat::TickCount, &SystemSeconds,
                            &plat::IsLocalDrive, &IsoDateTime};
    return seams;
}

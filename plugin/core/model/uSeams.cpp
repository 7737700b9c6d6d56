#include "model/uSeams.h"

#include <chrono>

#include "uPlatform.h"

namespace {

bool NeverGerman() { return false; }

bool NoShellThumbnail(const std::u16string&, int, TDecodedImage&) { return false; }

std::int64_t SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

TCoreSeams& Seams()
{
    static TCoreSeams seams{&NeverGerman, &NoShellThumbnail, {}, &plat::TickCount, &SystemSeconds,
                            &plat::IsLocalDrive};
    return seams;
}

// libFuzzer target: the settings loader (LoadOptionsFromFile) over an INI
// text, written to a temporary file as the loader reads files.
#include <unistd.h>

#include <string>

#include "settings/uOptions.h"
#include "uPlatform.h"
#include "uStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::u16string ini = plat::TempFolder() + u"fuzz-ini-" + U16(std::to_string(getpid())) + u".ini";
    {
        plat::TWriteFile file;
        if (!file.Create(ini) || !file.Write(data, size)) return 0;
    }
    TGeoOptions options;
    LoadOptionsFromFile(ini, options);
    return 0;
}

// libFuzzer target: a manifest or list file's lines (ParseManifest) and where
// each entry may lie (PathRoot, TEntryFilter).
#include "photos/uManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TLines lines;
    DecodeTextLines(TByteArray(data, data + size), lines);
    const TManifest manifest = ParseManifest(lines);
    TEntryFilter filter(u"\\\\nas\\photos\\m.pinshotlist", false);
    for (const auto& entry : manifest.Entries) {
        PathRoot(entry);
        filter.Allows(entry);
    }
    return 0;
}

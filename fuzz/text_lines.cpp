// libFuzzer target: text decoding and line splitting of LoadTextLinesAuto.
#include "uTextFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TByteArray bytes(data, data + size);
    TLines lines;
    DecodeTextLines(bytes, lines);
    return 0;
}

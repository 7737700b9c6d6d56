// libFuzzer target: the file manager's WM_COPYDATA path reply (ParseTCPathReply).
#include "link/uTCPaths.h"
#include "uTCProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string path;
    ParseTCPathReply(TCPathReplyTag, data, size, path);
    return 0;
}

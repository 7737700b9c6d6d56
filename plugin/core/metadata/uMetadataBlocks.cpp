/*
 * Stores loaded bytes and appends blocks that refer to them by index, which stays valid as the
 * store grows.
 */
#include "metadata/uMetadataBlocks.h"

std::size_t TMetadataBlocks::AddBytes(TLoadedBytes bytes)
{
    Bytes.push_back(std::move(bytes));
    return Bytes.size() - 1;
}

void TMetadataBlocks::AddWhole(TBlockKind kind, std::vector<std::uint8_t> bytes)
{
    // Taken before the next line moves from bytes.
    const auto length = static_cast<std::int64_t>(bytes.size());
    const std::size_t index = AddBytes(TLoadedBytes(std::move(bytes)));
    Blocks.push_back({kind, index, 0, length, TTiffMagic::Standard});
}

// Fixed-width integers out of byte buffers, and the bounds check every reader
// uses before it touches bytes: written so that it cannot overflow.
#pragma once

#include <cstdint>

// True when count bytes from offset lie inside a buffer of length bytes.
constexpr bool BytesFit(std::uint64_t length, std::uint64_t offset, std::uint64_t count)
{
    return offset <= length && count <= length - offset;
}

// The unsigned value of the size (0..8) bytes at p, most significant first.
// The caller has checked the bytes with BytesFit.
constexpr std::uint64_t LoadBigEndian(const std::uint8_t* p, unsigned size)
{
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = (value << 8) | p[i];
    return value;
}

// The unsigned value of the size (0..8) bytes at p, least significant first.
constexpr std::uint64_t LoadLittleEndian(const std::uint8_t* p, unsigned size)
{
    std::uint64_t value = 0;
    for (unsigned i = size; i > 0; --i) value = (value << 8) | p[i - 1];
    return value;
}

constexpr std::uint16_t LoadU16(const std::uint8_t* p, bool littleEndian)
{
    return static_cast<std::uint16_t>(littleEndian ? LoadLittleEndian(p, 2) : LoadBigEndian(p, 2));
}

constexpr std::uint32_t LoadU32(const std::uint8_t* p, bool littleEndian)
{
    return static_cast<std::uint32_t>(littleEndian ? LoadLittleEndian(p, 4) : LoadBigEndian(p, 4));
}

constexpr std::uint32_t BigEndian32(const std::uint8_t* p) { return LoadU32(p, false); }
constexpr std::uint64_t BigEndian64(const std::uint8_t* p) { return LoadBigEndian(p, 8); }

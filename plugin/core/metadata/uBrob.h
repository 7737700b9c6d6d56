// Brotli-compressed JPEG XL boxes ("brob"): the payload is the type of the
// original box followed by a Brotli stream of its payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Decompresses a Brotli stream; false (out empty) when the stream is corrupt,
// ends early, would decompress to more than MaxBrobOutput bytes or more than
// budget, or the thread's cancel flag is set. budget is lowered by the bytes
// produced, also when it fails: it bounds the work of all boxes of a file.
bool DecompressBrotli(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& out, std::size_t& budget);

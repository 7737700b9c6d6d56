/*
 * Decompresses a Brotli stream in rounds into a growing buffer, under a cap that is the smaller of
 * the fixed limit and the caller's remaining budget.
 */
#include "metadata/uBrob.h"

#include <algorithm>
#include <memory>

#include <brotli/decode.h>

#include "uCancel.h"
#include "uReaderLimits.h"

namespace {

struct TDecoderDeleter {
    void operator()(BrotliDecoderState* decoder) const { BrotliDecoderDestroyInstance(decoder); }
};
using TDecoder = std::unique_ptr<BrotliDecoderState, TDecoderDeleter>;

bool Decompress(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& out, std::size_t maxOutput)
{
    const TDecoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return false;
    std::size_t availableIn = stream.size();
    const std::uint8_t* nextIn = stream.data();
    for (;;) {
        // The output grows by doubling up to the cap, so a small stream costs a small buffer.
        const std::size_t used = out.size();
        // Reached with the cap used up, the stream still wants room, so it fails; a zero budget
        // fails before any decoding. A cap of 10000 allows buffers of 4096, 8192, then 10000
        // bytes.
        if (used == maxOutput || CancelRequested()) return false;
        out.resize(std::min(maxOutput, std::max<std::size_t>(2 * used, 4096)));
        std::size_t availableOut = out.size() - used;
        std::uint8_t* nextOut = out.data() + used;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        // Trimmed to the bytes really written, because the next round and the budget both take
        // out.size() as the amount produced.
        out.resize(out.size() - availableOut);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return true;
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return false;  // corrupt, or the stream ended early
    }
}

}  // namespace

bool DecompressBrotli(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& out, std::size_t& budget)
{
    out.clear();
    const bool ok = Decompress(stream, out, std::min(MaxBrobOutput, budget));
    // Charged before out is cleared, so failed work counts too; it cannot wrap, as the cap never
    // exceeds budget.
    budget -= out.size();
    if (ok) return true;
    out.clear();
    return false;
}

/*
 * Turns the sample table of an MP4 telemetry track into a list of file ranges, reads those ranges
 * and parses them to GPS fixes. ReadVideoTelemetry runs the whole chain: one FindTelemetrySamples
 * loads a "moov" box, the other picks the track in it, LaySamples joins the size, offset and run
 * tables, and ReadTelemetryFixes reads the payloads. Box positions are offsets into the loaded
 * "moov" buffer, while sample offsets count from the start of the file, so the two must not be
 * mixed. ReadDroneLog is a separate path for a text log.
 */
#include "metadata/uVideoTelemetry.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "metadata/uBoxWalk.h"
#include "uCancel.h"
#include "uPlatform.h"
#include "uReaderLimits.h"
#include "uTextFiles.h"

namespace {

using TBytes = std::span<const std::uint8_t>;

// The first child of box named name.
std::optional<TBoxHeader> Child(TBytes b, const TBoxHeader& box, const char (&name)[5])
{
    TBoxHeader child;
    for (std::size_t at = box.DataStart; BoxAt(b, at, box.BoxEnd, child); at = child.BoxEnd)
        if (child.Is(name)) return child;
    return std::nullopt;
}

// The four bytes at offset into box's payload equal tag.
bool PayloadTagIs(TBytes b, const TBoxHeader& box, std::size_t offset, const char (&tag)[5])
{
    // The size test must come first: it keeps the comparison inside the payload. A tag at offset 8
    // needs at least 12 payload bytes.
    return box.PayloadSize() >= offset + 4 && std::memcmp(&b[box.DataStart + offset], tag, 4) == 0;
}

// "hdlr": version/flags, pre_defined, then the handler type. "stsd":
// version/flags, entry count, then the first entry's size and format.
bool IsTelemetryTrack(TBytes b, const TBoxHeader& mdia, const TBoxHeader& stbl)
{
    const auto hdlr = Child(b, mdia, "hdlr");
    const auto stsd = Child(b, stbl, "stsd");
    return hdlr && stsd && PayloadTagIs(b, *hdlr, 8, "meta") && PayloadTagIs(b, *stsd, 12, "gpmd");
}

// The table's entry count (after version/flags and, for "stsz", the common
// size) and where its entries start; the count is cut to the entries the box holds.
std::uint32_t EntryCount(TBytes b, const TBoxHeader& box, std::size_t countAt, std::size_t entrySize,
                         std::size_t& first)
{
    std::size_t at = box.DataStart + countAt;
    std::uint64_t count = 0;
    if (!ReadN(b, at, box.BoxEnd, count, 4)) return 0;
    first = at;
    // Callers size a vector by this count and then read entries with no further check, so the cut
    // is what keeps them in bounds. A "stco" that claims 1000 entries with 40 bytes left yields 40
    // / 4 = 10.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, (box.BoxEnd - at) / entrySize));
}

std::vector<std::uint32_t> SampleSizes(TBytes b, const TBoxHeader& stsz)
{
    std::size_t at = stsz.DataStart + 4;
    std::uint64_t common = 0, count = 0;
    if (!ReadN(b, at, stsz.BoxEnd, common, 4) || !ReadN(b, at, stsz.BoxEnd, count, 4)) return {};
    // With a common size there is no table whose length could limit the count, so a tiny box could
    // claim billions of samples; this cap has to precede the allocation below.
    count = std::min<std::uint64_t>(count, MaxTelemetrySamples);
    if (common != 0) return std::vector<std::uint32_t>(static_cast<std::size_t>(count), static_cast<std::uint32_t>(common));
    count = std::min<std::uint64_t>(count, (stsz.BoxEnd - at) / 4);
    std::vector<std::uint32_t> sizes(static_cast<std::size_t>(count));
    // The exchange hands out the old position and steps to the next 4-byte entry.
    for (auto& size : sizes) size = BigEndian32(&b[std::exchange(at, at + 4)]);
    return sizes;
}

// Chunk offsets from "stco" (32-bit) or "co64" (64-bit).
std::vector<std::uint64_t> ChunkOffsets(TBytes b, const TBoxHeader& stbl)
{
    const auto stco = Child(b, stbl, "stco");
    const auto co64 = stco ? std::nullopt : Child(b, stbl, "co64");
    if (!stco && !co64) return {};
    const std::size_t width = stco ? 4 : 8;
    std::size_t at = 0;
    const std::uint32_t count = EntryCount(b, stco ? *stco : *co64, 4, width, at);
    std::vector<std::uint64_t> offsets(std::min<std::uint32_t>(count, MaxTelemetrySamples));
    for (auto& offset : offsets) {
        offset = width == 4 ? BigEndian32(&b[at]) : BigEndian64(&b[at]);
        at += width;
    }
    return offsets;
}

// A run holds from its first chunk up to the next run's. Runs (1, 3) and (5, 2) mean three samples
// in chunks 1 to 4 and two in each chunk from 5 on.
struct TChunkRun {
    std::uint32_t FirstChunk = 0;  // 1-based
    std::uint32_t SamplesPerChunk = 0;
};

std::vector<TChunkRun> ChunkRuns(TBytes b, const TBoxHeader& stbl)
{
    const auto stsc = Child(b, stbl, "stsc");
    if (!stsc) return {};
    std::size_t at = 0;
    // Entries are 12 bytes, of which the last four, the sample description index, are not read.
    std::vector<TChunkRun> runs(EntryCount(b, *stsc, 4, 12, at));
    for (auto& run : runs) {
        run.FirstChunk = BigEndian32(&b[at]);
        run.SamplesPerChunk = BigEndian32(&b[at + 4]);
        at += 12;
    }
    return runs;
}

// Sample n of chunk c lies after the samples before it in that chunk; "stsc"
// gives the samples per chunk in runs that start at a chunk number.
std::vector<TTelemetrySample> LaySamples(TBytes b, const TBoxHeader& stbl)
{
    const auto stsz = Child(b, stbl, "stsz");
    if (!stsz) return {};
    const std::vector<std::uint32_t> sizes = SampleSizes(b, *stsz);
    const std::vector<std::uint64_t> chunks = ChunkOffsets(b, stbl);
    const std::vector<TChunkRun> runs = ChunkRuns(b, stbl);
    std::vector<TTelemetrySample> samples;
    samples.reserve(sizes.size());
    std::size_t run = 0;
    // The number of samples laid so far is also the index of the next size. Sizes 10, 20, 30 with
    // chunks at 100 and 500 and two samples per chunk give (100, 10), (110, 20), (500, 30).
    for (std::size_t chunk = 0; chunk < chunks.size() && samples.size() < sizes.size(); ++chunk) {
        while (run + 1 < runs.size() && runs[run + 1].FirstChunk <= chunk + 1) ++run;
        // The chunk index is 0-based and FirstChunk 1-based, hence the + 1. A chunk before the
        // first run is passed over without using up a size.
        if (run >= runs.size() || runs[run].FirstChunk > chunk + 1) continue;
        std::uint64_t offset = chunks[chunk];
        // The second condition stops a large SamplesPerChunk from indexing past the sizes.
        for (std::uint32_t n = 0; n < runs[run].SamplesPerChunk && samples.size() < sizes.size(); ++n) {
            const std::uint32_t size = sizes[samples.size()];
            samples.push_back({offset, size});
            offset += size;
        }
    }
    return samples;
}

}  // namespace

std::optional<std::vector<TTelemetrySample>> FindTelemetrySamples(std::span<const std::uint8_t> moov)
{
    TBoxHeader top;
    if (!BoxAt(moov, 0, moov.size(), top)) return std::nullopt;
    TBoxHeader trak;
    for (std::size_t at = top.DataStart; BoxAt(moov, at, top.BoxEnd, trak); at = trak.BoxEnd) {
        if (!trak.Is("trak")) continue;
        const auto mdia = Child(moov, trak, "mdia");
        const auto minf = mdia ? Child(moov, *mdia, "minf") : std::nullopt;
        const auto stbl = minf ? Child(moov, *minf, "stbl") : std::nullopt;
        // The first matching track decides, even when its tables yield no samples: an empty list
        // then still tells the caller that a track exists.
        if (stbl && IsTelemetryTrack(moov, *mdia, *stbl)) return LaySamples(moov, *stbl);
    }
    return std::nullopt;
}

std::optional<std::vector<TTelemetrySample>> FindTelemetrySamples(TByteSource& source)
{
    std::optional<std::vector<TTelemetrySample>> samples;
    WalkTopLevelBoxes(source, TMinimumBoxSize::Eight, [&](const TTopLevelBox& box) {
        // Returning true goes on to the next box. A "moov" that is too large or reads short is
        // passed over, but one that loads ends the search, with or without a telemetry track.
        if (!box.Is("moov") || box.Size > MaxMoovBox) return true;
        std::vector<std::uint8_t> moov(static_cast<std::size_t>(box.Size));
        if (source.ReadAt(box.Start, moov.data(), moov.size()) != moov.size()) return true;
        samples = FindTelemetrySamples(moov);
        return false;
    });
    return samples;
}

std::vector<TTelemetryFix> ReadTelemetryFixes(TByteSource& source, std::span<const TTelemetrySample> samples)
{
    std::vector<TTelemetryFix> fixes;
    std::vector<std::uint8_t> payload;
    const std::uint64_t fileSize = source.Size();
    for (const TTelemetrySample& sample : samples) {
        if (fixes.size() >= MaxTelemetryFixes || CancelRequested()) break;
        // Comparing with the bytes left avoids adding offset and size, which could wrap for 64-bit
        // offsets; the offset test before it keeps the subtraction from going below zero. In a
        // file of 1000 bytes, offset 990 with size 20 fails, as 20 > 10.
        if (sample.Size > MaxTelemetryPayloadBytes || sample.Offset > fileSize || sample.Size > fileSize - sample.Offset)
            continue;
        payload.resize(sample.Size);
        if (source.ReadAt(sample.Offset, payload.data(), payload.size()) != payload.size()) continue;
        ParseGpmfPayload(payload, fixes, MaxTelemetryFixes);
    }
    return fixes;
}

std::vector<TTelemetryFix> ReadVideoTelemetry(const std::u16string& fileName)
{
    plat::TReadFile file;
    if (!file.Open(fileName)) return {};
    TFileByteSource source(file);
    const auto samples = FindTelemetrySamples(source);
    // A missing track and a track without fixes both come back as an empty vector.
    return samples ? ReadTelemetryFixes(source, *samples) : std::vector<TTelemetryFix>{};
}

std::vector<TTelemetryFix> ReadDroneLog(const std::u16string& fileName)
{
    const TByteArray bytes = ReadFileBytesW(fileName, MaxDroneLogSize);
    std::vector<TTelemetryFix> fixes;
    // The log is parsed in place through a view, so bytes has to stay alive during the call.
    ParseDroneSrt(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), fixes,
                  MaxTelemetryFixes);
    return fixes;
}

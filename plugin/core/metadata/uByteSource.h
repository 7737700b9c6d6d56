// The bytes the metadata readers read: a view of loaded bytes (a buffer, a file
// prefix, or pieces of a file) that remembers what it could not give, the
// loaded bytes a reader hands on, the file prefix loop, and random access to
// an open file or to memory. No format is known here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "uPlatform.h"
#include "uReaderLimits.h"

// The bytes of a buffer or file as the readers see them. Length() is the size
// of the whole buffer or file and decides every bound; only the first part of
// it may be loaded. A read that lies inside Length() but beyond the loaded
// part yields nothing and is remembered, so a caller holding a file prefix can
// load more and run the reader again (ReadFilePrefix). A view of a whole
// buffer is always complete. A view may also hold pieces loaded at other
// offsets (windows), for readers that seek through a large file.
struct TByteWindow {
    std::int64_t Offset = 0;
    std::span<const std::uint8_t> Bytes;
};

class TByteView {
public:
    TByteView() = default;
    TByteView(std::span<const std::uint8_t> bytes) : data_(bytes), length_(static_cast<std::int64_t>(bytes.size())) {}
    TByteView(const std::vector<std::uint8_t>& bytes) : TByteView(std::span<const std::uint8_t>(bytes)) {}
    // The first bytes of something that is length bytes long.
    TByteView(std::span<const std::uint8_t> loaded, std::int64_t length) : data_(loaded), length_(length) {}
    // The given windows of something that is length bytes long.
    TByteView(std::span<const TByteWindow> windows, std::int64_t length) : windows_(windows), length_(length) {}

    std::int64_t Length() const { return length_; }
    // The count bytes at offset; nullopt when they do not lie wholly inside
    // Length() or are not loaded.
    std::optional<std::span<const std::uint8_t>> Bytes(std::int64_t offset, std::int64_t count) const;
    // True when no read has asked for bytes beyond the loaded part.
    bool Complete() const { return missedEnd_ == 0; }
    // End of the furthest read that found its bytes not loaded (0 if none).
    std::int64_t MissedEnd() const { return missedEnd_; }
    // The first read that found its bytes not loaded: later reads may rest on
    // the zeros it gave, so only this one is sure to be needed.
    std::int64_t FirstMissOffset() const { return firstMissOffset_; }
    std::int64_t FirstMissCount() const { return firstMissCount_; }

private:
    std::span<const std::uint8_t> data_;
    std::span<const TByteWindow> windows_;
    std::int64_t length_ = 0;
    mutable std::int64_t missedEnd_ = 0;
    mutable std::int64_t firstMissOffset_ = 0;
    mutable std::int64_t firstMissCount_ = 0;
};

// Bytes a reader loaded and hands on: a whole block, or pieces of a file (a
// prefix, or windows at other offsets) with the file's length. View() sees
// them as the reader saw them; it stays valid while this object lives, moves
// included. Not copyable: the view points into the pieces.
class TLoadedBytes {
public:
    TLoadedBytes() = default;
    // A whole block; its view is complete.
    explicit TLoadedBytes(std::vector<std::uint8_t> whole);
    TLoadedBytes(TLoadedBytes&&) = default;
    TLoadedBytes& operator=(TLoadedBytes&&) = default;
    TLoadedBytes(const TLoadedBytes&) = delete;
    TLoadedBytes& operator=(const TLoadedBytes&) = delete;

    // The length of what the pieces are cut from (a file, a range of it).
    void SetLength(std::int64_t length) { length_ = length; }
    // Adds the bytes loaded at offset.
    void AddPiece(std::int64_t offset, std::vector<std::uint8_t> bytes);
    TByteView View() const { return TByteView(std::span<const TByteWindow>(windows_), length_); }

private:
    std::vector<std::vector<std::uint8_t>> pieces_;  // moving a vector keeps its bytes in place
    std::vector<TByteWindow> windows_;
    std::int64_t length_ = 0;
};

// The whole file (ReadFileBytesW): empty when it cannot be read or is larger
// than 64 MiB.
std::vector<std::uint8_t> ReadAllBytes(const std::u16string& fileName);

// Runs read on the file as ReadAllBytes would give it, loading only a prefix:
// whenever read needed bytes beyond the loaded part, more is loaded and read
// runs again, so read must start afresh on every call. The last call is the
// one on a complete view; an unreadable or too large file gives one call on
// an empty view. Returns the bytes of that last view.
TLoadedBytes ReadFilePrefix(const std::u16string& fileName, const std::function<void(const TByteView&)>& read);

// Random access to the bytes of an open file, or of memory in tests and fuzzers.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual std::uint64_t Size() = 0;
    // Reads up to count bytes at offset; returns the number read.
    virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
};

// An open file; its size is taken once (0 when the query fails).
class TFileByteSource final : public TByteSource {
public:
    explicit TFileByteSource(plat::TReadFile& file) : file_(file), size_(file.Size().value_or(0)) {}
    std::uint64_t Size() override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        return file_.ReadAt(offset, buffer, count);
    }

private:
    plat::TReadFile& file_;
    std::uint64_t size_;
};

class TMemoryByteSource final : public TByteSource {
public:
    explicit TMemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;

private:
    std::span<const std::uint8_t> bytes_;
};

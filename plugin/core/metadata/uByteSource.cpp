#include "metadata/uByteSource.h"

#include <algorithm>
#include <cstring>

#include "uBytes.h"
#include "uTextFiles.h"

std::optional<std::span<const std::uint8_t>> TByteView::Bytes(std::int64_t offset, std::int64_t count) const
{
    if (offset < 0 || count < 0 || !BytesFit(static_cast<std::uint64_t>(length_), static_cast<std::uint64_t>(offset),
                                                  static_cast<std::uint64_t>(count)))
        return std::nullopt;
    if (BytesFit(data_.size(), static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(count)))
        return data_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    for (const TByteWindow& window : windows_) {
        const std::int64_t inside = offset - window.Offset;
        if (inside >= 0 && BytesFit(window.Bytes.size(), static_cast<std::uint64_t>(inside),
                                    static_cast<std::uint64_t>(count)))
            return window.Bytes.subspan(static_cast<std::size_t>(inside), static_cast<std::size_t>(count));
    }
    if (missedEnd_ == 0) {
        firstMissOffset_ = offset;
        firstMissCount_ = count;
    }
    missedEnd_ = std::max(missedEnd_, offset + count);
    return std::nullopt;
}

TLoadedBytes::TLoadedBytes(std::vector<std::uint8_t> whole)
{
    length_ = static_cast<std::int64_t>(whole.size());
    AddPiece(0, std::move(whole));
}

void TLoadedBytes::AddPiece(std::int64_t offset, std::vector<std::uint8_t> bytes)
{
    const std::vector<std::uint8_t>& piece = pieces_.emplace_back(std::move(bytes));
    windows_.push_back({offset, piece});
}

std::vector<std::uint8_t> ReadAllBytes(const std::u16string& fileName) { return ReadFileBytesW(fileName); }

namespace {

// First read of ReadFilePrefix: enough for the metadata segments of most
// photos, a small share of a camera file.
constexpr std::int64_t FirstPrefixBytes = 16 * 1024;

// The loaded prefix of a file and the means to extend it. Fails like
// ReadAllBytes: a file that cannot be opened, sized or read, or that exceeds
// MaxReadableFileSize, reads as empty.
class TFilePrefix {
public:
    explicit TFilePrefix(const std::u16string& fileName)
    {
        if (!file_.Open(fileName)) return;
        const auto size = file_.Size();
        if (!size || *size > MaxReadableFileSize) return;
        length_ = static_cast<std::int64_t>(*size);
        if (!Load(std::min(length_, FirstPrefixBytes))) Clear();
    }

    TByteView View() const { return TByteView(bytes_, length_); }

    // Loads at least up to end, growing by half at least so that repeated
    // misses stay few. A failed read leaves an empty file.
    void Grow(std::int64_t end)
    {
        const auto loaded = static_cast<std::int64_t>(bytes_.size());
        const std::int64_t target = std::min(length_, std::max(end + FirstPrefixBytes, loaded + loaded / 2));
        if (target <= loaded || !Load(target)) Clear();
    }

    // The loaded prefix, handed on; this object is empty afterwards.
    TLoadedBytes Release()
    {
        TLoadedBytes loaded;
        loaded.SetLength(length_);
        loaded.AddPiece(0, std::move(bytes_));
        Clear();
        return loaded;
    }

private:
    void Clear()
    {
        length_ = 0;
        bytes_.clear();
    }

    bool Load(std::int64_t end)
    {
        const std::size_t from = bytes_.size();
        const auto count = static_cast<std::size_t>(end) - from;
        bytes_.resize(static_cast<std::size_t>(end));
        return file_.ReadAt(from, bytes_.data() + from, count) == count;
    }

    plat::TReadFile file_;
    std::vector<std::uint8_t> bytes_;
    std::int64_t length_ = 0;
};

}  // namespace

TLoadedBytes ReadFilePrefix(const std::u16string& fileName, const std::function<void(const TByteView&)>& read)
{
    TFilePrefix file(fileName);
    for (;;) {
        const TByteView view = file.View();
        read(view);
        if (view.Complete()) return file.Release();
        file.Grow(view.MissedEnd());  // a failed read empties the file for the next round
    }
}

std::size_t TMemoryByteSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    if (offset >= bytes_.size() || count == 0) return 0;  // buffer may be null when count is 0
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
}

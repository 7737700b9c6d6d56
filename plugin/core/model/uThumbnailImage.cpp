#include "model/uThumbnailImage.h"

#include <atomic>

namespace {

std::atomic<std::size_t> gBytesInUse{0};

// Reserves bytes unless that would pass the budget.
bool Reserve(std::size_t bytes, std::size_t budget)
{
    std::size_t used = gBytesInUse.load();
    do {
        if (used > budget || bytes > budget - used) return false;
    } while (!gBytesInUse.compare_exchange_weak(used, used + bytes));
    return true;
}

}  // namespace

std::unique_ptr<TThumbnailImage> TThumbnailImage::Create(TDecodedImage image, std::size_t budget)
{
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height))
        return nullptr;
    std::unique_ptr<TThumbnailImage> thumbnail(new TThumbnailImage(std::move(image)));
    if (!Reserve(thumbnail->Bytes(), budget)) {
        thumbnail->image_ = TDecodedImage{};  // nothing reserved, nothing to give back
        return nullptr;
    }
    return thumbnail;
}

TThumbnailImage::~TThumbnailImage() { gBytesInUse -= Bytes(); }

std::size_t ThumbnailMemoryInUse() { return gBytesInUse.load(); }

bool ThumbnailMemoryHasRoom(int maxSize)
{
    const std::size_t bytes = static_cast<std::size_t>(maxSize) * static_cast<std::size_t>(maxSize) * 4;
    return ThumbnailMemoryInUse() + bytes <= ThumbnailMemoryBudget;
}

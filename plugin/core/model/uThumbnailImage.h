// The pixels of one finished marker thumbnail, owned by its photo. Thumbnails
// are drawn straight from these pixels, so a photo holds no GDI object, and
// all of them together stay within one memory budget for the process.
#pragma once

#include <cstddef>
#include <memory>

#include "model/uDecodedImage.h"

// Thumbnail pixel memory of the whole process; a photo beyond it gets none.
inline constexpr std::size_t ThumbnailMemoryBudget =
    sizeof(void*) >= 8 ? std::size_t{512} << 20 : std::size_t{128} << 20;

class TThumbnailImage {
public:
    // The image taken over, or null when it is empty or the budget has no room
    // for it (budget: all thumbnail bytes of the process together).
    static std::unique_ptr<TThumbnailImage> Create(TDecodedImage image, std::size_t budget = ThumbnailMemoryBudget);
    ~TThumbnailImage();  // gives its bytes back to the budget
    TThumbnailImage(const TThumbnailImage&) = delete;
    TThumbnailImage& operator=(const TThumbnailImage&) = delete;

    int Width() const { return image_.Width; }
    int Height() const { return image_.Height; }
    // Width * Height pixels 0xAARRGGBB, top row first.
    const std::uint32_t* Pixels() const { return image_.Pixels.data(); }

private:
    explicit TThumbnailImage(TDecodedImage image) : image_(std::move(image)) {}
    std::size_t Bytes() const { return image_.Pixels.size() * sizeof(std::uint32_t); }

    TDecodedImage image_;
};

// Bytes of thumbnail pixels alive in the process.
std::size_t ThumbnailMemoryInUse();
// Whether a thumbnail of maxSize x maxSize pixels would still fit the budget.
bool ThumbnailMemoryHasRoom(int maxSize);

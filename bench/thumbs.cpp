// Thumbnails per second for the JPEG files of a folder, made by two worker
// threads into 256-pixel boxes without EXIF thumbnails, as the viewer makes
// them (tool=pinshot), or from a full-size decode (tool=fulldecode).
//
//   thumbs FOLDER pinshot|fulldecode
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "thumbnails/uThumbnails.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

constexpr int BoxSize = 256;
constexpr int Workers = 2;

bool MakeThumbnail(const std::u16string& file, bool fullDecode)
{
    if (!fullDecode) return !CreateThumb(file, BoxSize, false, 1).Pixels.empty();
    TDecodedImage image;
    return DecodeJpeg(ReadFileBytesW(file), image) && !ThumbnailFromImage(image, BoxSize, 1).Pixels.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: thumbs FOLDER pinshot|fulldecode\n");
        return 2;
    }
    const bool fullDecode = std::string(argv[2]) == "fulldecode";
    std::vector<std::u16string> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.path().extension() == ".jpg") files.push_back(Utf8ToUtf16(entry.path().string()));
    std::atomic<std::size_t> next{0};
    std::atomic<int> failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int k = 0; k < Workers; ++k)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < files.size();)
                if (!MakeThumbnail(files[i], fullDecode)) ++failed;
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed) std::fprintf(stderr, "%d files failed\n", failed.load());
    std::printf("thumbs tool=%s per_s=%.1f\n", argv[2], static_cast<double>(files.size()) / seconds);
    return failed ? 1 : 0;
}

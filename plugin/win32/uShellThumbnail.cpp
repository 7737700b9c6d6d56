/*
 * Fetches a shell thumbnail on a detached thread, so that a hanging provider cannot hold the
 * calling worker much past its deadline. ShellThumbnailWithDeadline makes a request that both
 * threads share and waits on its condition variable; AnswerRequest runs the provider, by default
 * CreateShellThumbnail, and stores the answer under the request's lock. Whichever of Answered and
 * Abandoned is set first under that lock decides whether the image is handed over or dropped. A
 * process-wide count of abandoned requests stops new threads from being started.
 */
#include "uShellThumbnail.h"

#include <windows.h>
#include <shobjidl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "uCancel.h"
#include "uGdiObjects.h"
#include "uShellSeams.h"
#include "uThreadStacks.h"

namespace {

// Balances CoInitializeEx only when it succeeded. S_FALSE, for a thread that is already
// initialised, counts as success and needs its CoUninitialize too; after a failure such as
// RPC_E_CHANGED_MODE the thread's apartment is not ours to close.
class TComApartment {
public:
    TComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComApartment()
    {
        if (initialised_) CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    bool initialised_;
};

class TImageFactory {
public:
    TImageFactory() = default;
    ~TImageFactory()
    {
        if (Ptr) Ptr->Release();
    }
    TImageFactory(const TImageFactory&) = delete;
    TImageFactory& operator=(const TImageFactory&) = delete;

    IShellItemImageFactory* Ptr = nullptr;
};

class TShellBitmap {
public:
    TShellBitmap() = default;
    ~TShellBitmap()
    {
        if (Handle) DeleteObject(Handle);
    }
    TShellBitmap(const TShellBitmap&) = delete;
    TShellBitmap& operator=(const TShellBitmap&) = delete;

    HBITMAP Handle = nullptr;
};

// The pixels of the shell's bitmap, unchanged, top row first.
bool ReadShellPixels(HBITMAP source, TDecodedImage& image)
{
    BITMAP bm {};
    if (GetObjectW(source, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight == 0) return false;
    const int w = bm.bmWidth;
    const int h = std::abs(bm.bmHeight);
    BITMAPINFO bi = TopDownBitmapInfo32(w, h);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    TWindowDC screen(nullptr);
    // GetDIBits returns the number of rows it copied, so a partial read is refused as well as a
    // failure, and image is assigned only after a full one.
    if (!screen.Get() ||
        GetDIBits(screen.Get(), source, 0, static_cast<UINT>(h), pixels.data(), &bi, DIB_RGB_COLORS) != h)
        return false;
    image = TDecodedImage{w, h, std::move(pixels)};
    return true;
}

// One shell thumbnail asked of a provider thread; shared by the asking
// worker and the provider thread, freed by whichever lets go last.
struct TShellRequest {
    TShellRequest(TShellThumbnailFunc provider, const std::u16string& fileName, int maxSize)
        : Provider(provider), FileName(fileName), MaxSize(maxSize)
    {
    }

    const TShellThumbnailFunc Provider;
    // A copy, because the worker may return, and its string go away, while the provider still
    // reads the name.
    const std::u16string FileName;
    const int MaxSize;
    std::mutex Lock;
    std::condition_variable Changed;
    bool Answered = false;
    bool Abandoned = false;  // the worker gave up waiting
    bool Made = false;
    TDecodedImage Image;
};

// Requests given up and not yet answered: a stuck provider (a lost share)
// would otherwise leave one thread behind for every photo it is asked for.
constexpr int MaxAbandonedRequests = 4;
std::atomic<int> AbandonedRequests{0};

void AnswerRequest(TShellRequest& request)
{
    TDecodedImage image;
    bool made = false;
    try {
        // Runs without the lock, so that the worker can meanwhile wake, see its deadline and give
        // up.
        made = request.Provider(request.FileName, request.MaxSize, image);
    } catch (...) {
        made = false;
    }
    const std::lock_guard<std::mutex> lock(request.Lock);
    request.Answered = true;
    if (request.Abandoned) {
        // Pairs with the increment in ShellThumbnailWithDeadline; both happen under this request's
        // lock, so one abandoned request is counted up once and down once.
        --AbandonedRequests;
        return;  // the late image is freed here
    }
    request.Made = made;
    request.Image = std::move(image);
    request.Changed.notify_all();
}

// How often a waiting worker looks at its cancel flag.
constexpr auto CancelPoll = std::chrono::milliseconds(50);

}  // namespace

bool ShellThumbnailWithDeadline(const std::u16string& fileName, int maxSize, TDecodedImage& image)
{
    image = TDecodedImage{};
    if (AbandonedRequests >= MaxAbandonedRequests) return false;  // the shell is stuck; ask no more
    auto request = std::make_shared<TShellRequest>(ShellSeams().ShellThumbnailProvider, fileName, maxSize);
    // The lambda's own shared_ptr keeps the request alive after the worker has left.
    if (!plat::StartDetachedThread([request] { AnswerRequest(*request); }, ThumbnailStackSize)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShellThumbnailDeadlineMs);
    std::unique_lock<std::mutex> lock(request->Lock);
    while (!request->Answered) {
        if (CancelRequested() || std::chrono::steady_clock::now() >= deadline) {
            request->Abandoned = true;
            ++AbandonedRequests;
            return false;
        }
        // Releases the lock while sleeping, which lets AnswerRequest store its result. Cancelling
        // does not signal Changed, hence the short waits; a timeout may be noticed up to about 50
        // ms late.
        request->Changed.wait_for(lock, CancelPoll);
    }
    if (!request->Made) return false;
    image = std::move(request->Image);
    return true;
}

bool CreateShellThumbnail(const std::u16string& fileName, int maxSize, TDecodedImage& image)
{
    image = TDecodedImage{};
    if (maxSize <= 0) return false;
    // Declared before the factory so that it is destroyed after it: the interface has to be
    // released while COM is still initialised.
    TComApartment com;
    TImageFactory factory;
    if (FAILED(SHCreateItemFromParsingName(WideText(fileName), nullptr,
                                           IID_PPV_ARGS(&factory.Ptr))))
        return false;
    TShellBitmap bitmap;
    if (FAILED(factory.Ptr->GetImage(SIZE {maxSize, maxSize}, SIIGBF_THUMBNAILONLY, &bitmap.Handle)) ||
        !bitmap.Handle)
        return false;
    return ReadShellPixels(bitmap.Handle, image);
}

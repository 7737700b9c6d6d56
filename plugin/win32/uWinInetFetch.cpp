#include "uWinInetFetch.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>

#include "uTileCache.h"
#include "uWinHelpers.h"

namespace {

class TInternetHandle {
public:
    explicit TInternetHandle(HINTERNET handle) : handle_(handle) {}
    ~TInternetHandle()
    {
        if (handle_) InternetCloseHandle(handle_);
    }
    TInternetHandle(const TInternetHandle&) = delete;
    TInternetHandle& operator=(const TInternetHandle&) = delete;

    HINTERNET Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HINTERNET handle_;
};

constexpr DWORD ReadChunkBytes = 32768;

}  // namespace

bool WinInetFetch(const std::u16string& url, const std::u16string& userAgent, std::vector<std::uint8_t>& body)
{
    body.clear();
    const TInternetHandle session(InternetOpenW(WideText(userAgent), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return false;
    const TInternetHandle request(InternetOpenUrlW(session.Get(), WideText(url), nullptr, 0,
                                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!request) return false;

    std::vector<std::uint8_t> chunk(ReadChunkBytes);
    for (;;) {
        DWORD got = 0;
        // A failed read leaves an incomplete body, which must not become a tile.
        if (!InternetReadFile(request.Get(), chunk.data(), ReadChunkBytes, &got)) return false;
        if (got == 0) break;
        body.insert(body.end(), chunk.begin(), chunk.begin() + got);
        if (body.size() > MaxTileBodyBytes) {
            body.resize(MaxTileBodyBytes + 1);  // too large: the caller rejects it
            return true;
        }
    }
    // A connection closed before the announced length ends the body without a
    // read error; such a body is incomplete too (a cut JPEG still decodes).
    DWORD announced = 0, size = sizeof announced, index = 0;
    if (HttpQueryInfoW(request.Get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced, &size, &index) &&
        body.size() < announced)
        return false;
    return true;
}

#include "uWinInetFetch.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "uReaderLimits.h"
#include "uStrings.h"
#include "uWinHelpers.h"

namespace {

// Owned by the loader thread that opened it, and closed by that thread only.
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

struct TUrlParts {
    std::u16string Host;
    INTERNET_PORT Port = 0;
    std::u16string Object;  // path and query
    bool Secure = false;
};

bool CrackUrl(const std::u16string& url, TUrlParts& parts)
{
    wchar_t host[256], path[2048], extra[2048];
    URL_COMPONENTSW c{};
    c.dwStructSize = sizeof c;
    c.lpszHostName = host;
    c.dwHostNameLength = 256;
    c.lpszUrlPath = path;
    c.dwUrlPathLength = 2048;
    c.lpszExtraInfo = extra;
    c.dwExtraInfoLength = 2048;
    if (!InternetCrackUrlW(WideText(url), 0, 0, &c)) return false;
    if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) return false;
    parts.Host.assign(reinterpret_cast<const char16_t*>(host), c.dwHostNameLength);
    parts.Port = c.nPort;
    parts.Object.assign(reinterpret_cast<const char16_t*>(path), c.dwUrlPathLength);
    parts.Object.append(reinterpret_cast<const char16_t*>(extra), c.dwExtraInfoLength);
    if (parts.Object.empty()) parts.Object = u"/";
    parts.Secure = c.nScheme == INTERNET_SCHEME_HTTPS;
    return true;
}

constexpr DWORD ReadChunkBytes = 32768;
// A backstop against hosts that accept and never answer or trickle.
constexpr DWORD ConnectTimeoutMs = 10000;
constexpr DWORD TransferTimeoutMs = 15000;
// No cookies, no dialogs, no automatic logon (no NTLM to intranet hosts),
// nothing into the system cache. INTERNET_FLAG_RELOAD and
// INTERNET_FLAG_PRAGMA_NOCACHE are left out: they send no-cache headers.
constexpr DWORD RequestFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI |
                               INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_KEEP_CONNECTION;

// The session is shared: every fetch holds it, so that closing it (when the
// last viewer closes) never pulls it from under a running fetch; the last
// holder closes it.
using TSession = std::shared_ptr<void>;
std::mutex gSessionLock;
TSession gSession;

// The process's session, opened on first use.
TSession Session(const std::u16string& userAgent)
{
    const std::lock_guard lock(gSessionLock);
    if (gSession) return gSession;
    const HINTERNET handle = InternetOpenW(WideText(userAgent), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!handle) return nullptr;
    for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                               INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        DWORD ms = option == INTERNET_OPTION_CONNECT_TIMEOUT ? ConnectTimeoutMs : TransferTimeoutMs;
        InternetSetOptionW(handle, option, &ms, sizeof ms);
    }
    gSession = TSession(handle, [](void* h) { InternetCloseHandle(h); });
    return gSession;
}

// The request's validators.
std::u16string ValidatorHeaders(const TTileValidators& v)
{
    std::u16string headers;
    if (!v.ETag.empty()) headers += u"If-None-Match: " + U16(v.ETag) + u"\r\n";
    if (!v.LastModified.empty()) headers += u"If-Modified-Since: " + U16(v.LastModified) + u"\r\n";
    return headers;
}

std::string QueryText(HINTERNET request, DWORD what)
{
    char text[1024];
    DWORD size = sizeof text - 1, index = 0;
    if (!HttpQueryInfoA(request, what, text, &size, &index)) return {};
    return std::string(text, size);
}

}  // namespace

bool WinInetFetch(const std::u16string& url, const std::u16string& userAgent, const TTileValidators& validators,
                  TTileResponse& response, TTileFetchCancel& cancel)
{
    response = {};
    TUrlParts parts;
    if (!CrackUrl(url, parts)) return false;
    const TSession session = Session(userAgent);
    if (!session || cancel.Stopped()) return false;
    const TInternetHandle connection(InternetConnectW(static_cast<HINTERNET>(session.get()), WideText(parts.Host),
                                                      parts.Port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection || cancel.Stopped()) return false;
    const DWORD flags = RequestFlags | (parts.Secure ? INTERNET_FLAG_SECURE : 0);
    const TInternetHandle request(
        HttpOpenRequestW(connection.Get(), L"GET", WideText(parts.Object), nullptr, nullptr, nullptr, flags, 0));
    if (!request || cancel.Stopped()) return false;
    // The request's own agent: the session may carry another viewer's.
    const std::u16string agent = u"User-Agent: " + userAgent + u"\r\n";
    HttpAddRequestHeadersW(request.Get(), WideText(agent), static_cast<DWORD>(agent.size()),
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    const std::u16string headers = ValidatorHeaders(validators);
    if (cancel.Stopped() || !HttpSendRequestW(request.Get(), headers.empty() ? nullptr : WideText(headers),
                                              static_cast<DWORD>(headers.size()), nullptr, 0))
        return false;

    DWORD status = 0, size = sizeof status, index = 0;
    HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, &index);
    response.Status = static_cast<std::int32_t>(status);
    response.Headers.CacheControl = QueryText(request.Get(), HTTP_QUERY_CACHE_CONTROL);
    response.Headers.Expires = QueryText(request.Get(), HTTP_QUERY_EXPIRES);
    response.Headers.Date = QueryText(request.Get(), HTTP_QUERY_DATE);
    response.Headers.ETag = QueryText(request.Get(), HTTP_QUERY_ETAG);
    response.Headers.LastModified = QueryText(request.Get(), HTTP_QUERY_LAST_MODIFIED);

    // Each read takes only what has arrived, so that the deadline is looked
    // at between the bytes of a server that trickles. A body of announced
    // length ends with its last byte (no wait for the connection to say so).
    DWORD announced = 0;
    size = sizeof announced;
    index = 0;
    const bool lengthKnown = HttpQueryInfoW(request.Get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER,
                                            &announced, &size, &index) != FALSE;
    std::vector<std::uint8_t>& body = response.Body;
    std::vector<std::uint8_t> chunk(ReadChunkBytes);
    while (!lengthKnown || body.size() < announced) {
        DWORD available = 0;
        // A failed read leaves an incomplete body, which must not become a tile.
        if (cancel.Stopped() || !InternetQueryDataAvailable(request.Get(), &available, 0, 0)) return false;
        if (available == 0) break;
        DWORD got = 0;
        if (cancel.Stopped() || !InternetReadFile(request.Get(), chunk.data(), std::min(available, ReadChunkBytes), &got))
            return false;
        if (got == 0) break;
        body.insert(body.end(), chunk.begin(), chunk.begin() + got);
        if (body.size() > MaxTileBodyBytes) {
            body.resize(MaxTileBodyBytes + 1);  // too large: the caller rejects it
            return true;
        }
    }
    // A connection closed before the announced length ends the body without a
    // read error; such a body is incomplete too (a cut JPEG still decodes).
    return !lengthKnown || body.size() >= announced;
}

void CloseWinInetSession()
{
    const std::lock_guard lock(gSessionLock);
    gSession.reset();  // closed now, or by the last fetch still holding it
}

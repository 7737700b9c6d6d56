#include "uHostSim.h"

#include <commctrl.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "uGdiObjects.h"
#include "uPlatform.h"
#include "uStrings.h"
#include "uWinHelpers.h"

namespace {

constexpr wchar_t ListerClassName[] = L"PinshotHostSimLister";

bool RegisterListerClass(WNDPROC proc)
{
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ListerClassName;
    registered = RegisterClassExW(&wc) != 0;
    return registered;
}

template <typename T>
bool Lookup(HMODULE library, const char* name, T& function)
{
    function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return function != nullptr;
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBigEndian32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::u16string PluginFileName()
{
    return sizeof(void*) == 8 ? u"PinshotLister.wlx64" : u"PinshotLister.wlx";
}

bool WritePng(const std::u16string& path, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) return false;
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<std::uint8_t>(p >> 16));
            raw.push_back(static_cast<std::uint8_t>(p >> 8));
            raw.push_back(static_cast<std::uint8_t>(p));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian32(header, static_cast<std::uint32_t>(width));
    PutBigEndian32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});
    plat::TWriteFile out;
    return out.Create(path) && out.Write(file.data(), file.size());
}

bool CaptureWindow(HWND wnd, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    RECT r{};
    if (!GetClientRect(wnd, &r) || r.right <= 0 || r.bottom <= 0) return false;
    width = r.right;
    height = r.bottom;
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    TWindowDC source(wnd);
    if (!source.Get()) return false;
    void* bits = nullptr;
    TBitmap bitmap = CreateTopDownDib32(width, height, bits);
    TMemoryDC capture(source.Get());
    if (!bitmap || !capture.Get()) return false;
    {
        TSelection selected(capture.Get(), bitmap.Get());
        if (!selected.Selected() || !BitBlt(capture.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY))
            return false;
    }
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    pixels.assign(first, first + static_cast<std::size_t>(width) * height);
    for (auto& p : pixels) p &= 0x00FFFFFF;
    return true;
}

bool SaveWindowPng(HWND wnd, const std::u16string& pngPath)
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    return CaptureWindow(wnd, width, height, pixels) && WritePng(pngPath, width, height, pixels);
}

THostSim::THostSim() = default;

THostSim::~THostSim()
{
    CloseViewer();
    if (lister_) DestroyWindow(lister_);
    UnloadPlugin();
}

bool THostSim::LoadPlugin(const std::u16string& libraryPath)
{
    UnloadPlugin();
    library_ = LoadLibraryW(WideText(libraryPath));
    if (!library_) return false;
    const bool complete = Lookup(library_, "ListLoadW", ListLoadW) && Lookup(library_, "ListLoad", ListLoad) &&
                          Lookup(library_, "ListLoadNextW", ListLoadNextW) &&
                          Lookup(library_, "ListLoadNext", ListLoadNext) &&
                          Lookup(library_, "ListCloseWindow", ListCloseWindow) &&
                          Lookup(library_, "ListGetDetectString", ListGetDetectString) &&
                          Lookup(library_, "ListSendCommand", ListSendCommand) &&
                          Lookup(library_, "ListSetDefaultParams", ListSetDefaultParams);
    if (!complete) {
        UnloadPlugin();
        return false;
    }
    TListDefaultParamStruct params{};
    params.Size = sizeof params;
    params.PluginInterfaceVersionLow = 20;
    params.PluginInterfaceVersionHi = 2;
    std::snprintf(params.DefaultIniName, sizeof params.DefaultIniName, "%s", DefaultIniName.c_str());
    ListSetDefaultParams(&params);
    return true;
}

void THostSim::UnloadPlugin()
{
    if (!library_) return;
    CloseViewer();
    FreeLibrary(library_);
    library_ = nullptr;
    ListLoadW = nullptr;
    ListLoad = nullptr;
    ListLoadNextW = nullptr;
    ListLoadNext = nullptr;
    ListCloseWindow = nullptr;
    ListGetDetectString = nullptr;
    ListSendCommand = nullptr;
    ListSetDefaultParams = nullptr;
}

std::string THostSim::DetectString() const
{
    if (!ListGetDetectString) return {};
    char buffer[1024] = {};
    ListGetDetectString(buffer, sizeof buffer);
    return buffer;
}

bool THostSim::DetectAccepts(const std::u16string& path) const
{
    if (plat::DirectoryExists(path)) return true;
    const std::size_t dot = path.find_last_of(u'.');
    const std::size_t slash = path.find_last_of(u"\\/");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return false;
    const std::u16string ext = path.substr(dot + 1);
    const std::string detect = DetectString();
    for (std::size_t at = detect.find("EXT=\""); at != std::string::npos; at = detect.find("EXT=\"", at + 1)) {
        const std::size_t start = at + 5, end = detect.find('"', start);
        if (end == std::string::npos) break;
        const std::string name = detect.substr(start, end - start);
        if (SameTextAscii(std::u16string(name.begin(), name.end()), ext)) return true;
    }
    return false;
}

bool THostSim::CreateLister(int width, int height, bool visible)
{
    if (!RegisterListerClass(&ListerProc)) return false;
    RECT r{0, 0, width, height};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    AdjustWindowRect(&r, style, FALSE);
    lister_ = CreateWindowExW(0, ListerClassName, L"Lister - PinshotHostSim", style, 0, 0, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!lister_) return false;
    if (visible) {
        ShowWindow(lister_, SW_SHOWNORMAL);
        UpdateWindow(lister_);
    }
    return true;
}

bool THostSim::Open(const std::u16string& path, int showFlags)
{
    if (!ListLoadW || !lister_) return false;
    viewer_ = ListLoadW(lister_, WideText(path), showFlags);
    if (viewer_) SetFocus(viewer_);
    return viewer_ != nullptr;
}

bool THostSim::OpenAnsi(const std::string& path, int showFlags)
{
    if (!ListLoad || !lister_) return false;
    viewer_ = ListLoad(lister_, path.c_str(), showFlags);
    return viewer_ != nullptr;
}

int THostSim::OpenNext(const std::u16string& path, int showFlags)
{
    if (!ListLoadNextW) return LISTPLUGIN_ERROR;
    return ListLoadNextW(lister_, viewer_, WideText(path), showFlags);
}

int THostSim::SendCommand(int command, int parameter)
{
    return ListSendCommand ? ListSendCommand(viewer_, command, parameter) : LISTPLUGIN_ERROR;
}

std::u16string THostSim::StatusText() const
{
    HWND status = viewer_ ? FindWindowExW(viewer_, nullptr, L"msctls_statusbar32", nullptr) : nullptr;
    if (!status) return {};
    const int length = LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return std::u16string(U16Text(text.c_str()));
}

bool THostSim::WaitForLoad(int timeoutMs)
{
    const auto loading = [this] {
        const std::u16string text = StatusText();
        return text.starts_with(u"Reading positions") || text.starts_with(u"Lese Positionen");
    };
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (loading()) {
        if (GetTickCount64() >= end) return false;
        PumpFor(10);
    }
    return true;
}

void THostSim::CloseViewer()
{
    if (!viewer_) return;
    HWND viewer = viewer_;
    viewer_ = nullptr;
    if (ListCloseWindow) ListCloseWindow(viewer);
}

void THostSim::PumpFor(int ms)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

void THostSim::RunUntilClosed()
{
    MSG msg;
    while (lister_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK THostSim::ListerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<THostSim*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<THostSim*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!self || self->lister_ != wnd) return DefWindowProcW(wnd, msg, wParam, lParam);
    return self->HandleListerMessage(msg, wParam, lParam);
}

LRESULT THostSim::HandleListerMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        // Lister keeps the plug-in window filling its client area.
        if (viewer_) MoveWindow(viewer_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (viewer_) SetFocus(viewer_);
        return 0;
    case WM_KEYDOWN:
        ReceivedKeys.push_back(wParam);
        if (wParam == VK_ESCAPE) {  // Lister closes
            ClosedByEscape = true;
            DestroyWindow(lister_);
        }
        return 0;
    case WM_DESTROY:
        CloseViewer();
        SetWindowLongPtrW(lister_, GWLP_USERDATA, 0);
        lister_ = nullptr;
        return 0;
    default: return DefWindowProcW(lister_, msg, wParam, lParam);
    }
}

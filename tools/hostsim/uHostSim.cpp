/*
 * Loads a viewer plug-in and drives its exported functions as a host program would. LoadPlugin
 * must come first, then CreateLister or CreateQuickView, then Open; the plug-in's window is kept
 * in viewer_ and the host window around it in lister_. Keys that reach the host window go through
 * ListerProc to ActOnKey, which steps through the panel files, sends commands or closes. A refused
 * file goes to FallBack, which closes the viewer and notes the path. Helpers evaluate detect
 * strings, dismiss message boxes and save a window as a PNG.
 */
#include "uHostSim.h"

#include <commctrl.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "uGdiObjects.h"
#include "uPlatform.h"
#include "uStrings.h"
#include "uWinHelpers.h"

namespace {

// The second host's viewer form has the class name "Window".
const wchar_t* ListerClassName(THostStyle style)
{
    return style == THostStyle::Dc ? L"Window" : L"PinshotHostSimLister";
}

// An existing class is reused with its first procedure. The two host styles use different names,
// so both can be registered in one process.
bool RegisterListerClass(const wchar_t* name, WNDPROC proc)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc)) return true;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

std::string AnsiText(const std::u16string& text)
{
    char buffer[MAX_PATH] = {};
    // The length -1 converts the closing zero as well. Characters that the ANSI code page lacks
    // are replaced, so such a path does not survive the conversion.
    WideCharToMultiByte(CP_ACP, 0, WideText(text), -1, buffer, MAX_PATH, nullptr, nullptr);
    return buffer;
}

// The show flags the second host passes by default.
constexpr int DcShowFlags = 0x62;

// The high bit marks a held key, which makes the SHORT negative. The state belongs to the last
// message fetched, not to the keyboard at this moment.
bool Held(int key) { return GetKeyState(key) < 0; }

// Keeps the last separator, so a file name can be appended directly: "C:\p\a.wlx" gives "C:\p\".
// Without a separator, npos + 1 wraps to 0 and the result is empty.
std::u16string FolderOf(const std::u16string& path) { return path.substr(0, path.find_last_of(u"\\/") + 1); }

// Reads a detect string: Or := And {"|" And}; And := Unary {"&" Unary};
// Unary := "!" Unary | "(" Or ")" | Term.
class TDetectReader {
public:
    // Both texts are kept as views and must outlive the reader.
    TDetectReader(std::string_view text, std::u16string_view ext) : text_(text), ext_(ext) {}
    // The right side is called before value is tested, so short-circuiting cannot skip its text.
    // For EXT="GPX" | EXT="KML" the second term is read even when the first is true.
    bool Or()
    {
        bool value = And();
        while (Take('|')) value = And() || value;
        return value;
    }

private:
    bool And()
    {
        bool value = Unary();
        while (Take('&')) value = Unary() && value;
        // Reached when no further & follows; the character that stopped the loop is left for Or or
        // for a closing bracket.
        return value;
    }
    // Negation binds to the next unary alone: in !EXT="A" & EXT="B" it covers just the first term.
    // A missing closing bracket is tolerated, as the result of Take is ignored.
    bool Unary()
    {
        if (Take('!')) return !Unary();
        if (Take('(')) {
            const bool value = Or();
            Take(')');
            return value;
        }
        return Term();
    }
    // Names are compared in upper case, so ext and EXT are the same. The operator and value are
    // consumed even when the name is unknown, which leaves the position right for a following & or
    // |.
    bool Term()
    {
        SkipBlanks();
        std::string name;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_++])));
        SkipBlanks();
        if (name.empty()) {
            // For [0]="P" this steps over the bracket and returns false. No operator follows at
            // that point, so the rest of the string stays unread.
            if (at_ < text_.size()) ++at_;  // not a term: step over it
            return false;
        }
        if (name == "MULTIMEDIA") return true;
        std::string op;
        while (at_ < text_.size() && std::strchr("=!<>", text_[at_])) op += text_[at_++];
        const std::string value = Value();
        // Tests other than EXT with = or != count as false. With ! in front they therefore become
        // true: !SIZE<1000 accepts the file.
        if (name != "EXT" || (op != "=" && op != "!=")) return false;
        const bool same = SameTextAscii(std::u16string(value.begin(), value.end()), ext_);
        return op == "=" ? same : !same;
    }
    // A quoted text, a number or a parenthesised argument list; empty for none.
    std::string Value()
    {
        SkipBlanks();
        std::string value;
        if (Take('"')) {
            while (at_ < text_.size() && text_[at_] != '"') value += text_[at_++];
            // Steps over the closing quote; an unclosed text simply runs to the end.
            if (at_ < text_.size()) ++at_;
        } else if (at_ < text_.size() && text_[at_] == '(') {
            // The first character is the opening bracket, so depth starts at 1. For ((1)) it runs
            // 1, 2, 2, 1, 0 and stops after the second closing bracket.
            for (int depth = 0; at_ < text_.size();) {
                const char c = text_[at_++];
                depth += c == '(' ? 1 : c == ')' ? -1 : 0;
                if (depth == 0) break;
            }
        } else {
            while (at_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[at_]))) value += text_[at_++];
        }
        return value;
    }
    // Moves past the character on a match. Otherwise just the blanks before it are skipped, so the
    // caller can try another character.
    bool Take(char c)
    {
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    void SkipBlanks()
    {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    }

    std::string_view text_;
    std::u16string_view ext_;
    std::size_t at_ = 0;
};

// The timer callback gets no pointer to the object, so it finds it here. There is one slot per
// thread: keep at most one closer alive on a thread at a time.
thread_local TMessageBoxCloser* ActiveCloser = nullptr;

BOOL CALLBACK CloseMessageBox(HWND wnd, LPARAM)
{
    wchar_t name[16] = {};
    // "#32770" is the system's dialog class. Returning TRUE carries on with the next window.
    if (!GetClassNameW(wnd, name, 16) || std::wcscmp(name, L"#32770") != 0 || !IsWindowVisible(wnd)) return TRUE;
    wchar_t text[1024] = {};
    GetDlgItemTextW(wnd, 0xFFFF, text, 1024);  // the static control of a message box
    if (ActiveCloser) ActiveCloser->Texts.emplace_back(U16Text(text));
    // The box lives on until it handles the posted command. Once hidden, it fails the visibility
    // test above, so a later timer tick does not record its text again.
    ShowWindow(wnd, SW_HIDE);
    PostMessageW(wnd, WM_COMMAND, IDOK, 0);
    return TRUE;
}

// Sets function to null when the export is missing, so the result can be tested either way.
template <typename T>
bool Lookup(HMODULE library, const char* name, T& function)
{
    function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return function != nullptr;
}

// PNG stores numbers with the highest byte first: 800 becomes 00 00 03 20.
void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data. That is why start is
// taken after the length is written. The type must have four characters.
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

// Matches exact lower-case names; for any other name style keeps its old value.
bool ParseHostStyle(std::u16string_view name, THostStyle& style)
{
    if (name == u"tc") style = THostStyle::Commander;
    else if (name == u"dc") style = THostStyle::Dc;
    else return false;
    return true;
}

// The extension is given without its dot. An empty detect string has no term and so gives false.
bool DetectStringMatches(std::string_view detect, std::u16string_view ext) { return TDetectReader(detect, ext).Or(); }

TMessageBoxCloser::TMessageBoxCloser()
{
    ActiveCloser = this;
    // A timer without a window is dispatched by whichever message loop the thread runs, including
    // the loop inside a message box. The boxes are thus closed while the code that opened them is
    // still blocked.
    timer_ = SetTimer(nullptr, 0, 50, &Check);
}

// Must run on the thread that made the object, since both the timer and ActiveCloser belong to
// that thread.
TMessageBoxCloser::~TMessageBoxCloser()
{
    if (timer_) KillTimer(nullptr, timer_);
    ActiveCloser = nullptr;
}

void CALLBACK TMessageBoxCloser::Check(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), &CloseMessageBox, 0);
}

// A process can load only libraries of its own bitness, so the pointer size picks the name.
std::u16string PluginFileName()
{
    return sizeof(void*) == 8 ? u"PinshotLister.wlx64" : u"PinshotLister.wlx";
}

// Takes rows from top to bottom with pixels as 0x00RRGGBB. A pixel count that does not match the
// size is refused before anything is written.
bool WritePng(const std::u16string& path, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) return false;
    std::vector<std::uint8_t> raw;
    // Each row has one filter byte and three bytes per pixel: 2 x 2 pixels need 2 * (1 + 6) = 14
    // bytes.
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
    // The bound holds even for data that does not shrink. compress2 takes packedSize as the room
    // available and sets it to the bytes used, hence the resize after it.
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

// Width and height are set before the copy can fail, so use the results only when this returns
// true.
bool CaptureWindow(HWND wnd, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    RECT r{};
    if (!GetClientRect(wnd, &r) || r.right <= 0 || r.bottom <= 0) return false;
    width = r.right;
    height = r.bottom;
    // Paints the window and its children at once, so the copy does not show an outdated picture.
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
    // GDI may hold drawing calls back in a batch. Without the flush, the bits could be read before
    // the copy has reached them.
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    pixels.assign(first, first + static_cast<std::size_t>(width) * height);
    // The top byte is not part of the colour. Clearing it lets two captures be compared as plain
    // numbers.
    for (auto& p : pixels) p &= 0x00FFFFFF;
    return true;
}

bool SaveWindowPng(HWND wnd, const std::u16string& pngPath)
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    return CaptureWindow(wnd, width, height, pixels) && WritePng(pngPath, width, height, pixels);
}

THostSim::THostSim(THostStyle style) : style_(style) {}

// The viewer goes first, while its parent and its code still exist; the library is freed last.
THostSim::~THostSim()
{
    CloseViewer();
    if (lister_) DestroyWindow(lister_);
    UnloadPlugin();
}

bool THostSim::LoadPlugin(const std::u16string& libraryPath)
{
    UnloadPlugin();
    if (style_ == THostStyle::Dc) {
        // Its settings are an XML file; the recommended plug-in file lies beside it.
        const std::u16string config = FolderOf(libraryPath);
        // Set before the library is loaded, so the plug-in can find it from its first call on.
        SetEnvironmentVariableW(L"COMMANDER_INI", WideText(config + u"doublecmd.xml"));
        DefaultIniName = AnsiText(config + u"wlx.ini");
    }
    library_ = LoadLibraryW(WideText(libraryPath));
    if (!library_) return false;
    libraryPath_ = libraryPath;
    // The chain stops at the first missing export. The plug-in is then unloaded, which also clears
    // the pointers found so far.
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
    TellDefaultParams();
    return true;
}

void THostSim::TellDefaultParams()
{
    // The second host hands over a record of 32012 bytes and version 2.0.
    const bool dc = style_ == THostStyle::Dc;
    // Whole 64-bit units give the record suitable alignment and zeroed bytes. Dividing and adding
    // one rounds up: 32012 / 8 + 1 = 4002 units, or 32016 bytes.
    std::vector<std::uint64_t> storage((dc ? 32012 : sizeof(TListDefaultParamStruct)) / 8 + 1);
    auto* params = reinterpret_cast<TListDefaultParamStruct*>(storage.data());
    params->Size = dc ? 32012 : static_cast<int>(sizeof *params);
    params->PluginInterfaceVersionLow = dc ? 0 : 20;
    params->PluginInterfaceVersionHi = 2;
    // A name that is too long is cut and still ends with a zero.
    std::snprintf(params->DefaultIniName, sizeof params->DefaultIniName, "%s", DefaultIniName.c_str());
    ListSetDefaultParams(params);
    ++DefaultParamsCalls;
}

void THostSim::UnloadPlugin()
{
    if (!library_) return;
    // The viewer's code lies in the library, so its window must close before the library is freed.
    // The pointers are cleared afterwards because other methods test them to see whether a plug-in
    // is loaded.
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
    // The first host style accepts a folder without asking the detect string; the second evaluates
    // the string with an empty extension.
    if (plat::DirectoryExists(path)) return style_ == THostStyle::Commander || DetectStringMatches(DetectString(), u"");
    const std::size_t dot = path.find_last_of(u'.');
    const std::size_t slash = path.find_last_of(u"\\/");
    // A dot counts only after the last separator: "C:\a.b\track" has no extension, while
    // "C:\a.b\track.gpx" has "gpx".
    const bool hasExt = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    return DetectStringMatches(DetectString(), hasExt ? std::u16string_view(path).substr(dot + 1) : u"");
}

bool THostSim::CreateListerWindow(HWND parent, int width, int height, bool visible)
{
    if (!RegisterListerClass(ListerClassName(style_), &ListerProc)) return false;
    RECT r{0, 0, width, height};
    const DWORD style = (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
    // The size given is that of the client area, so a top-level window grows by its frame. This
    // makes left and top negative, which is why the call below uses differences.
    if (!parent) AdjustWindowRect(&r, style, FALSE);
    // As lister_ is set only after this returns, ListerProc gives the creation messages to the
    // default procedure.
    lister_ = CreateWindowExW(0, ListerClassName(style_), L"Lister - PinshotHostSim", style, 0, 0, r.right - r.left,
                              r.bottom - r.top, parent, nullptr, GetModuleHandleW(nullptr), this);
    if (!lister_) return false;
    // The second host shows its viewer form only once the plug-in's window is in it.
    listerShown_ = visible;
    if (visible && style_ == THostStyle::Commander) {
        ShowWindow(lister_, parent ? SW_SHOW : SW_SHOWNORMAL);
        UpdateWindow(lister_);
    }
    return true;
}

bool THostSim::CreateLister(int width, int height, bool visible)
{
    quickView_ = false;
    return CreateListerWindow(nullptr, width, height, visible);
}

bool THostSim::CreateQuickView(HWND parent, int width, int height)
{
    // Makes Open leave the focus where it is, so the panel keeps the keys.
    quickView_ = true;
    return CreateListerWindow(parent, width, height, true);
}

// The path is recorded before the load, so refused files appear in Loads too. On failure FallBack
// has already run when this returns false.
bool THostSim::Open(const std::u16string& path, int showFlags)
{
    if (!ListLoadW || !lister_) return false;
    if (style_ == THostStyle::Dc) {
        TellDefaultParams();
        showFlags |= DcShowFlags;
    }
    Loads.push_back(path);
    // Sampled just before the load: on a first open the second host style still has its form
    // hidden here.
    ParentVisibleDuringLoad = IsWindowVisible(lister_) != 0;
    viewer_ = ListLoadW(lister_, WideText(path), showFlags);
    if (!viewer_) {
        FallBack(path);
        return false;
    }
    if (style_ == THostStyle::Dc) {
        SetWindowSubclass(viewer_, &RepostProc, 1, reinterpret_cast<DWORD_PTR>(this));
        if (listerShown_) ShowWindow(lister_, quickView_ ? SW_SHOW : SW_SHOWNORMAL);
        // Fits the viewer to the form explicitly, since a WM_SIZE that came before viewer_ was set
        // could not do it.
        RECT r{};
        GetClientRect(lister_, &r);
        MoveWindow(viewer_, 0, 0, r.right, r.bottom, TRUE);
    }
    if (!quickView_) SetFocus(viewer_);
    return true;
}

// A bare call to the ANSI export: it records nothing, moves no focus and does not fall back on
// failure.
bool THostSim::OpenAnsi(const std::string& path, int showFlags)
{
    if (!ListLoad || !lister_) return false;
    viewer_ = ListLoad(lister_, path.c_str(), showFlags);
    return viewer_ != nullptr;
}

// Loads into the existing window. On an error the viewer stays open, and the caller decides what
// follows; ShowPanelFile falls back.
int THostSim::OpenNext(const std::u16string& path, int showFlags)
{
    if (!ListLoadNextW) return LISTPLUGIN_ERROR;
    Loads.push_back(path);
    return ListLoadNextW(lister_, viewer_, WideText(path), showFlags);
}

int THostSim::SendCommand(int command, int parameter)
{
    Commands.push_back({command, parameter});
    return ListSendCommand ? ListSendCommand(viewer_, command, parameter) : LISTPLUGIN_ERROR;
}

// The index is stored unchecked; ShowPanelFile tests the range when a step is taken.
void THostSim::SetPanelFiles(std::vector<std::u16string> files, int current)
{
    panelFiles_ = std::move(files);
    panelIndex_ = current;
}

bool THostSim::ShowPanelFile(int index)
{
    // At the end of the list nothing changes: with three files, a step from index 2 asks for 3,
    // and panelIndex_ stays 2.
    if (index < 0 || index >= static_cast<int>(panelFiles_.size())) return false;
    // Moves on even if the file is then refused, so the next step continues from it and does not
    // try it again.
    panelIndex_ = index;
    const std::u16string& path = panelFiles_[static_cast<std::size_t>(index)];
    if (!DetectAccepts(path)) {
        FallBack(path);
        return false;
    }
    // After a fallback there is no viewer to reuse, so the file gets a new window. Open does its
    // own fallback on failure.
    if (!viewer_) return Open(path);
    if (OpenNext(path) == LISTPLUGIN_OK) return true;
    FallBack(path);
    return false;
}

void THostSim::StepPanel(int step) { ShowPanelFile(panelIndex_ + step); }

// The plug-in's window closes; the host shows the file with its next viewer.
void THostSim::FallBack(const std::u16string& path)
{
    CloseViewer();
    Fallbacks.push_back(path);
    // Requests a repaint, in which WM_PAINT names the last fallback in the empty window.
    if (lister_) InvalidateRect(lister_, nullptr, TRUE);
}

std::u16string THostSim::StatusText() const
{
    HWND status = viewer_ ? FindWindowExW(viewer_, nullptr, L"msctls_statusbar32", nullptr) : nullptr;
    if (!status) return {};
    // The low word holds the length and the high word the drawing style.
    const int length = LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return std::u16string(U16Text(text.c_str()));
}

// Judges by how the status text begins, in English or German. With no viewer or no status bar the
// text is empty, which counts as loaded. A time-out of 0 tests once without handling messages.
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
    // Cleared before the call, so messages that arrive during the close find no viewer, and a
    // nested CloseViewer does nothing.
    viewer_ = nullptr;
    if (ListCloseWindow) ListCloseWindow(viewer);
}

// Handles the waiting messages at least once, even for 0 ms, and may overrun if a handler is slow.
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
        // Tested before the subtraction below, which is unsigned and would wrap to a huge wait
        // once the end has passed.
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

void THostSim::RunUntilClosed()
{
    MSG msg;
    // WM_DESTROY sets lister_ to null during the dispatch, so the loop ends without a quit
    // message.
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

// The plug-in handles the message first, and its result decides whether the host gets the key as
// well.
LRESULT CALLBACK THostSim::RepostProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self)
{
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(wnd, &RepostProc, id);
    const LRESULT result = DefSubclassProc(wnd, msg, wParam, lParam);
    // The second host runs its own keys for every key press its plug-in leaves.
    if (msg == WM_KEYDOWN && result == 0) {
        auto* host = reinterpret_cast<THostSim*>(self);
        // Posted and not sent: the key may close the viewer, which should not happen while its own
        // procedure is still running.
        if (host->lister_) PostMessageW(host->lister_, WM_KEYDOWN, wParam, lParam);
    }
    return result;
}

// The keys of the Lister window: both hosts step through the panel with N and
// P and close on Escape; the second host also runs its view keys.
void THostSim::ActOnKey(WPARAM key)
{
    const bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT), alt = Held(VK_MENU);
    const bool dc = style_ == THostStyle::Dc;
    const bool plain = !ctrl && !alt;
    // Notes keys that led to an action, while ReceivedKeys holds all that reached the window.
    const auto acted = [&] { ActedKeys.push_back(key); };
    if ((plain && key == 'N') || (dc && alt && key == VK_RIGHT)) {
        acted();
        StepPanel(1);
    } else if ((plain && key == 'P') || (dc && alt && key == VK_LEFT)) {
        acted();
        StepPanel(-1);
    } else if (key == VK_ESCAPE || (dc && plain && key == 'Q')) {
        acted();
        // Stored before the window goes. DestroyWindow runs WM_DESTROY at once, so lister_ is null
        // when it returns.
        ClosedByEscape = key == VK_ESCAPE;
        DestroyWindow(lister_);
    } else if (!dc) {
        return;
    } else if (ctrl && !alt && (key == 'C' || key == 'A')) {
        acted();
        SendCommand(key == 'C' ? LC_COPY : LC_SELECTALL, 0);
    } else if (plain && !shift && key < 0x80 && std::strchr("FWCLASZX", static_cast<int>(key))) {
        acted();
        // XOR toggles the bit: the first F turns it on, the second off. The other letters send the
        // flags unchanged.
        if (key == 'F') viewParams_ ^= LCP_FITTOWINDOW;  // stretch
        if (key == 'W') viewParams_ ^= 1;                // wrap
        SendCommand(LC_NEWPARAMS, viewParams_);
    } else if (plain && (key == VK_F7 || key == VK_F3)) {
        acted();
        ++Searches;
    } else if (plain && !shift && key >= '1' && key <= '9' && key != '7') {
        acted();
        ++ViewSwitches;
        // The host window stays open without a viewer, so a later step through the panel opens a
        // new one.
        CloseViewer();
    }
}

LRESULT THostSim::HandleListerMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        // Lister keeps the plug-in window filling its client area.
        if (viewer_) MoveWindow(viewer_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        // Passes the focus on, so keys go to the plug-in first. Without a viewer this window keeps
        // it and gets the keys itself.
        if (viewer_) SetFocus(viewer_);
        return 0;
    case WM_KEYDOWN:
        // Recorded first, because acting on the key may destroy the window.
        ReceivedKeys.push_back(wParam);
        ActOnKey(wParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(lister_, &paint);
        // The text is drawn only when no viewer is open. BeginPaint and EndPaint run in either
        // case, or the area would stay invalid and WM_PAINT would keep coming.
        if (!viewer_ && !Fallbacks.empty()) {
            const std::wstring text = L"Shown by the host's next viewer: " + std::wstring(WideText(Fallbacks.back()));
            RECT r{};
            GetClientRect(lister_, &r);
            InflateRect(&r, -12, -12);
            SetBkMode(dc, TRANSPARENT);
            DrawTextW(dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX);
        }
        EndPaint(lister_, &paint);
        return 0;
    }
    case WM_DESTROY:
        // A parent gets WM_DESTROY before its children are destroyed, so the plug-in can still
        // close its window in the regular way.
        CloseViewer();
        // Clears the link to the object, so the last messages go to the default procedure; this
        // needs lister_ and so comes before it is set to null.
        SetWindowLongPtrW(lister_, GWLP_USERDATA, 0);
        lister_ = nullptr;
        return 0;
    default: return DefWindowProcW(lister_, msg, wParam, lParam);
    }
}

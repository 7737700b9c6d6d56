#include "uHostMainWindow.h"

#include <commctrl.h>

#include <cstring>

#include "uTCProtocol.h"
#include "uWinHelpers.h"

namespace {

const wchar_t* const MainClassName = WideText(TCWindowClass);
constexpr wchar_t PanelClassName[] = L"PinshotHostSimPanel";
constexpr wchar_t ContainerClassName[] = L"PinshotHostSimContainer";
// Carries the waiting time in wParam. It is posted, so the wait blocks the window's thread and not
// the caller of Hang.
constexpr UINT WM_HOST_HANG = WM_APP + 1;
constexpr int CommandLineHeight = 24;

// A name that is already registered counts as success, so several windows can share a class. The
// procedure of the first registration stays in force.
bool RegisterWindowClass(const wchar_t* name, WNDPROC proc)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc)) return true;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour is passed as its index plus one, which keeps index 0 distinct from a null
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

// Gives an empty text both for an empty item and for a bad index, where the list box answers with
// a negative length.
std::u16string ItemText(HWND list, int index)
{
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0) return {};
    // LB_GETTEXT also writes a closing zero, hence one more character; the resize below cuts it
    // off again.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const LRESULT read =
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    return text;
}

// Without a tab, find returns npos and substr keeps the whole text, so ".." comes back unchanged.
std::u16string DisplayedName(const std::u16string& itemText) { return itemText.substr(0, itemText.find(u'\t')); }

int ItemCount(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); }

}  // namespace

// WM_DESTROY sets main_ to null, so a window that has already gone is not destroyed twice.
// DestroyWindow works only on the thread that created the window.
THostMainWindow::~THostMainWindow()
{
    if (main_ && IsWindow(main_)) DestroyWindow(main_);
    if (release_) CloseHandle(release_);
}

bool THostMainWindow::Create(int width, int height, bool visible)
{
    if (!RegisterWindowClass(MainClassName, &MainProc) || !RegisterWindowClass(PanelClassName, &DefWindowProcW))
        return false;
    // An auto-reset event: one Release ends one wait, and the next Hang blocks again.
    release_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0);
    // Until this call returns main_ is null, so MainProc leaves the creation messages, the first
    // WM_SIZE among them, to the default procedure. That is why Create calls Layout itself at the
    // end.
    main_ = CreateWindowExW(0, MainClassName, L"File manager - PinshotHostSim", style, 20, 20, width, height, nullptr, nullptr, instance, this);
    if (!main_) return false;
    for (TPanel& panel : panels_) {
        panel.Panel = CreateWindowExW(0, PanelClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                      0, 0, 10, 10, main_, nullptr, instance, nullptr);
        panel.List = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_EXTENDEDSEL | LBS_NOTIFY |
                                         LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS,
                                     0, 0, 10, 10, panel.Panel, nullptr, instance, nullptr);
        SetWindowSubclass(panel.List, &KeyLogProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    commandLine_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10,
                                   main_, nullptr, instance, nullptr);
    SetWindowSubclass(commandLine_, &KeyLogProc, 1, reinterpret_cast<DWORD_PTR>(this));
    Layout();
    return panels_[0].List && panels_[1].List && commandLine_;
}

// Splits the client area: at 785 x 561 the panels are 392 and 393 wide and 537 high, with the
// command line in the last 24 rows. The right panel takes the odd pixel. If the area is too low,
// the panels get height 0.
void THostMainWindow::Layout()
{
    RECT r{};
    GetClientRect(main_, &r);
    const int panelHeight = r.bottom > CommandLineHeight ? r.bottom - CommandLineHeight : 0;
    const int half = r.right / 2;
    for (int i = 0; i < 2; ++i) {
        const int left = i == 0 ? 0 : half;
        const int width = i == 0 ? half : r.right - half;
        MoveWindow(panels_[i].Panel, left, 0, width, panelHeight, TRUE);
        MoveWindow(panels_[i].List, 0, 0, width, panelHeight, TRUE);
    }
    MoveWindow(commandLine_, 0, panelHeight, r.right, CommandLineHeight, TRUE);
}

void THostMainWindow::SetFolder(int side, const std::u16string& folder, const std::vector<std::u16string>& names)
{
    TPanel& panel = Side(side);
    panel.Folder = folder;
    SendMessageW(panel.List, LB_RESETCONTENT, 0, 0);
    SendMessageW(panel.List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L".."));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The size starts with a digit from 1 to 9 that repeats: item 0 shows 1234, item 8 shows
        // 9234 and item 9 shows 1234 again.
        const std::u16string item = names[i] + u"\t" + std::u16string(1, static_cast<char16_t>(u'1' + i % 9)) +
                                    u"234\t2024-05-01 10:00";
        SendMessageW(panel.List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(item)));
    }
}

// Adds to the present selection and does not clear it first. Names that are not in the list are
// ignored.
void THostMainWindow::SelectNames(int side, const std::vector<std::u16string>& names)
{
    HWND list = Side(side).List;
    for (int i = 0; i < ItemCount(list); ++i) {
        const std::u16string name = DisplayedName(ItemText(list, i));
        for (const auto& wanted : names)
            if (name == wanted) SendMessageW(list, LB_SETSEL, TRUE, i);
    }
}

std::vector<std::u16string> THostMainWindow::SelectedNames(int side) const
{
    HWND list = Side(side).List;
    std::vector<std::u16string> names;
    for (int i = 0; i < ItemCount(list); ++i)
        if (SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            names.push_back(DisplayedName(ItemText(list, i)));
    return names;
}

// The event is reset before the message is posted, so an earlier Release cannot end this hang at
// once. A Release that comes before the wait begins still counts, because the event stays set.
void THostMainWindow::Hang(DWORD ms)
{
    ResetEvent(release_);
    PostMessageW(main_, WM_HOST_HANG, ms, 0);
}

void THostMainWindow::Release() { SetEvent(release_); }

LRESULT CALLBACK THostMainWindow::MainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<THostMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<THostMainWindow*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    // Covers the messages before Create has stored main_ and those after WM_DESTROY has cleared
    // it.
    if (!self || !self->main_) return DefWindowProcW(wnd, msg, wParam, lParam);
    return self->HandleMessage(msg, wParam, lParam);
}

LRESULT THostMainWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // The code is recorded before the switch is tested, so a silent host also shows what it was
    // asked.
    case WM_TC_QUERY: Queries.push_back(wParam); return AnswersNothing ? 0 : Answer(wParam);
    case WM_COPYDATA:
        if (AnswersNothing) return 0;
        return AnswerPathQuery(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_SIZE: Layout(); return 0;
    case WM_HOST_HANG: WaitForSingleObject(release_, static_cast<DWORD>(wParam)); return 0;
    case WM_DESTROY: main_ = nullptr; return 0;
    default: return DefWindowProcW(main_, msg, wParam, lParam);
    }
}

// Window handles travel as the message result, and an unknown code gives 0. The item count
// includes "..": three files and an offset of 1 answer 5.
LRESULT THostMainWindow::Answer(WPARAM code)
{
    switch (code) {
    case TCQueryFileList(TCSideLeft): return reinterpret_cast<LRESULT>(Side(TCSideLeft).List);
    case TCQueryFileList(TCSideRight): return reinterpret_cast<LRESULT>(Side(TCSideRight).List);
    case TCQueryPanel(TCSideLeft): return reinterpret_cast<LRESULT>(Side(TCSideLeft).Panel);
    case TCQueryPanel(TCSideRight): return reinterpret_cast<LRESULT>(Side(TCSideRight).Panel);
    case TCQueryActiveSide: return ActiveSide;
    case TCQueryItemCount(TCSideLeft): return ItemCount(Side(TCSideLeft).List) + CountOffset[0];
    case TCQueryItemCount(TCSideRight): return ItemCount(Side(TCSideRight).List) + CountOffset[1];
    case TCQueryViewMode(TCSideLeft): return ViewMode[0];
    case TCQueryViewMode(TCSideRight): return ViewMode[1];
    default: return 0;
    }
}

LRESULT THostMainWindow::AnswerPathQuery(HWND asker, const COPYDATASTRUCT* request)
{
    // The size must be checked before the two comparisons, which each read three bytes.
    if (!request || request->dwData != TCPathRequestTag || request->cbData != 3 || !request->lpData) return 0;
    const void* text = request->lpData;
    const bool left = std::memcmp(text, TCPathRequestLeft, 3) == 0;
    if (!left && std::memcmp(text, TCPathRequestRight, 3) != 0) return 0;
    const int side = left ? TCSideLeft : TCSideRight;
    ++PathQueries;
    // Runs before the folder is read, so a folder set by the callback is the one that gets sent.
    if (BeforePathReply) BeforePathReply(side);
    if (CustomPathReply)
        CustomPathReply(asker, side);
    else
        SendPathReply(asker, main_, Side(side).Folder);
    return 1;
}

LRESULT CALLBACK THostMainWindow::KeyLogProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                             DWORD_PTR self)
{
    if (msg == WM_KEYDOWN) reinterpret_cast<THostMainWindow*>(self)->ReceivedKeys.push_back({wnd, wParam});
    // WM_NCDESTROY is the last message a window gets, so the subclass has to be removed here.
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(wnd, &KeyLogProc, id);
    return DefSubclassProc(wnd, msg, wParam, lParam);
}

void SendPathReply(HWND asker, HWND sender, const std::u16string& path)
{
    COPYDATASTRUCT reply{};
    reply.dwData = TCPathReplyTag;
    // The size is in bytes and includes the closing zero: a path of 3 characters gives (3 + 1) * 2
    // = 8.
    reply.cbData = static_cast<DWORD>((path.size() + 1) * sizeof(char16_t));
    reply.lpData = const_cast<char16_t*>(path.c_str());
    // Sent and not posted, because the data has to stay valid until the receiver has handled it.
    SendMessageW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&reply));
}

// Returns once Create has succeeded or failed, so Started gives a settled answer straight away.
THostThread::THostThread(int width, int height) : width_(width), height_(height)
{
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    if (thread_) WaitForSingleObject(ready_, INFINITE);
}

THostThread::~THostThread()
{
    if (thread_) {
        // A thread blocked in the hang cannot fetch WM_QUIT, so the hang is ended first; otherwise
        // the join would last until the hang times out.
        host_.Release();
        PostThreadMessageW(GetThreadId(thread_), WM_QUIT, 0, 0);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    CloseHandle(ready_);
}

DWORD WINAPI THostThread::Run(LPVOID param)
{
    auto* self = static_cast<THostThread*>(param);
    const bool created = self->host_.Create(self->width_, self->height_, false);
    // Set on failure too, or the constructor would wait forever.
    SetEvent(self->ready_);
    if (!created) return 0;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DestroyWindow(self->host_.Main());  // on the thread that owns it
    return 0;
}

// With a parent, the position is relative to the parent's client area; without one, it is a screen
// position.
HWND CreateHostContainer(HWND parent, int x, int y, int width, int height, bool visible)
{
    if (!RegisterWindowClass(ContainerClassName, &DefWindowProcW)) return nullptr;
    const DWORD style =
        (parent ? WS_CHILD | WS_CLIPSIBLINGS : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0);
    return CreateWindowExW(0, ContainerClassName, L"Lister", style, x, y, width, height, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

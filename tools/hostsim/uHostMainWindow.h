// A stand-in for the file manager's main window as the viewer talks to it: a
// top-level window of class "TTOTAL_CMD" with a left and a right panel, each
// holding a list-box file list ("..", then "name<TAB>size<TAB>date" items),
// and a command line below them. It answers the WM_USER + 50 queries and the
// WM_COPYDATA path query, and has switches for the cases the viewer must
// survive: thumbnail view, a disagreeing item count, custom path replies and
// a hung thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class THostMainWindow {
public:
    THostMainWindow() = default;
    ~THostMainWindow();  // destroys the window
    THostMainWindow(const THostMainWindow&) = delete;
    THostMainWindow& operator=(const THostMainWindow&) = delete;

    // Creates the main window on the calling thread, which must handle its
    // messages; the panels split the client area above the command line.
    bool Create(int width, int height, bool visible);

    HWND Main() const { return main_; }
    HWND Panel(int side) const { return Side(side).Panel; }
    HWND FileList(int side) const { return Side(side).List; }
    HWND CommandLine() const { return commandLine_; }

    // Shows folder in a panel: ".." and one item per name; nothing selected.
    void SetFolder(int side, const std::u16string& folder, const std::vector<std::u16string>& names);
    const std::u16string& Folder(int side) const { return Side(side).Folder; }
    // Selects the items whose displayed names are given (as a user would).
    void SelectNames(int side, const std::vector<std::u16string>& names);
    // Displayed names of the selected items, in list order.
    std::vector<std::u16string> SelectedNames(int side) const;

    // The second host's main window: the class is the same, but every
    // WM_USER + 50 query and the WM_COPYDATA path query are answered with 0.
    bool AnswersNothing = false;
    // Answer to the active-panel query (code 1000); any value, 0 and 3 included.
    int ActiveSide = 1;
    // Answers to the view-mode queries (codes 1015 / 1016); 5 is thumbnail view.
    int ViewMode[2] = {0, 0};
    // Added to the item-count answers (codes 1001 / 1002).
    int CountOffset[2] = {0, 0};
    // Called with the side before each path reply; may change the panel.
    std::function<void(int side)> BeforePathReply;
    // Replaces the standard path reply: receives the asking window and side.
    std::function<void(HWND asker, int side)> CustomPathReply;

    // Every WM_USER + 50 code received and the number of path queries.
    std::vector<WPARAM> Queries;
    int PathQueries = 0;
    // Key presses (WM_KEYDOWN) that reached the file lists or the command line.
    struct TKey {
        HWND Wnd;
        WPARAM Key;
    };
    std::vector<TKey> ReceivedKeys;

    // Makes the window's thread stop handling messages for up to ms
    // milliseconds, as a hung program does; Release ends it early. Only
    // useful when the window runs on a thread of its own (THostThread).
    void Hang(DWORD ms);
    void Release();

private:
    struct TPanel {
        HWND Panel = nullptr;
        HWND List = nullptr;
        std::u16string Folder;
    };
    const TPanel& Side(int side) const { return side == 2 ? panels_[1] : panels_[0]; }
    TPanel& Side(int side) { return side == 2 ? panels_[1] : panels_[0]; }

    static LRESULT CALLBACK MainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK KeyLogProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Answer(WPARAM code);
    LRESULT AnswerPathQuery(HWND asker, const COPYDATASTRUCT* request);
    void Layout();

    HWND main_ = nullptr;
    HWND commandLine_ = nullptr;
    TPanel panels_[2];
    HANDLE release_ = nullptr;
};

// Sends the standard path reply (tag 0x5752, UTF-16 text with its zero) from
// sender to asker; what THostMainWindow answers a path query with.
void SendPathReply(HWND asker, HWND sender, const std::u16string& path);

// A THostMainWindow on a thread of its own, with its own message loop, for
// time-out tests. Configure it through Host() while the thread waits in its
// message loop.
class THostThread {
public:
    THostThread(int width, int height);
    ~THostThread();  // releases a hang, closes the window, joins the thread
    THostThread(const THostThread&) = delete;
    THostThread& operator=(const THostThread&) = delete;

    bool Started() const { return host_.Main() != nullptr; }
    THostMainWindow& Host() { return host_; }

private:
    static DWORD WINAPI Run(LPVOID self);

    THostMainWindow host_;
    int width_;
    int height_;
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
};

// A plain container window: a quick-view area inside a panel (parent given)
// or a separate top-level Lister window (parent nullptr). Destroy it with
// DestroyWindow.
HWND CreateHostContainer(HWND parent, int x, int y, int width, int height, bool visible);

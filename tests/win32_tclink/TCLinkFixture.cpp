/*
 * Builds the stage for the link tests: a host window with two panels on one temporary folder, and
 * viewers opened in containers inside a panel or on their own. SetUp must run before a viewer is
 * opened, because it creates the host and redirects the message box into the running test's list.
 * OpenViewer remembers each container, and TearDown closes the viewers in them before the host
 * goes away. PressKey plays a keystroke through the message queue so that keyboard hooks and
 * window procedures see it in the usual order.
 */
#include "TCLinkFixture.h"

namespace {

// Points to the list of the running test and is null between tests. A plain function pointer
// serves as the message box, so the list cannot be passed in.
std::vector<std::wstring>* gMessages = nullptr;

// Answers at once and never blocks the test. It uses EXPECT because the fatal ASSERT macros need a
// function that returns void.
int WINAPI RecordMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    EXPECT_TRUE(owner && StateOf(owner)) << "the message box is owned by the viewer";
    EXPECT_STREQ(caption, L"PinshotLister");
    EXPECT_EQ(type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    if (gMessages) gMessages->push_back(text);
    return IDOK;
}

// The high bit, 0x80, marks a key as down. Both the general and the left-hand key are set so that
// a query for either agrees; other keys keep their state.
void SetModifiers(bool ctrl, bool shift, bool alt)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
    keys[VK_MENU] = keys[VK_LMENU] = alt ? 0x80 : 0;
    SetKeyboardState(keys);
}

}  // namespace

void PressKey(HWND target, WPARAM key, bool ctrl, bool shift, bool alt)
{
    // The modifiers must stay down until the message has been handled, since the receiver reads
    // them at that moment. They are released afterwards so that the next key press starts clean.
    SetModifiers(ctrl, shift, alt);
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PumpMessagesFor(30);
    SetModifiers(false, false, false);
}

void TLinkTest::SetUp()
{
    ASSERT_TRUE(Host.Create(1000, 700, false));
    Folder = Dir.Path();
    Host.SetFolder(1, Folder, PanelNames);
    Host.SetFolder(2, Folder, PanelNames);
    gMessages = &Messages;
    // seams_ saved the former function when the fixture was constructed and puts it back on
    // destruction.
    ShellSeams().TransferMessageBox = &RecordMessageBox;
}

void TLinkTest::ShowHost()
{
    ShowWindow(Host.Main(), SW_SHOW);
    SetForegroundWindow(Host.Main());
}

void TLinkTest::TearDown()
{
    for (HWND container : containers_) {
        // Each round fetches the first child anew, because the previous one has been destroyed and
        // can no longer lead to its neighbour. Children that are not viewers, such as a button
        // added by a test, are destroyed directly.
        for (HWND child = GetWindow(container, GW_CHILD); child; child = GetWindow(container, GW_CHILD)) {
            if (!StateOf(child)) {
                DestroyWindow(child);
                continue;
            }
            CloseMapViewer(child);
        }
        DestroyWindow(container);
    }
    // Cleared after the viewers are closed, so a box shown during closing is still recorded, and
    // before Messages is destroyed.
    gMessages = nullptr;
    PumpMessagesFor(10);
}

std::unique_ptr<TPinshotList> TLinkTest::Photos(const std::vector<int>& selected) const
{
    // The second name differs in case from its panel entry IMG_0002.JPG, so a transfer has to
    // match names ignoring case. The last photo has no position and can reach the panel through
    // its selected flag but not through the visible area.
    auto photos = MakePhotos({{u"IMG_0001.JPG", 48.0, 11.0},
                              {u"img_0002.jpg", 48.1, 11.1},
                              {u"IMG_0003.JPG", 48.2, 11.2},
                              {u"IMG_0004.JPG", 48.3, 11.3},
                              {u"nopos.jpg", 0, 0, false}},
                             Folder);
    for (int index : selected) photos->GetPhoto(index).Selected = true;
    return photos;
}

HWND TLinkTest::OpenViewer(HWND parent, int selectionSync, const std::vector<int>& selected, bool shown)
{
    // Quick view fills the panel. A separate window is 480 by 600 and starts at x = 1040, to the
    // right of the host, which is 1000 wide.
    RECT r{0, 0, 480, 600};
    if (parent) GetClientRect(parent, &r);
    HWND container = CreateHostContainer(parent, parent ? 0 : 1040, parent ? 0 : 20, r.right, r.bottom,
                                           parent != nullptr || shown);
    if (!container) return nullptr;
    // Stored before the viewer is created, so TearDown removes the container even if that creation
    // fails.
    containers_.push_back(container);
    TGeoOptions options;
    options.UseTiles = false;  // no network
    options.ShowThumbnails = PreviewOff;
    options.SelectionSync = selectionSync;
    options.SidebarWidth = 150;
    options.MaxBitmaps = 500;
    // The empty last argument gives no origin, so the viewer has to find its owner and side
    // itself.
    return CreateMapViewer(container, Photos(selected), options, false, false, {});
}

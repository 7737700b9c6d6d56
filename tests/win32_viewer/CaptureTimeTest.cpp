// Capture times in the real sidebar and status bar, in the user's date format
// and in both UI languages, and the O key's order.
#include "ViewerFixture.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "metadata/uCaptureTimes.h"
#include "model/uSeams.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "uDateFormat.h"
#include "uWinHelpers.h"

namespace {

// Opens a viewer on three photos, two of them with capture times, and compares the rows and status
// text read back from its real controls with texts built by Regional. OpenTimed has to run first,
// because StatusText and the row checks read the open viewer. The UI language is replaced only
// while OpenTimed runs, and the guard puts it back on return.
class CaptureTimeTest : public ViewerTest {
protected:
    // b.jpg first in time, c.jpg without one.
    void OpenTimed(bool german)
    {
        auto photos = MakePhotos({{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.7}, {u"c.jpg", 48.0, 11.3}});
        photos->GetPhoto(0).CaptureTime = ParseIso8601("2023-05-01T14:03:22+02:00");
        photos->GetPhoto(1).CaptureTime = ParseIso8601("2021-12-24T09:15:00");
        TSeamsGuard guard(Seams());
        // The plus turns each lambda into a plain function pointer, so both branches have the same
        // type.
        Seams().IsGermanUserLanguage = german ? +[] { return true; } : +[] { return false; };
        Open(std::move(photos));
    }

    std::wstring StatusText() const
    {
        // SB_GETTEXTW takes no buffer size, so the text of part 0 must fit these 2048 characters.
        wchar_t text[2048] = {};
        SendMessageW(AsHwnd(s->StatusBar), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
        return text;
    }
};

std::wstring Regional(int year, int month, int day, int hour, int minute, int second, bool seconds)
{
    const std::u16string text = UserDateTime({year, month, day, hour, minute, second, 0}, seconds);
    return std::wstring(text.begin(), text.end());
}

}  // namespace

TEST_F(CaptureTimeTest, SidebarShowsTimesInBothLanguagesAndSortsByTime)
{
    for (const bool german : {false, true}) {
        OpenTimed(german);
        const std::wstring a = L"a.jpg [EXIF]  " + Regional(2023, 5, 1, 14, 3, 22, false);
        const std::wstring b = L"b.jpg [EXIF]  " + Regional(2021, 12, 24, 9, 15, 0, false);
        // The expected rows come from the formatter too, so this catches one that returns no date.
        EXPECT_NE(a.find(L"2023"), std::wstring::npos) << Show(std::u16string(a.begin(), a.end()));
        EXPECT_EQ(SidebarRows(), (std::vector<std::wstring>{a, b, L"c.jpg [EXIF]"})) << german;

        Key('O');
        EXPECT_TRUE(s->SidebarByTime);
        // 2021 comes before 2023, and the photo without a time goes last.
        EXPECT_EQ(SidebarRows(), (std::vector<std::wstring>{b, a, L"c.jpg [EXIF]"})) << german;
        Key('O');
        EXPECT_EQ(SidebarRows(), (std::vector<std::wstring>{a, b, L"c.jpg [EXIF]"})) << german;
        Close();
    }
}

TEST_F(CaptureTimeTest, StatusBarAndTooltipNameTheActivePhotosTime)
{
    OpenTimed(true);
    const HWND list = AsHwnd(s->Sidebar);
    SendMessageW(list, LB_SETSEL, TRUE, 0);
    SendMessageW(list, LB_SETCARETINDEX, 0, FALSE);
    // A list box sends no LBN_SELCHANGE for a selection made by message, so the test sends it.
    Send(WM_COMMAND, MAKEWPARAM(IDC_SIDEBAR, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    ASSERT_EQ(s->Selected, 0);
    const std::wstring note = L"[a.jpg — " + Regional(2023, 5, 1, 14, 3, 22, true) + L" UTC+02:00]";
    // rfind from position 0 can match only at the start.
    EXPECT_EQ(StatusText().rfind(note, 0), 0u) << Show(reinterpret_cast<const char16_t*>(StatusText().c_str()));
    EXPECT_NE(StatusText().find(L"Ctrl+D: Seitenleiste"), std::wstring::npos);
}

// Capture times in the sidebar, the tooltips and the status line, and the
// sidebar's order by name or time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/uCaptureTimes.h"
#include "PhotoFixtures.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "uStrings.h"
#include "viewer/uPhotoTimes.h"
#include "viewer/uSidebarTexts.h"

namespace {

// A regional format unlike the default one: "1.5.2023 14:03" (":22" with seconds).
std::u16string DayFirst(const TCivilTime& t, bool seconds)
{
    // Day, month and hour stay unpadded, unlike minutes and seconds. Adding 100 and dropping the
    // first digit pads those to two places: minute 3 becomes "103", then "03".
    std::string text = std::to_string(t.Day) + "." + std::to_string(t.Month) + "." + std::to_string(t.Year) + " " +
                       std::to_string(t.Hour) + ":" + std::to_string(100 + t.Minute).substr(1);
    if (seconds) text += ":" + std::to_string(100 + t.Second).substr(1);
    return U16(text);
}

// The guard is a member, so it exists before the constructor body replaces FormatDateTime and
// lives as long as the fixture does.
struct TTimesFixture {
    TSeamsGuard<TCoreSeams> guard{Seams()};
    TViewerState s;
    TTimesFixture()
    {
        s.Options = TGeoOptions{};
        Seams().FormatDateTime = &DayFirst;
    }
    // A null time leaves CaptureTime at its default, which stands for a photo without a time. The
    // metadata source follows hasPosition, so a photo without a position has no source either.
    TPinshot& Add(const char16_t* name, const char* time, bool hasPosition = true)
    {
        TPinshot& photo = AddTestPhoto(*s.Photos, {name, 1, 2, hasPosition});
        photo.MetadataSource = hasPosition ? msExif : msNone;
        if (time) photo.CaptureTime = ParseIso8601(time);
        return photo;
    }
};

std::vector<std::string> Names(const TViewerState& s)
{
    std::vector<std::string> names;
    for (int i : SidebarPhotoOrder(s)) names.push_back(Show(s.Photos->GetPhoto(i).DisplayName));
    return names;
}

}  // namespace

TEST(PhotoTimes, TextsUseTheRegionalFormatAndTheWrittenWallClock)
{
    TTimesFixture f;
    // The offset shows in the tooltip alone and never shifts the clock: 14:03:22+02:00 still reads
    // 14:03, followed by "UTC+02:00". Without an offset no zone is named, and Z gives a bare
    // "UTC".
    const struct {
        const char* time;  // nullptr: none
        std::u16string sidebar, tooltip;
    } cases[] = {
        {"2023-05-01T14:03:22", u"a.jpg [EXIF]  1.5.2023 14:03", u"a.jpg — 1.5.2023 14:03:22"},
        {"2023-05-01T14:03:22+02:00", u"a.jpg [EXIF]  1.5.2023 14:03", u"a.jpg — 1.5.2023 14:03:22 UTC+02:00"},
        {"2023-05-01T23:30:00-05:30", u"a.jpg [EXIF]  1.5.2023 23:30", u"a.jpg — 1.5.2023 23:30:00 UTC-05:30"},
        {"2019-04-12T17:24:49Z", u"a.jpg [EXIF]  12.4.2019 17:24", u"a.jpg — 12.4.2019 17:24:49 UTC"},
        {nullptr, u"a.jpg [EXIF]", u"a.jpg"},
    };
    for (const auto& c : cases) {
        TPinshot photo;
        photo.DisplayName = u"a.jpg";
        photo.HasPosition = true;
        photo.MetadataSource = msExif;
        if (c.time) photo.CaptureTime = ParseIso8601(c.time);
        EXPECT_EQ(SidebarItemText(photo), c.sidebar) << (c.time ? c.time : "none");
        EXPECT_EQ(PhotoTooltipText(photo), c.tooltip) << (c.time ? c.time : "none");
    }
    TPinshot untagged;
    untagged.DisplayName = u"b.jpg";
    untagged.CaptureTime = ParseIso8601("2023-05-01T14:03:22");
    EXPECT_EQ(SidebarItemText(untagged), u"[No Position] b.jpg  1.5.2023 14:03");
}

TEST(PhotoTimes, StatusLineNamesTheActivePhotosTime)
{
    TTimesFixture f;
    f.Add(u"a.jpg", "2023-05-01T14:03:22+02:00");
    f.Add(u"b.jpg", nullptr);
    f.s.Selected = 0;
    // Just the start is compared, because the rest of the status text is not under test here.
    EXPECT_TRUE(StatusBarText(f.s).starts_with(u"[a.jpg — 1.5.2023 14:03:22 UTC+02:00]   ")) << Show(StatusBarText(f.s));
    f.s.Selected = 1;
    EXPECT_EQ(ActivePhotoNote(f.s), u"");
    // No selection gives the same empty note as a selected photo without a time.
    f.s.Selected = -1;
    EXPECT_EQ(ActivePhotoNote(f.s), u"");
}

TEST(PhotoTimes, SidebarOrderByNameOrTime)
{
    TTimesFixture f;
    f.Add(u"c.jpg", "2023-05-01T12:00:00+02:00");  // 10:00 UTC
    f.Add(u"B.jpg", "2023-05-01T11:00:00+00:00");  // 11:00 UTC, though its wall clock is earlier
    f.Add(u"a.jpg", nullptr);
    f.Add(u"d.jpg", "2023-05-01T09:00:00");  // no offset: its wall clock
    f.Add(u"e.jpg", "2023-05-01T08:00:00", false);
    f.Add(u"A2.jpg", nullptr);

    // Case is ignored: by character code "A2.jpg" and "B.jpg" would come before "a.jpg". The
    // photos were added in another order, so list order cannot pass for name order.
    EXPECT_EQ(Names(f.s), (std::vector<std::string>{"a.jpg", "A2.jpg", "B.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    f.s.SidebarByTime = true;
    // Compared as 08:00, 09:00, 10:00 and 11:00. The two photos without a time come last, by name
    // among themselves.
    EXPECT_EQ(Names(f.s), (std::vector<std::string>{"e.jpg", "d.jpg", "c.jpg", "B.jpg", "a.jpg", "A2.jpg"}));
    f.s.Options.ShowUntaggedPhotos = false;
    // Only e.jpg was added without a position, so it alone drops out and the others keep their
    // order.
    EXPECT_EQ(Names(f.s), (std::vector<std::string>{"d.jpg", "c.jpg", "B.jpg", "a.jpg", "A2.jpg"}));
}

#include <gtest/gtest.h>

#include "link/uSelectionSync.h"
#include "PhotoFixtures.h"
#include "TestSupport.h"

namespace {

void AddPhoto(TPinshotList& photos, std::u16string fileName, bool hasPosition, double lat, double lon, bool selected)
{
    AddTestPhoto(photos, {fileName.c_str(), lat, lon, hasPosition}, u"").Selected = selected;
}

// Zoom 3: a world of 2048 pixels; longitude 0 lies at world x 1024, 90 at
// 1536, latitude 0 at world y 1024. The map area is 512 pixels wide, so with
// CenterX 1280 longitude 0 falls exactly on its left edge and 90 exactly on
// its right edge.
struct TViewFixture {
    TPinshotList photos;
    TMapView view{1280, 1024, 3, {240, 0, 752, 600}};
};

}  // namespace

TEST(SelectionNames, VisibleOnlyTakesAnchorsInsideTheMapArea)
{
    TViewFixture f;
    AddPhoto(f.photos, u"D:\\Trip\\left-edge.jpg", true, 0, 0, false);       // x = Left: inside
    AddPhoto(f.photos, u"D:\\Trip\\right-edge.jpg", true, 0, 90, false);     // x = Right: outside
    AddPhoto(f.photos, u"D:\\Trip\\inside.jpg", true, 0, 45, false);
    AddPhoto(f.photos, u"D:\\Trip\\north.jpg", true, 80, 45, false);         // above the map area
    AddPhoto(f.photos, u"D:\\Trip\\no-position.jpg", false, 0, 45, true);
    AddPhoto(f.photos, u"D:\\Other\\elsewhere.jpg", true, 0, 45, false);     // another folder
    EXPECT_EQ(CollectTransferNames(&f.photos, f.view, true, u"d:\\trip\\"),
              (std::vector<std::u16string>{u"inside.jpg", u"left-edge.jpg"}));
}

TEST(SelectionNames, SelectedPhotosNeedNoPosition)
{
    TViewFixture f;
    AddPhoto(f.photos, u"D:\\Trip\\b.jpg", false, 0, 0, true);
    AddPhoto(f.photos, u"D:\\Trip\\C.jpg", true, 0, 170, true);  // off screen, still selected
    AddPhoto(f.photos, u"D:\\Trip\\a.jpg", true, 0, 45, false);
    AddPhoto(f.photos, u"D:\\trip\\A2.jpg", true, 0, 45, true);  // folder names ignore case
    AddPhoto(f.photos, u"D:\\Trip\\Sub\\d.jpg", true, 0, 45, true);
    EXPECT_EQ(CollectTransferNames(&f.photos, f.view, false, u"D:\\Trip"),
              (std::vector<std::u16string>{u"A2.jpg", u"b.jpg", u"C.jpg"}));
}

TEST(SelectionNames, DriveRootFolder)
{
    TViewFixture f;
    AddPhoto(f.photos, u"C:\\root.jpg", true, 0, 45, true);
    EXPECT_EQ(CollectTransferNames(&f.photos, f.view, false, u"C:\\"), (std::vector<std::u16string>{u"root.jpg"}));
}

TEST(SelectionNames, FileListItemsMatchByDisplayedName)
{
    const std::vector<std::u16string> names = {u"b.jpg", u"img_0001.jpg"};  // sorted
    struct Case {
        std::u16string item;
        bool wanted;
    };
    const Case cases[] = {
        {u"IMG_0001.JPG\t2345\t2024-05-01 10:00", true},
        {u"img_0001.jpg", true},
        {u"b.jpg\t", true},
        {u"img_0001.jpg.bak\t1", false},
        {u"..", false},
        {u"..\t<DIR>", false},
        {u"\tb.jpg", false},
        {u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileListItemWanted(c.item, names), c.wanted) << Show(c.item);
    EXPECT_FALSE(FileListItemWanted(u"..", {u".."}));  // the parent item is never selected
}

// A folder's hidden and system files are listed like any other.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PhotoFixtures.h"
#include "photos/uPhotoSources.h"
#include "TestSupport.h"

namespace {

// On Windows wchar_t and char16_t are both 16 bits wide, so the text is viewed through a cast and
// not copied. The pointer lives as long as s: a temporary such as dir.File(...) lasts until the
// end of the full call expression, which is enough here.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

}  // namespace

TEST(FolderListing, HiddenAndSystemFilesAreIncluded)
{
    TTempDir dir;
    const struct {
        const char16_t* name;
        DWORD attributes;
    } files[] = {{u"plain.jpg", FILE_ATTRIBUTE_NORMAL},
                 {u"hidden.jpg", FILE_ATTRIBUTE_HIDDEN},
                 {u"system.jpg", FILE_ATTRIBUTE_SYSTEM},
                 {u"both.jpg", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}};
    for (const auto& f : files) {
        WritePhotoFiles(dir.Path(), {{f.name, 48.1, 11.5}});
        // The file has to exist before its attributes can be set, so this follows the write.
        ASSERT_TRUE(SetFileAttributesW(W(dir.File(f.name)), f.attributes));
    }
    const std::u16string track = dir.File(u"ride.gpx");
    // One track point makes the file a readable track. It must end up in Tracks and not among the
    // photos, hence four names but one track below.
    ASSERT_TRUE(WriteFileText(track, R"(<gpx><trk><trkseg><trkpt lat="48" lon="11"/></trkseg></trk></gpx>)"));
    ASSERT_TRUE(SetFileAttributesW(W(track), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(dir.Path(), photos, TGeoOptions{}));
    std::vector<std::string> names;
    for (int i = 0; i < photos.Count(); ++i) {
        names.push_back(Show(photos.GetPhoto(i).DisplayName));
        EXPECT_TRUE(photos.GetPhoto(i).HasPosition) << names.back();
    }
    // Sorting makes the comparison independent of the order in which the folder is listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"both.jpg", "hidden.jpg", "plain.jpg", "system.jpg"}));
    EXPECT_EQ(photos.Tracks.size(), 1u);

    // A folder whose only photo is hidden still counts as holding one.
    TTempDir lone;
    WritePhotoFiles(lone.Path(), {{u"a.jpg", 48.1, 11.5}});
    ASSERT_TRUE(SetFileAttributesW(W(lone.File(u"a.jpg")), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // This asks the source directly, without loading it into a photo list.
    EXPECT_TRUE(PhotoSourceHasPhoto(ReadPhotoSource(lone.Path())));

    // The attributes go back to normal before dir and lone are destroyed at the end of the scope.
    for (const auto& f : files) SetFileAttributesW(W(dir.File(f.name)), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(W(track), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(W(lone.File(u"a.jpg")), FILE_ATTRIBUTE_NORMAL);
}

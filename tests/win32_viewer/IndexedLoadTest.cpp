// The metadata index in the viewer: a second viewer of a folder opens none of
// its files, and the plug-in keeps its index in the local application data
// folder.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "photos/uMetadataIndex.h"
#include "PhotoFixtures.h"
#include "TestSupport.h"
#include "uHostSim.h"
#include "uStrings.h"
#include "uViewerLoad.h"
#include "ViewerFixture.h"
#include "viewer/uSidebarTexts.h"

namespace {

// Checks the metadata index from two sides: a viewer given its own index file must fill it on the
// first load and need no photo file on the second, and the plug-in library must write its entries
// to the default index. The first test counts file opens around a load. The second lets a host
// open a folder, unloads the library and then looks the photo up in the index directly.
TEST_F(ViewerTest, ASecondViewerOfAFolderOpensNoneOfItsFiles)
{
    TTempDir photos, indexFolder;
    WritePhotoFiles(photos.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}, {u"c.jpg", 48.3, 11.7}});
    TGeoOptions options = QuietOptions();
    // A fresh file in a temporary folder, so the first pass starts with nothing indexed.
    options.MetadataIndexFile = indexFolder.File(u"index.sqlite");
    std::vector<std::uint64_t> opens;
    for (int viewerNo = 0; viewerNo < 2; ++viewerNo) {
        Open(std::make_unique<TPinshotList>(), options);
        // The counter keeps running, so the difference gives the opens of this load alone: three
        // on the first pass, one for each photo, and none on the second.
        const std::uint64_t before = plat::FileOpens();
        ASSERT_TRUE(LoadMapViewer(viewer, ReadPhotoSource(photos.Path()), options, true, std::nullopt));
        ASSERT_TRUE(WaitUntil([&] { return s->Loading.Load == nullptr; }, 30000));
        opens.push_back(plat::FileOpens() - before);
        ASSERT_EQ(s->Photos->Count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(s->Photos->GetPhoto(i).HasPosition) << viewerNo << ", " << i;
        EXPECT_EQ(StatusBarText(*s).find(u"[Index unavailable]"), std::u16string::npos) << Show(StatusBarText(*s));
        // The second pass needs a new viewer, so that its positions come from the index and not
        // from the first one's list.
        Close();
    }
    EXPECT_EQ(opens[0], 3u);
    EXPECT_EQ(opens[1], 0u);
}

TEST(PluginIndex, LivesInTheLocalApplicationDataFolder)
{
    const std::u16string plugin = Utf8ToUtf16(std::string_view(PINSHOT_PLUGIN_FILE));
    const std::u16string ini = plugin.substr(0, plugin.find_last_of(u"\\/") + 1) + u"PinshotLister.ini";
    ASSERT_TRUE(WriteFileText(ini, "[PinshotLister]\r\nuseTiles=0\r\n"));
    TTempDir photos;
    WritePhotoFiles(photos.Path(), {{u"a.jpg", 48.1, 11.5}});
    {
        THostSim host;
        ASSERT_TRUE(host.LoadPlugin(plugin));
        ASSERT_TRUE(host.CreateLister(600, 400, false));
        ASSERT_TRUE(host.Open(photos.Path()));
        ASSERT_TRUE(host.WaitForLoad());
        host.CloseViewer();
        // The host is gone before the index is opened here, so the entry is found on disk and not
        // in a running viewer.
        host.UnloadPlugin();
    }
    plat::DeleteFilePath(ini);

    const std::u16string file = photos.File(u"a.jpg");
    const auto entry = plat::FileEntry(file);
    ASSERT_TRUE(entry);
    const std::u16string indexFile = DefaultMetadataIndexFile();
    EXPECT_EQ(indexFile, plat::LocalAppDataFolder() + u"PinshotLister\\index.sqlite");
    TMetadataIndex index(indexFile, 1 << 30);
    // The key has to match what the plug-in stored: the case-folded path, the size and write time
    // of the file, and the same flags. A difference in one of them would find nothing.
    const TIndexKey key{plat::FoldPathCase(file), {true, entry->Size, entry->LastWriteTime}, {},
                        IndexEmbeddedXmp | IndexSidecarXmp};
    const auto facts = index.Find(key);
    ASSERT_TRUE(facts);
    EXPECT_DOUBLE_EQ(facts->Candidates[msExif].Latitude, 48.1);
}

}  // namespace

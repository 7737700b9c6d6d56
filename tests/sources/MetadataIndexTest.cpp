// The metadata index: a known folder loads without opening its files, any
// change of a file or its sidecar reads that file again, settings apply
// without reading, and a damaged, locked or unwritable index file leaves a
// normal load that says so.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "Fixtures.h"
#include "PhotoFixtures.h"
#include "photos/uMetadataIndex.h"
#include "photos/uPhotoSources.h"
#include "TestSupport.h"
#include "uStrings.h"
#include "uTextFiles.h"

namespace {

constexpr std::int64_t Listed = 1600000000;  // the write time given to the fixture files

// The comparison is exact, also for the doubles. This fits here because a position from the index
// must equal the one read from the file, not just come close to it.
struct TPosition {
    bool HasPosition;
    double Latitude, Longitude;
    TMetadataSource Source;
    bool operator==(const TPosition&) const = default;
};

struct TLoaded {
    std::map<std::u16string, TPosition> Positions;  // by file name
    std::uint64_t Opens = 0;           // files opened by the load
    bool IndexUnavailable = false;
};

// Loads a folder into a fresh list, so nothing but the index can carry over from an earlier load.
// Opens is the growth of a running counter, so nothing else may open files through plat during the
// load.
TLoaded Load(const std::u16string& path, const TGeoOptions& options)
{
    TPinshotList photos;
    const std::uint64_t opens = plat::FileOpens();
    LoadPhotoSource(path, photos, options);
    TLoaded loaded{{}, plat::FileOpens() - opens, photos.IndexUnavailable};
    for (int i = 0; i < photos.Count(); ++i) {
        const TPinshot& p = photos.GetPhoto(i);
        // Keyed by display name, so the order of loading does not matter to comparisons. Names
        // within a test folder have to be unique, or a later photo would replace an earlier one.
        loaded.Positions[p.DisplayName] = {p.HasPosition, p.Latitude, p.Longitude, p.MetadataSource};
    }
    return loaded;
}

// A folder of three photos, one with a sidecar, and an index file beside it.
class IndexTest : public testing::Test {
protected:
    IndexTest()
    {
        plat::CreateDirectoryPath(photos);
        // The index lies beside the photo folder and not in it, so it never turns up in the
        // listing that it serves.
        options.MetadataIndexFile = index;
        WritePhotoFiles(photos, {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}, {u"c.jpg", 0, 0, false}});
        // The sidecar's position differs from the 48.2, 11.6 inside b.jpg, so the result shows
        // which of the two was used.
        Write(u"b.xmp", XmpPacket("50.5", "10.25", true));
        // Done after the last write, since writing sets a new time. With a fixed time, a later
        // change to Listed + 10 is certain to differ, however fast the test runs.
        for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg", u"b.xmp"}) plat::SetFileWriteTime(photos + name, Listed);
    }

    // A failed assertion here ends only this helper; the calling test goes on with the failure
    // recorded.
    void Write(const std::u16string& name, const std::string& text) { ASSERT_TRUE(WriteFileText(photos + name, text)); }

    // Has to stay the first member: the paths below are initialised from it.
    TTempDir dir;
    // Ends with a separator because the tests append file names directly.
    std::u16string photos = dir.File(u"photos") + plat::PathSeparator();
    std::u16string index = dir.File(u"index.sqlite");
    TGeoOptions options;
};

const TPosition A{true, 48.1, 11.5, msExif};
const TPosition B{true, 50.5, 10.25, msSidecarXmp};
const TPosition C{false, 0, 0, msNone};

TEST_F(IndexTest, AKnownFolderOpensNoFileAndAChangeReadsThatFileAgain)
{
    const TLoaded first = Load(photos, options);
    // The index is still empty, so everything is read; this load also fills it for the next one.
    EXPECT_EQ(first.Opens, 4u) << "three photos and a sidecar";
    const TLoaded second = Load(photos, options);
    EXPECT_EQ(second.Opens, 0u);
    EXPECT_EQ(second.Positions, first.Positions);
    EXPECT_EQ(second.Positions, (std::map<std::u16string, TPosition>{{u"a.jpg", A}, {u"b.jpg", B}, {u"c.jpg", C}}));
    EXPECT_FALSE(second.IndexUnavailable);

    struct TChange {
        const char* Name;
        std::function<void()> Make;
        std::uint64_t Opens;  // the changed photo, and its sidecar when there is one
        TPosition A;          // a.jpg's position afterwards
    };
    // The changes build on each other and must keep this order: a.xmp is added, then changed, then
    // removed. Each starts from the files and the index that the one before left behind.
    const TChange changes[] = {
        {"size", [&] {
             // One byte after the end of the image alters the size but not the position, and
             // resetting the time leaves the size as the only difference.
             auto bytes = ReadFileBytesW(photos + u"a.jpg");
             bytes.push_back(0);
             WriteFileBytes(photos + u"a.jpg", bytes);
             plat::SetFileWriteTime(photos + u"a.jpg", Listed);
         }, 1, A},
        {"last-write time", [&] { plat::SetFileWriteTime(photos + u"a.jpg", Listed + 10); }, 1, A},
        {"sidecar added", [&] { Write(u"a.xmp", XmpPacket("40.0", "5.0", true)); }, 2, {true, 40.0, 5.0, msSidecarXmp}},
        {"sidecar changed", [&] {
             // The new text is as long as the old one, so the size stays the same and the write
             // time has to give the change away. The time really differs: the sidecar was left
             // with the current time when it was added.
             Write(u"a.xmp", XmpPacket("41.0", "6.0", true));
             plat::SetFileWriteTime(photos + u"a.xmp", Listed);
         }, 2, {true, 41.0, 6.0, msSidecarXmp}},
        {"sidecar removed", [&] { plat::DeleteFilePath(photos + u"a.xmp"); }, 1, A},
    };
    for (const TChange& change : changes) {
        change.Make();
        const TLoaded changed = Load(photos, options);
        EXPECT_EQ(changed.Opens, change.Opens) << change.Name;
        EXPECT_EQ(changed.Positions.at(u"a.jpg"), change.A) << change.Name;
        // A second load without a change must open nothing, which shows that the new facts
        // replaced the old ones in the index.
        EXPECT_EQ(Load(photos, options).Opens, 0u) << change.Name << ": kept";
    }
}

// A folder is read while it is listed, and a photo's sidecar may be listed
// after the photo: what the index holds for a photo without sidecar must not
// serve it before the listing has shown that none came.
TEST_F(IndexTest, SidecarsListedAfterTheirPhotosAreSeen)
{
    const std::u16string many = dir.File(u"many") + plat::PathSeparator();
    plat::CreateDirectoryPath(many);
    std::vector<std::u16string> names;
    for (int i = 0; i < 40; ++i) names.push_back(u"p" + U16(std::to_string(i)));
    std::vector<std::u16string> jpgs;
    // All names are complete before the entries take pointers into them. Adding a name later could
    // move the strings and leave those pointers dangling.
    for (const auto& name : names) jpgs.push_back(name + u".jpg");
    std::vector<TPhotoEntry> entries;
    for (const auto& jpg : jpgs) entries.push_back({jpg.c_str(), 48.1, 11.5});
    WritePhotoFiles(many, entries);
    ASSERT_EQ(Load(many, options).Opens, 40u);

    for (const auto& name : names) ASSERT_TRUE(WriteFileText(many + name + u".xmp", XmpPacket("40.0", "5.0", true)));
    const TLoaded added = Load(many, options);
    // Each photo is read again together with its new sidecar: 40 + 40.
    EXPECT_EQ(added.Opens, 80u);
    for (const auto& [name, position] : added.Positions)
        EXPECT_EQ(position, (TPosition{true, 40.0, 5.0, msSidecarXmp})) << Show(name);
    EXPECT_EQ(Load(many, options).Opens, 0u);

    for (const auto& name : names) plat::DeleteFilePath(many + name + u".xmp");
    const TLoaded removed = Load(many, options);
    // With the sidecars gone only the 40 photos are left to open. Their own position has to
    // return, not the one stored from the sidecar.
    EXPECT_EQ(removed.Opens, 40u);
    for (const auto& [name, position] : removed.Positions) EXPECT_EQ(position, A) << Show(name);
}

TEST_F(IndexTest, SettingsApplyToStoredFactsWithoutReading)
{
    Load(photos, options);
    TGeoOptions exifFirst = options;
    // Puts EXIF first and the sidecar third, so b.jpg must switch to the position inside the
    // photo. That works without opening it only if the index keeps the facts of each source and
    // not just the chosen position.
    exifFirst.MetadataPriority[0] = msExif;
    exifFirst.MetadataPriority[2] = msSidecarXmp;
    const TLoaded loaded = Load(photos, exifFirst);
    EXPECT_EQ(loaded.Opens, 0u);
    TGeoOptions exifFirstUnindexed = exifFirst;
    exifFirstUnindexed.MetadataIndex = false;
    // The same settings without the index give the reference, read straight from the files.
    EXPECT_EQ(loaded.Positions, Load(photos, exifFirstUnindexed).Positions);
    EXPECT_EQ(loaded.Positions.at(u"b.jpg").Source, msExif);

    // Facts read without the sidecar do not serve a load that wants it.
    TGeoOptions noSidecar = options;
    noSidecar.ReadSidecarXmp = false;
    // The stored facts include the sidecar and would serve the next load, so the index has to
    // start empty.
    plat::DeleteFilePath(index);
    EXPECT_EQ(Load(photos, noSidecar).Opens, 3u);
    EXPECT_EQ(Load(photos, noSidecar).Opens, 0u);
    // All three photos are read again and the sidecar with them, also the photos that have none:
    // their facts were stored without looking for one.
    EXPECT_EQ(Load(photos, options).Opens, 4u);
    EXPECT_EQ(Load(photos, noSidecar).Opens, 0u) << "facts with the sidecar serve a load without";
}

void RunSql(const std::u16string& file, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Utf16ToUtf8(file).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(IndexTest, FactsOfAnotherReaderGenerationAreReadAgain)
{
    Load(photos, options);
    // Moves every row to the generation before, so no row matches the reader although files, sizes
    // and times are unchanged.
    RunSql(index, "UPDATE facts SET generation = generation - 1");
    EXPECT_EQ(Load(photos, options).Opens, 4u);
    EXPECT_EQ(Load(photos, options).Opens, 0u);
}

TEST_F(IndexTest, TheIndexTurnedOffIsNeitherReadNorWritten)
{
    // The index path stays set, so it is this switch alone that keeps the file from being made.
    options.MetadataIndex = false;
    EXPECT_EQ(Load(photos, options).Opens, 4u);
    EXPECT_EQ(Load(photos, options).Opens, 4u);
    EXPECT_FALSE(plat::FileExists(index));
}

TEST_F(IndexTest, ADamagedIndexIsSetAsideAndBuiltAgain)
{
    // Enough photos for an index of many pages.
    std::vector<std::u16string> names;
    for (int i = 0; i < 400; ++i) names.push_back(u"m" + U16(std::to_string(i)) + u".jpg");
    std::vector<TPhotoEntry> many;
    for (const auto& name : names) many.push_back({name.c_str(), 10.0, 20.0});
    WritePhotoFiles(photos, many);

    struct TDamage {
        const char* Name;
        std::function<void()> Make;
    };
    const TDamage damages[] = {
        {"random bytes", [&] {
             // The sequence starts from a fixed number, so the bytes are the same on every run and
             // a failure can be repeated.
             std::vector<std::uint8_t> noise(65536);
             std::uint32_t x = 12345;
             for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
             WriteFileBytes(index, noise);
         }},
        {"truncated", [&] {
             auto bytes = ReadFileBytesW(index);
             // Half of the file must still be a sizeable piece, more than 4096 bytes, so that this
             // case is a cut-off index and not a nearly empty file.
             ASSERT_GT(bytes.size(), 8192u);
             bytes.resize(bytes.size() / 2);
             WriteFileBytes(index, bytes);
         }},
    };
    for (const TDamage& damage : damages) {
        // Removes what the previous damage left, so that finding the file afterwards proves that
        // this damage was noticed.
        plat::DeleteFilePath(index + u".corrupt");
        // Besides giving the expected positions, this load makes sure there is a filled index to
        // damage.
        const TLoaded expected = Load(photos, options);
        damage.Make();
        const TLoaded damaged = Load(photos, options);
        EXPECT_EQ(damaged.Positions, expected.Positions) << damage.Name;
        EXPECT_TRUE(plat::FileExists(index + u".corrupt")) << damage.Name;
        Load(photos, options);
        // The load just before may still have to read photos; after it the new index must answer
        // for all 403.
        EXPECT_EQ(Load(photos, options).Opens, 0u) << damage.Name << ": built again";
    }
}

#ifndef _WIN32
// Another process holds the index file in an exclusive transaction until its
// standard input closes.
class TLockingProcess {
public:
    explicit TLockingProcess(const std::u16string& file)
    {
        int fds[2];
        // Without a pipe both members stay at -1, so the destructor has nothing to close or wait
        // for.
        if (::pipe(fds) != 0) return;
        const std::string path = Utf16ToUtf8(file), ready = path + ".locked";
        pid_ = ::fork();
        // The child closes its copy of the writing end. While it held one, its own read below
        // would never see the end of the pipe.
        if (pid_ == 0) {
            ::close(fds[1]);
            // Opened after the fork because an SQLite connection must not be carried from one
            // process into another.
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE IF NOT EXISTS x(y);",
                         nullptr, nullptr, nullptr);
            // Tells the parent to go on. It comes after the SQL, so the parent does not continue
            // before the child has tried to take the lock.
            WriteFileText(Utf8ToUtf16(ready), "");
            char c;
            while (::read(fds[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(fds[0]);
        hold_ = fds[1];
        // Without this wait the test could load the folder before the child has reached the lock.
        WaitUntil([&] { return plat::FileExists(Utf8ToUtf16(ready)); }, 10000);
    }
    ~TLockingProcess()
    {
        // Closing the pipe lets the child's read return, and the child exits. In the opposite
        // order waitpid would wait for a child that is itself still waiting.
        if (hold_ >= 0) ::close(hold_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
};

// Whether this process may create files in folder despite its mode (root may).
bool CanWriteInto(const std::u16string& folder)
{
    const std::u16string probe = folder + u"/probe";
    const bool written = WriteFileText(probe, "");
    plat::DeleteFilePath(probe);
    return written;
}

TEST_F(IndexTest, AnIndexThatCannotBeUsedLeavesANormalLoadThatSaysSo)
{
    // Uses default options and not the fixture's, so the reference does not come from the index
    // file under test.
    const TLoaded expected = Load(photos, TGeoOptions{});
    const std::u16string readOnly = dir.File(u"read-only");
    plat::CreateDirectoryPath(readOnly);
    ::chmod(Utf16ToUtf8(readOnly).c_str(), 0555);
    // An ordinary file standing where the path needs a folder. Unlike the read-only folder, this
    // also stops a user who may write anywhere.
    const std::u16string aFile = dir.File(u"a-file");
    WriteFileText(aFile, "");

    struct TCase {
        const char* Name;
        std::u16string File;
        bool Locked = false;
    };
    const TCase cases[] = {
        {"locked by another process", index, true},
        {"in a read-only folder", readOnly + u"/index.sqlite"},
        {"in a folder that cannot be made", aFile + u"/index.sqlite"},
    };
    for (const TCase& c : cases) {
        if (c.File.starts_with(readOnly) && CanWriteInto(readOnly)) {
            std::printf("skipped \"%s\": this user writes into read-only folders\n", c.Name);
            continue;
        }
        // Lives for one pass of the loop, so the lock is gone before the next case and before the
        // final loads.
        std::unique_ptr<TLockingProcess> lock;
        if (c.Locked) lock = std::make_unique<TLockingProcess>(c.File);
        TGeoOptions o = options;
        o.MetadataIndexFile = c.File;
        const TLoaded loaded = Load(photos, o);
        EXPECT_EQ(loaded.Positions, expected.Positions) << c.Name;
        // All four files are opened, so nothing was served from an index, and the load still gives
        // the right positions.
        EXPECT_EQ(loaded.Opens, 4u) << c.Name;
        EXPECT_TRUE(loaded.IndexUnavailable) << c.Name;
    }
    ::chmod(Utf16ToUtf8(readOnly).c_str(), 0755);
    // The lock gone, the index serves again.
    Load(photos, options);
    EXPECT_EQ(Load(photos, options).Opens, 0u);
}
#endif

// ---- the index file itself ---------------------------------------------------------

std::int64_t gNow = 0;
// A plain function, so that its address can be handed to TMetadataIndex as its clock. Tests move
// the time by setting gNow and need no waiting.
std::int64_t TestClock() { return gNow; }

// Size and time are the same for every key, so the path alone tells the rows apart.
TIndexKey KeyOf(const std::u16string& path)
{
    return {path, {true, 1000, 5}, {}, IndexEmbeddedXmp | IndexSidecarXmp};
}

TMetadataFacts FactsAt(double latitude)
{
    TMetadataFacts f;
    f.Candidates[msExif] = {true, latitude, 11.5, 520.5, {}};
    return f;
}

TEST(MetadataIndexFile, KeepsEveryFieldOfTheFacts)
{
    TTempDir dir;
    TMetadataFacts f;
    // The values are picked to expose a lossy column: negative numbers, a time in milliseconds,
    // flags that differ between the candidates, and a thumbnail offset too large for 32 bits.
    f.Candidates[msExif] = {true, -33.9, 151.2, -12.25, {1700000000123, -300, true, true}};
    f.Candidates[msEmbeddedXmp] = {false, 0, 0, 0, {1600000000000, 0, false, true}};
    f.Candidates[msSidecarXmp] = {true, 0.0, -0.0, 0, {}};
    f.ExifSlotSource = msTelemetry;
    f.HasTelemetryPath = true;
    f.HasOrientation = true;
    f.Orientation = 6;
    f.ThumbnailOffset = 0x123456789;
    f.ThumbnailLength = 4000;
    f.ThumbnailWidth = 160;
    f.ThumbnailHeight = 120;
    {
        // The inner scope destroys this index before the file is opened again, so the facts found
        // below come from the file and not from memory.
        TMetadataIndex index(dir.File(u"i.sqlite"), 1 << 24);
        index.Store(KeyOf(u"/p/x.mp4"), f);
    }
    TMetadataIndex index(dir.File(u"i.sqlite"), 1 << 24);
    const auto found = index.Find(KeyOf(u"/p/x.mp4"));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, f);
    // Zero and minus zero compare equal, so the check above would pass even if the sign had been
    // lost.
    EXPECT_TRUE(std::signbit(found->Candidates[msSidecarXmp].Longitude));
}

TEST(MetadataIndexFile, TheSizeLimitDropsTheRowsSeenLeastRecently)
{
    TTempDir dir;
    const std::u16string file = dir.File(u"i.sqlite");
    const auto name = [](char group, int i) { return u"/photos/" + std::u16string(1, group) + U16(std::to_string(i)) + u".jpg"; };
    constexpr int Rows = 1000;
    gNow = 1000;
    {
        // The limit is far above what 1000 rows need, so nothing is dropped while the size of
        // group a is measured.
        TMetadataIndex index(file, 1 << 30, &TestClock);
        for (int i = 0; i < Rows; ++i) index.Store(KeyOf(name('a', i)), FactsAt(i * 0.01));
    }
    const auto sizeOfA = static_cast<std::int64_t>(ReadFileBytesW(file).size());
    // Room for about 1500 rows. Group a fits alone, but a and b together need about twice the size
    // of a, so roughly 500 rows have to go.
    const std::int64_t limit = sizeOfA * 3 / 2;
    {
        TMetadataIndex index(file, limit, &TestClock);
        gNow = 100000;  // the first half of a is seen again
        for (int i = 0; i < Rows / 2; ++i) ASSERT_TRUE(index.Find(KeyOf(name('a', i)))) << i;
        // Called while the clock still shows 100000, before the rows of b are stored at 200000.
        // The rows now have three ages: 1000, 100000 and 200000.
        index.Flush();
        gNow = 200000;
        for (int i = 0; i < Rows; ++i) index.Store(KeyOf(name('b', i)), FactsAt(i * 0.01));
        EXPECT_TRUE(index.Flush());
    }
    TMetadataIndex index(file, limit, &TestClock);
    int seenAgain = 0, notSeen = 0, newest = 0;
    for (int i = 0; i < Rows; ++i) {
        (i < Rows / 2 ? seenAgain : notSeen) += index.Find(KeyOf(name('a', i))) ? 1 : 0;
        newest += index.Find(KeyOf(name('b', i))) ? 1 : 0;
    }
    EXPECT_EQ(notSeen, 0);
    // The exact number is left open, because how many rows fit depends on how the file is laid
    // out. It is enough that some survive while the half not seen again is gone entirely.
    EXPECT_GT(seenAgain, 0);
    EXPECT_EQ(newest, Rows);
    // Measures the file itself, so deleting rows is not enough: the space they took has to be
    // reused or given back.
    EXPECT_LE(static_cast<std::int64_t>(ReadFileBytesW(file).size()), limit);
}

}  // namespace

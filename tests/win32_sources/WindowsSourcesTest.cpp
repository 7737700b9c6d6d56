// Windows path rules and the live window check of the manifest origin.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "photos/uPhotoSources.h"
#include "TestSupport.h"
#include "uStrings.h"
#include "uTCProtocol.h"
#include "uTextFiles.h"

namespace {

// The cast works because both character types are 16 bits wide on Windows. The result points into
// s and must not outlive it.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

std::u16string CurrentDirectory()
{
    // On success the returned length leaves out the closing zero, so it is the exact length of the
    // string built from the buffer.
    wchar_t buf[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
    return std::u16string(reinterpret_cast<const char16_t*>(buf), n);
}

// Sets the current directory for the lifetime of the object.
class TCurrentDirectory {
public:
    // old_ is read in the initialiser list, before the body changes the directory. Reading it
    // later would make the destructor restore the new directory instead of the former one.
    explicit TCurrentDirectory(const std::u16string& path) : old_(CurrentDirectory()) { SetCurrentDirectoryW(W(path)); }
    ~TCurrentDirectory() { SetCurrentDirectoryW(W(old_)); }

private:
    std::u16string old_;
};

// A hidden top-level window of the given class, owned by this process.
class TClassWindow {
public:
    // If the class is already registered in this process, RegisterClassW fails and the window is
    // created from the existing class. WS_OVERLAPPEDWINDOW does not contain WS_VISIBLE, so the
    // window stays hidden.
    explicit TClassWindow(const wchar_t* className)
    {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        hwnd_ = CreateWindowW(className, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
    }
    ~TClassWindow() { Destroy(); }
    // Clearing the handle lets a test close the window early: the destructor then finds null and
    // does not destroy it a second time.
    void Destroy()
    {
        if (hwnd_) DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
    plat::TWindowHandle Handle() const { return reinterpret_cast<plat::TWindowHandle>(hwnd_); }

private:
    HWND hwnd_ = nullptr;
};

std::u16string Num(std::uint64_t v) { return U16(std::to_string(v)); }

struct TOrigin {
    bool ok;
    plat::TWindowHandle window;
    std::uint32_t pid;
    std::int32_t side;
};

// The result starts out zeroed, so a rejected manifest can be checked for zero fields even where
// the call writes nothing to them.
TOrigin ReadOrigin(const std::u16string& manifest)
{
    TOrigin o {};
    o.ok = ManifestTCOrigin(manifest, o.window, o.pid, o.side);
    return o;
}

// The coordinates give the photo a position, which the tests use to see that the file was really
// read and not just listed.
TBytes GpsJpeg() { return TJpegBuilder().Exif(TTiffBuilder().Gps(47.5, 8.25).Build()).Scan(16).Build(); }

}  // namespace

// Each origin line holds window handle, process id and side, separated by semicolons. It counts
// when the window exists, has the expected class and belongs to the named process; otherwise all
// outputs are zero.
TEST(WindowsSources, OriginNeedsALiveTotalCommanderWindowOfTheNamedProcess)
{
    TTempDir dir;
    TClassWindow tc(L"TTOTAL_CMD");
    TClassWindow other(L"PinshotOtherClass");
    // Without a real window the valid cases would compare against zero and prove nothing.
    ASSERT_NE(tc.Handle(), 0u);
    const std::u16string pid = Num(GetCurrentProcessId());
    const std::u16string h = Num(tc.Handle());
    const std::u16string manifest = dir.File(u"m.pinshotlist");

    // A case changes one thing about an otherwise valid line. "Other process", for instance, adds
    // 4 to our own process id, so the window is alive but belongs to someone else. When two origin
    // lines are present, the first decides: a bad first line is not rescued by a good second one.
    const struct {
        const char* name;
        TLines lines;
        bool ok;
        std::int32_t side;
    } cases[] = {
        {"valid", {ManifestFileHeader, u"PINSHOTLIST/TC=" + h + u";" + pid + u";2", u"C:\\x.jpg"}, true, 2},
        {"first origin line counts",
         {u"PINSHOTLIST/TC=" + h + u";" + pid + u";1", u"PINSHOTLIST/TC=1;1;2"}, true, 1},
        {"later valid line ignored", {u"PINSHOTLIST/TC=1;1;2", u"PINSHOTLIST/TC=" + h + u";" + pid + u";1"}, false, 0},
        {"other process", {u"PINSHOTLIST/TC=" + h + u";" + Num(GetCurrentProcessId() + 4) + u";1"}, false, 0},
        {"other class", {u"PINSHOTLIST/TC=" + Num(other.Handle()) + u";" + pid + u";1"}, false, 0},
        {"blank before prefix", {u" PINSHOTLIST/TC=" + h + u";" + pid + u";1"}, false, 0},
        {"four fields", {u"PINSHOTLIST/TC=" + h + u";" + pid + u";1;1"}, false, 0},
        {"side 3", {u"PINSHOTLIST/TC=" + h + u";" + pid + u";3"}, false, 0},
        {"lower-case prefix", {u"pinshotlist/tc=" + h + u";" + pid + u";1"}, false, 0},
    };
    // The same manifest is overwritten for each case. The expected window and process id follow
    // from ok, so the table needs to state just the side, which is 0 for a rejected line.
    for (const auto& c : cases) {
        SaveTextLinesUTF8(manifest, c.lines);
        const TOrigin o = ReadOrigin(manifest);
        EXPECT_EQ(o.ok, c.ok) << c.name;
        EXPECT_EQ(o.window, c.ok ? tc.Handle() : 0) << c.name;
        EXPECT_EQ(o.pid, c.ok ? GetCurrentProcessId() : 0) << c.name;
        EXPECT_EQ(o.side, c.side) << c.name;
    }

    // Not a manifest by extension.
    SaveTextLinesUTF8(dir.File(u"m.txt"), cases[0].lines);
    // The lines are those of the valid case, so the extension alone causes the refusal.
    EXPECT_FALSE(ReadOrigin(dir.File(u"m.txt")).ok);

    // The window has closed since the manifest was written.
    SaveTextLinesUTF8(manifest, cases[0].lines);
    // Reading once while the window is open shows that the manifest itself is good. The failure
    // after Destroy can then come from nothing but the closed window.
    EXPECT_TRUE(ReadOrigin(manifest).ok);
    tc.Destroy();
    const TOrigin closed = ReadOrigin(manifest);
    EXPECT_FALSE(closed.ok);
    EXPECT_EQ(closed.window, 0u);
    EXPECT_EQ(closed.pid, 0u);
    EXPECT_EQ(closed.side, 0);
}

TEST(WindowsSources, ClassNameIsComparedIgnoringAsciiCase)
{
    TClassWindow tc(L"tTotal_Cmd");
    EXPECT_TRUE(plat::WindowBelongsToProcessWithClass(tc.Handle(), GetCurrentProcessId(), TCWindowClass));
    // One letter short: a comparison that accepted a prefix of the class name would wrongly pass
    // here.
    EXPECT_FALSE(plat::WindowBelongsToProcessWithClass(tc.Handle(), GetCurrentProcessId(), u"TTOTAL_CM"));
    // A zero handle belongs to no process and is answered with false.
    EXPECT_FALSE(plat::WindowBelongsToProcessWithClass(0, GetCurrentProcessId(), TCWindowClass));
}

TEST(WindowsSources, PathsAreExpandedAndComparedIgnoringCase)
{
    TTempDir dir;
    const std::u16string x = dir.File(u"X");
    CreateDirectoryW(W(x), nullptr);
    CreateDirectoryW(W(x + u"\\sub"), nullptr);
    WriteFileBytes(x + u"\\a.jpg", GpsJpeg());
    // The expected path goes through the same expansion as the loader's paths, so a short or
    // otherwise unusual form of the temporary folder does not upset the comparison.
    const std::u16string expected = plat::ExpandFullPath(x + u"\\a.jpg");

    // The replacement also covers the folder part, so this spelling has no backslash left. It
    // differs from the real path in its separators, its detour through sub and its capitals.
    std::u16string forward = x + u"/sub/../A.JPG";
    std::replace(forward.begin(), forward.end(), u'\\', u'/');
    // Four spellings of a single file: with a "." segment, with forward slashes, with a detour
    // through a folder in other case, and with blanks around it. They must collapse into one
    // photo.
    const TLines lines = {ManifestFileHeader, x + u"\\.\\a.jpg", forward, x + u"\\SUB\\..\\a.JPG",
                          u"  " + x + u"\\a.jpg  "};
    SaveTextLinesUTF8(dir.File(u"m.pinshotlist"), lines);
    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(dir.File(u"m.pinshotlist"), photos, TGeoOptions{}));
    ASSERT_EQ(photos.Count(), 1);
    // The lower-case name is kept although later lines write A.JPG and a.JPG.
    EXPECT_EQ(Show(photos.GetPhoto(0).FileName), Show(expected));
    EXPECT_EQ(Show(photos.GetPhoto(0).DisplayName), "a.jpg");
    // A photo named in a manifest arrives selected.
    EXPECT_TRUE(photos.GetPhoto(0).Selected);
    EXPECT_TRUE(photos.GetPhoto(0).HasPosition);

    // Relative and drive-relative names resolve against the current directory.
    TCurrentDirectory cd(x);
    // The third form joins the drive and the bare name, for example "C:a.jpg", which Windows
    // resolves against the current directory of that drive and not against its root. cd is
    // declared after dir and so is destroyed first, which moves the process out of the folder
    // before dir is cleaned up.
    for (const std::u16string& path : {std::u16string(u"a.jpg"), std::u16string(u"sub\\..\\a.jpg"),
                                       x.substr(0, 2) + u"a.jpg"}) {
        TPinshotList one;
        ASSERT_TRUE(LoadPhotoSource(path, one, TGeoOptions{})) << Show(path);
        EXPECT_EQ(Show(one.GetPhoto(0).FileName), Show(expected)) << Show(path);
        EXPECT_EQ(Show(one.GetPhoto(0).DisplayName), "a.jpg") << Show(path);
    }
}

TEST(WindowsSources, FolderWithTrailingSeparatorAndDriveRoot)
{
    TTempDir dir;
    WriteFileBytes(dir.File(u"b.jpeg"), GpsJpeg());
    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(dir.Path(), photos, TGeoOptions{}));  // ends with "\"
    ASSERT_EQ(photos.Count(), 1);
    EXPECT_EQ(Show(photos.GetPhoto(0).FileName), Show(plat::ExpandFullPath(dir.File(u"b.jpeg"))));

    // A drive root already ends with its separator: no doubled "\".
    const std::u16string root = dir.Path().substr(0, 3);  // "C:\"
    // The process id keeps test runs that happen at the same time from using the same file in the
    // shared root.
    const std::u16string name = u"pinshot-root-" + Num(GetCurrentProcessId()) + u".jpg";
    ASSERT_TRUE(WriteFileBytes(root + name, GpsJpeg()));
    TPinshotList rootPhotos;
    AddDirectory(root, rootPhotos);
    // The file is deleted as soon as the listing is done and before the next assertion, so a
    // failure below does not leave it in the root. The list already holds what the checks need.
    DeleteFileW(W(root + name));
    // The root may hold other photos, so the file is looked up by name and its index is not
    // assumed. -1 means not found.
    int found = -1;
    for (int i = 0; i < rootPhotos.Count(); ++i)
        if (rootPhotos.GetPhoto(i).DisplayName == name) found = i;
    ASSERT_GE(found, 0);
    // The comparison uses the plain joined string without expansion, because expansion would hide
    // a doubled separator.
    EXPECT_EQ(Show(rootPhotos.GetPhoto(found).FileName), Show(root + name));
}

TEST(WindowsSources, NamesOutsideTheAnsiCodePageAreFoundAndKept)
{
    TTempDir dir;
    const std::u16string folder = dir.File(u"\u65C5\u884C");  // CJK folder name
    CreateDirectoryW(W(folder), nullptr);
    const std::u16string name = u"\u5BCC\u58EB\u5C71 \u0416.jpg";  // CJK and Cyrillic letters
    // Both the folder and the file carry such letters, so a conversion to the ANSI code page at
    // either level would lose the photo.
    ASSERT_TRUE(WriteFileBytes(folder + u"\\" + name, GpsJpeg()));

    TPinshotList photos;
    ASSERT_TRUE(LoadPhotoSource(folder, photos, TGeoOptions{}));
    ASSERT_EQ(photos.Count(), 1);
    EXPECT_EQ(photos.GetPhoto(0).DisplayName, name);
    EXPECT_TRUE(photos.GetPhoto(0).HasPosition);

    SaveTextLinesUTF8(dir.File(u"m.pinshotlist"), {ManifestFileHeader, folder + u"\\" + name});
    // photos still holds the entry from the folder. After this load there must again be exactly
    // one, now with the selected flag from the manifest.
    ASSERT_TRUE(LoadPhotoSource(dir.File(u"m.pinshotlist"), photos, TGeoOptions{}));
    ASSERT_EQ(photos.Count(), 1);
    EXPECT_EQ(photos.GetPhoto(0).FileName, plat::ExpandFullPath(folder + u"\\" + name));
    EXPECT_TRUE(photos.GetPhoto(0).Selected);
}

TEST(WindowsSources, DriveKindsOfTheSystem)
{
    TTempDir dir;
    // The check takes the root key of the path, not the full path of the folder.
    EXPECT_TRUE(plat::IsLocalDrive(PathRoot(dir.Path()).Key)) << Show(dir.Path());
    // A letter without a drive is not local.
    for (wchar_t letter = L'Y'; letter > L'D'; --letter) {
        const std::u16string root{static_cast<char16_t>(letter), u':', u'\\'};
        // Letters are tried from Y down to E, and those with a drive of some kind are skipped. The
        // first free one is tested and ends the loop; if all are taken, nothing is checked.
        if (GetDriveTypeW(W(root)) != DRIVE_NO_ROOT_DIR) continue;
        EXPECT_FALSE(plat::IsLocalDrive(root)) << Show(root);
        break;
    }
}

/*
 * Checks which file names count as media and that the plug-in's detect string agrees with the
 * media table. The expected list is rebuilt from MediaExtensions(), the track formats and the
 * manifest, then compared in order with what OfferedExtensions cuts out of DetectString, so
 * changing only the table or only the string makes the test fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "../../plugin/uDetectString.h"
#include "model/uMediaKinds.h"
#include "tracks/uTrackFile.h"
#include "TestSupport.h"

namespace {

// The extensions the detect string offers, in its order: each text between
// EXT=" and the next quote.
std::vector<std::string> OfferedExtensions(std::string_view detect)
{
    std::vector<std::string> offered;
    constexpr std::string_view Open = "EXT=\"";
    // The position moves past the opening quote before the text is cut, and the next search
    // resumes from there: EXT="JPG" yields JPG.
    for (auto at = detect.find(Open); at != std::string_view::npos; at = detect.find(Open, at)) {
        at += Open.size();
        const auto end = detect.find('"', at);
        if (end == std::string_view::npos) break;
        offered.emplace_back(detect.substr(at, end - at));
    }
    return offered;
}

std::string UpperAscii(std::u16string_view text)
{
    std::string upper;
    for (const char16_t c : text) upper += static_cast<char>(c >= u'a' && c <= u'z' ? c - u'a' + 'A' : c);
    return upper;
}

}  // namespace

TEST(MediaKinds, IsMediaFileTakesTheLastExtensionOfTheLastComponent)
{
    // Both kinds of slash end a directory name, so the dot in dir.jpg\a does not count, and a
    // trailing space makes a different extension.
    const struct {
        const char16_t* path;
        bool media;
    } cases[] = {
        {u"a.jpg", true},         {u"a.JPG", true},        {u"a.Jpeg", true},      {u"a.jxl", true},
        {u"a.HEIC", true},        {u"a.mp4", true},        {u"a.png", true},       {u"a.heic.txt", false},
        {u"a.txt.jpg", true},     {u"jpg", false},         {u".jpg", true},        {u"dir.jpg\\a", false},
        {u"dir.jpg/a", false},    {u"C:\\x\\b.jpeg", true}, {u"a.jpg ", false},    {u"a.mp", false},
        {u"", false},             {u"a.MOV", true},        {u"a.m4v", true},       {u"a.3gp", true},
        {u"a.heif", true},        {u"a.HIF", true},        {u"a.avif", true},      {u"a.3g2", false},
        {u"a.TIF", true},         {u"a.tiff", true},       {u"a.dng", true},       {u"a.GPR", true},       {u"a.NEF", true},
        {u"a.3fr", true},         {u"a.rw2", true},        {u"a.RAF", true},       {u"a.crw", false},
        {u"a.WebP", true},        {u"a.webm", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsMediaFile(c.path), c.media) << Show(c.path);
}

// The file manager offers the plug-in what it reads: every extension of the
// media table once, in the table's order, the track files' and the
// manifest's, nothing else.
TEST(MediaKinds, DetectStringOffersTheTableTracksAndTheManifest)
{
    std::vector<std::string> expected;
    for (const TMediaExtension& media : MediaExtensions()) {
        // An ASSERT, because substr(1) below relies on a leading dot and would throw on an empty
        // extension.
        ASSERT_EQ(media.Extension.substr(0, 1), u".") << UpperAscii(media.Extension);
        EXPECT_NE(media.Kind, TMediaKind::None) << UpperAscii(media.Extension);
        expected.push_back(UpperAscii(media.Extension.substr(1)));
    }
    for (const char16_t* track : {u".gpx", u".kml", u".geojson"}) {
        EXPECT_NE(TrackFormatOf(track), TTrackFormat::None) << UpperAscii(track);
        // If a track extension were in the media table too, the expected list would name it twice.
        EXPECT_EQ(MediaKindOfExtension(track), TMediaKind::None) << UpperAscii(track);
        expected.push_back(UpperAscii(std::u16string_view(track).substr(1)));
    }
    expected.push_back("PINSHOTLIST");  // the manifest: opened by the plug-in, not a media file
    EXPECT_EQ(OfferedExtensions(DetectString), expected);

    // adjacent_find sees only equal neighbours, hence the sorted copy; expected itself keeps the
    // order compared above.
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an extension listed twice";
}

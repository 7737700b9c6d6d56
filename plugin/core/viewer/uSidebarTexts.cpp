/*
 * Composes the sidebar and status bar texts from the viewer state, changing nothing in it. The
 * status bar shows only the progress text while a load runs; otherwise StatusHints gathers the key
 * hints once and StatusLine joins them with the notes. The width-limited variant calls StatusLine
 * repeatedly with fewer hints until the measured text fits. Numbers pass through GroupedNumber
 * with a separator picked by language, and the note functions return empty text when there is
 * nothing to report.
 */
#include "viewer/uSidebarTexts.h"

#include <string>
#include <vector>

#include "map/uMapLabels.h"
#include "tracks/uTrackFile.h"
#include "viewer/uHelpLines.h"
#include "viewer/uPhotoTimes.h"

bool SidebarListsPhoto(const TViewerState& s, const TPinshot& photo)
{
    return photo.HasPosition || s.Options.ShowUntaggedPhotos;
}

namespace {

std::u16string SidebarItemName(const TPinshot& photo, bool german)
{
    // A position wins over IsZeroIsland, so the zero-island label appears only on a photo without
    // a position.
    if (photo.HasPosition) return photo.DisplayName + u" [" + MetadataSourceName(photo.MetadataSource, german) + u"]";
    if (photo.IsZeroIsland) return u"[Zero Isle] " + photo.DisplayName;
    return u"[No Position] " + photo.DisplayName;
}

}  // namespace

std::u16string SidebarItemText(const TPinshot& photo, bool german)
{
    const std::u16string time = CaptureTimeText(photo.CaptureTime, false);
    return time.empty() ? SidebarItemName(photo, german) : SidebarItemName(photo, german) + u"  " + time;
}

namespace {

// "Key: Text", with the value when the entry shows one.
std::u16string StatusEntry(const TViewerState& s, const TKeyBinding& row)
{
    // The one language flag picks both the key name and its text, so an entry never mixes
    // languages.
    const bool de = s.GermanUI;
    std::u16string entry = std::u16string(row.StatusKey.In(de)) + u": " + row.StatusText.In(de);
    if (row.ValueInStatus) entry += BracketedValue(s, row.Value);
    return entry;
}

// Decimal digits in groups of three: "10,000" (German "10.000").
std::u16string GroupedNumber(int value, char16_t separator)
{
    const std::string digits = std::to_string(value);
    std::u16string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three. For "-1234" that
        // is at i = 2, with three left, giving "-1,234"; for "-123" it would be at i = 1, where
        // the test for the minus sign prevents "-,123".
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') text += separator;
        text += static_cast<char16_t>(digits[i]);
    }
    return text;
}

}  // namespace

std::u16string TrackProblemText(TTrackStatus status, bool german)
{
    switch (status) {
    // Ok leaves the switch and reaches the empty return at the end.
    case TTrackStatus::Ok: break;
    case TTrackStatus::Unreadable: return german ? u"Trackdatei nicht lesbar" : u"track file unreadable";
    case TTrackStatus::TooLarge: return german ? u"Trackdatei zu groß" : u"track file too large";
    case TTrackStatus::Broken: return german ? u"Trackdatei beschädigt" : u"track file broken";
    }
    return {};
}

namespace {

// ", 01/05/2024 08:00 – 16:00", or empty without times.
std::u16string TrackTimesText(const TTrack& track, TDateTimeFormatter format)
{
    // A missing formatter is treated like a track without times, so the one check below covers
    // both and format is never called when null.
    const std::optional<TTimeSpan> span = format ? TrackTimeSpan(track) : std::nullopt;
    if (!span) return {};
    // The end's date is dropped by comparing the formatted texts, not the instants, so the day
    // boundary is the one the user reads: 08:00 to 16:00 on one date shows that date once.
    const TDateTimeText first = format(span->First), last = format(span->Last);
    return u", " + first.Date + u" " + first.Time + u" – " + (last.Date == first.Date ? u"" : last.Date + u" ") + last.Time;
}

}  // namespace

std::u16string TrackSidebarText(const TTrack& track, bool german, TDateTimeFormatter format)
{
    // Points, length and times are worked out only for a track whose status is Ok; any other
    // status replaces all of them.
    if (track.Status != TTrackStatus::Ok) return track.DisplayName + u" — " + TrackProblemText(track.Status, german);
    const int points = static_cast<int>(TrackPointCount(track));
    return track.DisplayName + u" — " + GroupedNumber(points, german ? u'.' : u',') +
           (german ? u" Punkte, " : u" points, ") + FormatFixed(TrackLengthKm(track), 1, german ? u',' : u'.') + u" km" +
           TrackTimesText(track, format);
}

namespace {

// "[ride.gpx: track file broken]   " for the first track file that shows nothing.
std::u16string TrackProblemNote(const TViewerState& s)
{
    if (!s.Photos) return {};
    // Stops at the first track that is not Ok, so several broken files still give one note.
    for (const TTrack& track : s.Photos->Tracks)
        if (track.Status != TTrackStatus::Ok)
            return u"[" + track.DisplayName + u": " + TrackProblemText(track.Status, s.GermanUI) + u"]   ";
    return {};
}

}  // namespace

std::u16string RefusedEntriesNote(int count, bool german)
{
    if (count <= 0) return {};
    const std::u16string number = GroupedNumber(count, german ? u'.' : u',');
    if (german)
        return u"[" + number + (count == 1 ? u" Listeneintrag" : u" Listeneinträge") + u" abgelehnt (nicht lokal)]   ";
    return u"[" + number + (count == 1 ? u" list entry" : u" list entries") + u" refused (not local)]   ";
}

std::u16string RangeCountText(const TViewerState& s)
{
    if (!s.Timeline.Range.Active() || !s.Photos) return {};
    const char16_t separator = s.GermanUI ? u'.' : u',';
    const std::u16string inRange = GroupedNumber(s.Timeline.Times.CountIn(s.Timeline.Range), separator);
    const std::u16string all = GroupedNumber(s.Photos->Count(), separator);
    if (s.GermanUI) return inRange + u" von " + all + u" Fotos im Zeitraum";
    return inRange + u" of " + all + u" photos in range";
}

std::u16string LoadProgressText(int read, int found, bool german)
{
    const char16_t separator = german ? u'.' : u',';
    return (german ? u"Lese Positionen… " : u"Reading positions… ") + GroupedNumber(read, separator) +
           (german ? u" von " : u" of ") + GroupedNumber(found, separator);
}

namespace {

// The key hints in status bar order; the keys of manual transfer close the list.
std::vector<std::u16string> StatusHints(const TViewerState& s)
{
    std::vector<std::u16string> hints;
    auto Add = [&](bool manualSyncOnly) {
        // Walks the whole table on each call and takes one group, so table order holds within a
        // group. Rows without an English status key never become hints.
        for (const TKeyBinding& row : KeyTable)
            if (row.StatusKey.En && row.ManualSyncOnly == manualSyncOnly) hints.push_back(StatusEntry(s, row));
    };
    Add(false);
    // Needs its own pass after the first, as these rows may stand anywhere in KeyTable.
    if (s.Options.SelectionSync == SyncManual) Add(true);
    return hints;
}

// The track, refused-entries and index notes, the first hintCount hints and the notes after them.
std::u16string StatusLine(const TViewerState& s, const std::vector<std::u16string>& hints, std::size_t hintCount)
{
    std::u16string text = ActivePhotoNote(s) + TrackProblemNote(s);
    // Some notes end in three spaces of their own, while the range count and the index note do
    // not. Checking the last character keeps the gap at three spaces in both cases, and the first
    // part gets none before it.
    const auto add = [&](std::u16string_view part) {
        if (!text.empty() && !text.ends_with(u' ')) text += u"   ";
        text += part;
    };
    if (s.Photos && s.Photos->RefusedEntries > 0) add(RefusedEntriesNote(s.Photos->RefusedEntries, s.GermanUI));
    if (s.Timeline.Range.Active()) add(RangeCountText(s));
    if (s.Photos && s.Photos->IndexUnavailable) add(s.GermanUI ? u"[Index nicht verfügbar]" : u"[Index unavailable]");
    // Hints are taken from the front, so lowering hintCount drops the last ones first; the notes
    // before and after the loop do not depend on it.
    for (std::size_t i = 0; i < hintCount && i < hints.size(); ++i) add(hints[i]);
    if (s.TCSyncFailed) add(s.GermanUI ? u"[TC-Auswahl nicht übertragen]" : u"[TC selection not transferred]");
    if (s.TileCacheUnavailable) add(s.GermanUI ? u"[Kachel-Cache nicht verfügbar]" : u"[Tile cache unavailable]");
    return text;
}

}  // namespace

std::u16string StatusBarText(const TViewerState& s)
{
    if (s.Loading.Load) return LoadProgressText(s.Loading.Load->PhotosRead(), s.Loading.Load->PhotosFound(), s.GermanUI);
    const std::vector<std::u16string> hints = StatusHints(s);
    return StatusLine(s, hints, hints.size());
}

std::u16string StatusBarText(const TViewerState& s, int width, const TTextMeasure& measure)
{
    // With a load running the progress text is returned whole, whatever the width.
    if (s.Loading.Load || !measure) return StatusBarText(s);
    const std::vector<std::u16string> hints = StatusHints(s);
    // Each round rebuilds the full line, notes included, since the notes use up width too. With 5
    // hints it tries 5, 4, 3, 2 and 1.
    for (std::size_t count = hints.size(); count > 0; --count) {
        std::u16string text = StatusLine(s, hints, count);
        const int measured = measure(text);
        if (measured >= 0 && measured <= width) return text;
        // A negative result means the text could not be measured, so nothing is cut.
        if (measured < 0) return StatusLine(s, hints, hints.size());
    }
    // Notes alone are returned without measuring, even when they are wider than the bar.
    return StatusLine(s, hints, 0);
}

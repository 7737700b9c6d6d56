// Texts of the sidebar items and the status bar.
#pragma once

#include <cstdint>
#include <string>

#include "model/uPinshotTypes.h"
#include "viewer/uViewerState.h"

// Photos without position are listed only with ShowUntaggedPhotos.
bool SidebarListsPhoto(const TViewerState& s, const TPinshot& photo);
// "name [EXIF]", "[Zero Isle] name" or "[No Position] name", then the capture
// date and time when known ("name [EXIF]  01.05.2023 14:03"); german names
// the source in German where it has a German name.
std::u16string SidebarItemText(const TPinshot& photo, bool german = false);
// A UTC instant (ms since 1970) as the user reads it: local date and time.
struct TDateTimeText {
    std::u16string Date;
    std::u16string Time;
};
using TDateTimeFormatter = TDateTimeText (*)(std::int64_t utcMs);

// "ride.gpx — 12,345 points, 12.3 km" (German "12.345 Punkte, 12,3 km"), or
// the file's problem for one that shows nothing. With a formatter and times
// in the track, its start and end follow: ", 01/05/2024 08:00 – 16:00" (the
// end's date only when it differs).
std::u16string TrackSidebarText(const TTrack& track, bool german, TDateTimeFormatter format = nullptr);
// "track file too large" and the like; empty for a readable file.
std::u16string TrackProblemText(TTrackStatus status, bool german);
// The key summary of the status bar's first part, in the UI language,
// after the problem of the first track file that could not be shown, the
// count of refused list entries and "[Index unavailable]".
std::u16string StatusBarText(const TViewerState& s);
// The same within width screen pixels as measure gives them: key hints that
// do not fit are left out from the end, whole, the notes stay. Without a
// measure, the whole text.
std::u16string StatusBarText(const TViewerState& s, int width, const TTextMeasure& measure);
// "[3 list entries refused (not local)]" (German "[3 Listeneinträge abgelehnt
// (nicht lokal)]"); empty for none.
std::u16string RefusedEntriesNote(int count, bool german);
// "1,234 of 5,678 photos in range" (German "1.234 von 5.678 Fotos im
// Zeitraum"): the photos whose capture time lies in the date filter, of all
// photos; empty without an active filter.
std::u16string RangeCountText(const TViewerState& s);
// The status text while a load runs: "Reading positions… 2,345 of 10,000"
// (German: "Lese Positionen… 2.345 von 10.000").
std::u16string LoadProgressText(int read, int found, bool german);
// Right edges of the status bar's two parts for its client width at dpi.
inline int StatusFirstPartRight(int clientWidth, int dpi)
{
    const int helpWidth = ScaleForDpi(StatusHelpWidth, dpi);
    return clientWidth > helpWidth ? clientWidth - helpWidth : 0;
}

// Capture times as the viewer shows them, and the sidebar's order by name or
// by time. A time is shown as its wall-clock time as written, never moved to
// another zone; the tooltip and the status line add its offset when known.
#pragma once

#include <string>
#include <vector>

#include "model/uPinshotTypes.h"
#include "viewer/uViewerState.h"

// The date and time in the user's short format (the FormatDateTime seam);
// empty for an invalid time.
std::u16string CaptureTimeText(const TCaptureTime& time, bool seconds);
// The same with seconds and, when known, the offset: "… UTC+02:00", "… UTC".
std::u16string CaptureTimeWithOffset(const TCaptureTime& time);
// The marker and sidebar tooltip: "name — 01.05.2023 14:03:22 UTC+02:00", or
// the name alone; " [Track]" after the name of a photo placed on a track.
std::u16string PhotoTooltipText(const TPinshot& photo);
// "[name — time]   " for the active photo (s.Selected) when it has a time.
std::u16string ActivePhotoNote(const TViewerState& s);
// The indices of the photos the sidebar lists (SidebarListsPhoto), by name
// (case-insensitive) or, with s.SidebarByTime, by time (the UTC instant when
// the offset is known, else the wall-clock time), those without a time last
// by name; equal keys keep the list order.
std::vector<int> SidebarPhotoOrder(const TViewerState& s);

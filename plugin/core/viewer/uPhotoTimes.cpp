/*
 * Builds the capture-time texts in layers: the plain time, the time with its UTC offset, the
 * tooltip around that and the bracketed note around the tooltip. An invalid time gives empty text
 * at the lowest layer, and each layer above tests for it and drops its own part. The sidebar order
 * is built separately: indices are filtered first, then sorted through the photo list they point
 * into.
 */
#include "viewer/uPhotoTimes.h"

#include <algorithm>
#include <cstdlib>

#include "model/uCalendar.h"
#include "model/uSeams.h"
#include "uStrings.h"
#include "viewer/uSidebarTexts.h"

std::u16string CaptureTimeText(const TCaptureTime& time, bool seconds)
{
    if (!time.Valid) return {};
    return Seams().FormatDateTime(MsToCivil(time.LocalMs), seconds);
}

std::u16string CaptureTimeWithOffset(const TCaptureTime& time)
{
    std::u16string text = CaptureTimeText(time, true);
    if (text.empty() || !time.HasOffset) return text;
    text += u" UTC";
    if (time.OffsetMinutes == 0) return text;
    const int minutes = std::abs(time.OffsetMinutes);
    // Adding 100 and dropping the first character pads to two digits. For -330 minutes, 330 / 60 =
    // 5 gives "105" and then "05", 330 % 60 = 30 gives "30", and the sign chosen below makes
    // "-05:30".
    const std::string digits = std::to_string(100 + minutes / 60).substr(1) + ":" +
                               std::to_string(100 + minutes % 60).substr(1);
    return text + (time.OffsetMinutes < 0 ? u"-" : u"+") + U16(digits);
}

std::u16string PhotoTooltipText(const TPinshot& photo)
{
    std::u16string text = photo.DisplayName;
    if (photo.HasPosition && photo.MetadataSource == msTrack) text += u" [" + MetadataSourceName(msTrack) + u"]";
    const std::u16string time = CaptureTimeWithOffset(photo.CaptureTime);
    return time.empty() ? text : text + u" — " + time;
}

std::u16string ActivePhotoNote(const TViewerState& s)
{
    if (!s.Photos || s.Selected < 0 || s.Selected >= s.Photos->Count()) return {};
    const TPinshot& photo = s.Photos->GetPhoto(s.Selected);
    if (!photo.CaptureTime.Valid) return {};
    return u"[" + PhotoTooltipText(photo) + u"]   ";
}

namespace {

// The order key of a time: the instant when the offset is known.
std::int64_t TimeKey(const TCaptureTime& time) { return time.HasOffset ? time.UtcMs() : time.LocalMs; }

bool NameBefore(const TPinshot& a, const TPinshot& b)
{
    return AsciiLowerCase(a.DisplayName) < AsciiLowerCase(b.DisplayName);
}

}  // namespace

std::vector<int> SidebarPhotoOrder(const TViewerState& s)
{
    std::vector<int> order;
    if (!s.Photos) return order;
    for (int i = 0; i < s.Photos->Count(); ++i)
        if (SidebarListsPhoto(s, s.Photos->GetPhoto(i))) order.push_back(i);
    const TPinshotList& photos = *s.Photos;
    std::stable_sort(order.begin(), order.end(), [&](int ia, int ib) {
        const TPinshot& a = photos.GetPhoto(ia);
        const TPinshot& b = photos.GetPhoto(ib);
        // Must come before the key comparison: mixing timed and untimed photos by name would give
        // the sort a contradictory order.
        if (s.SidebarByTime && a.CaptureTime.Valid != b.CaptureTime.Valid) return a.CaptureTime.Valid;
        if (s.SidebarByTime && a.CaptureTime.Valid && TimeKey(a.CaptureTime) != TimeKey(b.CaptureTime))
            return TimeKey(a.CaptureTime) < TimeKey(b.CaptureTime);
        return NameBefore(a, b);
    });
    return order;
}

/*
 * Works out which file-list items a transfer selects. CollectTransferNames filters the photos by
 * view or selection and by folder, and returns sorted names; FileListItemWanted then looks up each
 * item's name by binary search, so it needs that order kept.
 */
#include "link/uSelectionSync.h"

#include "link/uTCPaths.h"
#include "map/uMapView.h"
#include "map/uProjection.h"

bool PhotoAnchorInMapArea(const TMapView& view, const TPinshot& photo)
{
    if (!photo.HasPosition) return false;
    const TRect& mapR = view.Area;
    const double x = view.ToScreenX(LonToX(photo.Longitude, view.Zoom));
    const double y = view.ToScreenY(LatToY(photo.Latitude, view.Zoom));
    // Left and top edges count as inside, right and bottom do not; a NaN coordinate fails the
    // comparisons and gives false.
    return mapR.Left <= x && x < mapR.Right && mapR.Top <= y && y < mapR.Bottom;
}

std::vector<std::u16string> CollectTransferNames(const TPinshotList* photos, const TMapView& view, bool visibleOnly,
                                                 std::u16string_view panelPath)
{
    std::vector<std::u16string> names;
    if (!photos) return names;
    const std::u16string folder = TrimPathDelimiter(panelPath);
    std::u16string dir;
    std::u16string name;
    for (int i = 0; i < photos->Count(); ++i) {
        const TPinshot& photo = photos->GetPhoto(i);
        if (visibleOnly ? !PhotoAnchorInMapArea(view, photo) : !photo.Selected) continue;
        SplitWidePath(photo.FileName, dir, name);
        // SplitWidePath leaves the delimiter on dir, so both sides are trimmed to let "C:\Photos\"
        // match "C:\Photos".
        if (SamePathText(TrimPathDelimiter(dir), folder)) names.push_back(name);
    }
    if (names.size() >= 2) SortNames(names, 0, static_cast<std::int32_t>(names.size()) - 1);
    return names;
}

std::u16string_view FileListItemName(std::u16string_view itemText)
{
    // Without a TAB, find gives npos and the whole text is the name.
    return itemText.substr(0, itemText.find(u'\t'));
}

bool FileListItemWanted(std::u16string_view itemText, const std::vector<std::u16string>& sortedNames)
{
    const std::u16string_view name = FileListItemName(itemText);
    return name != u".." && ContainsName(sortedNames, name);
}

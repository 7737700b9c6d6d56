// Which file-list items a selection transfer selects: the names of the
// photos to transfer and the matching of the file manager's list items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "map/uMapView.h"
#include "model/uPinshotTypes.h"

// Whether the marker anchor of photo (unrounded, no horizontal repetition)
// lies in the view's Area; false for a photo without position.
bool PhotoAnchorInMapArea(const TMapView& view, const TPinshot& photo);
// The file-name parts of the photos to transfer into a panel that shows the
// folder panelPath, sorted with SortNames: the photos whose anchor lies in
// the view's Area (visibleOnly) or the selected ones; photos of other folders
// are left out. None without photos.
std::vector<std::u16string> CollectTransferNames(const TPinshotList* photos, const TMapView& view, bool visibleOnly,
                                                 std::u16string_view panelPath);
// The displayed name of a file-list item: its text up to the first TAB.
std::u16string_view FileListItemName(std::u16string_view itemText);
// Whether the item is to be selected: never the parent item "..", otherwise
// when its name is in sortedNames.
bool FileListItemWanted(std::u16string_view itemText, const std::vector<std::u16string>& sortedNames);

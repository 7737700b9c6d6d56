// Texts of the sidebar items and the status bar.
#pragma once

#include <string>

#include "uPinshotTypes.h"
#include "uViewerState.h"

// Photos without position are listed only with ShowUntaggedPhotos.
bool SidebarListsPhoto(const TViewerState& s, const TPinshot& photo);
// "name [EXIF]", "[Zero Isle] name" or "[No Position] name".
std::u16string SidebarItemText(const TPinshot& photo);
// The key summary of the status bar's first part, in the UI language.
std::u16string StatusBarText(const TViewerState& s);
// The status text while a load runs: "Reading positions… 2,345 of 10,000"
// (German: "Lese Positionen… 2.345 von 10.000").
std::u16string LoadProgressText(int read, int found, bool german);
// Right edges of the status bar's two parts for its client width.
inline int StatusFirstPartRight(int clientWidth) { return clientWidth > StatusHelpWidth ? clientWidth - StatusHelpWidth : 0; }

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
// Right edges of the status bar's two parts for its client width.
inline int StatusFirstPartRight(int clientWidth) { return clientWidth > StatusHelpWidth ? clientWidth - StatusHelpWidth : 0; }

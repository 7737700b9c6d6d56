// Commands the viewer's handlers run: showing the sidebar, opening and
// centring a photo, laying out the child controls and repainting (loading a
// new list: uViewerLoad).
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>

#include "model/uPinshotTypes.h"
#include "viewer/uViewerState.h"

void ToggleSidebar(TViewerState& s);
void OpenSelected(TViewerState& s);
// Centres the map on photo index's preview box; nothing for an index out of
// range or a photo without position.
void CenterPhotoPreview(TViewerState& s, int index);
// Opens the shown style's credit page in the default browser; nothing unless
// it is a web link.
void OpenAttributionPage(const TViewerState& s);

// With a positioned photo selected: its position to the clipboard, or its
// position on the OpenStreetMap website at the current zoom.
void CopySelectedPosition(const TViewerState& s);
void OpenSelectedOnWebMap(const TViewerState& s);
// Puts text on the system clipboard; false when it cannot.
bool CopyToSystemClipboard(HWND owner, std::u16string_view text);

// Invalidates the whole viewer.
void Repaint(const TViewerState& s, bool erase = false);
// No marker under the mouse any more: HoveredPhoto -1, marker tooltip off.
void ForgetHoveredPhoto(TViewerState& s);
// Places sidebar, toggle strip and status bar for a client height.
void LayoutChildren(TViewerState& s, int height);
// The viewer window's client height.
int ClientHeight(const TViewerState& s);
// Replaces the photo list; the thumbnail workers must be stopped.
void ReplacePhotos(TViewerState& s, std::shared_ptr<TPinshotList> photos);

// Commands the viewer's handlers run: showing the sidebar, opening and
// centring a photo, loading the current folder, laying out the child
// controls and repainting.
#pragma once

#include <memory>

#include "uPinshotTypes.h"
#include "uViewerState.h"

void ToggleSidebar(TViewerState& s);
void OpenSelected(TViewerState& s);
// Centres the map on photo index's preview box; nothing for an index out of
// range or a photo without position.
void CenterPhotoPreview(TViewerState& s, int index);
void LoadCurrentPhotoDirectory(TViewerState& s);

// Invalidates the whole viewer.
void Repaint(const TViewerState& s, bool erase = false);
// No marker under the mouse any more: HoveredPhoto -1, marker tooltip off.
void ForgetHoveredPhoto(TViewerState& s);
// Places sidebar, toggle strip and status bar for a client height.
void LayoutChildren(TViewerState& s, int height);
// The viewer window's client height.
int ClientHeight(const TViewerState& s);
// Replaces the photo list; the thumbnail workers must be stopped.
void ReplacePhotos(TViewerState& s, std::unique_ptr<TPinshotList> photos);

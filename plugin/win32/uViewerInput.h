// Keyboard, mouse and command messages of the viewer window.
#pragma once

#include <windows.h>

#include "viewer/uViewerState.h"

LRESULT OnKeyDown(TViewerState& s, WPARAM key, LPARAM keyData);
LRESULT OnChar(TViewerState& s, WPARAM ch, LPARAM keyData);
LRESULT OnCommand(TViewerState& s, WPARAM wParam, LPARAM lParam);
LRESULT OnMouseMove(TViewerState& s, LPARAM lParam);
LRESULT OnLButtonDown(TViewerState& s, WPARAM wParam, LPARAM lParam);
LRESULT OnLButtonUp(TViewerState& s);
LRESULT OnCaptureChanged(TViewerState& s);
LRESULT OnLButtonDblClk(TViewerState& s, WPARAM wParam, LPARAM lParam);
LRESULT OnMouseWheel(TViewerState& s, WPARAM wParam, LPARAM lParam);
// A hand over the provider's credit, else the class cursor.
LRESULT OnSetCursor(TViewerState& s, WPARAM wParam, LPARAM lParam);

// Dots per inch of a window.
#pragma once

#include <windows.h>

// GetDpiForWindow when the system has it, else the horizontal pixels per inch
// of the window's device context; 96 when neither gives a positive value.
int WindowDPI(HWND wnd);

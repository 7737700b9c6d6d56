/*
 * Makes one font from the system's message font at the window's DPI and shares it among the child
 * controls. ApplyViewerDpi drives this: it stores the DPI, gets a description from MessageFontAt,
 * creates the font and hands it out before the old one is deleted. The state owns the font;
 * ViewerFont only lends it.
 */
#include "uViewerFont.h"

#include "uGdiObjects.h"
#include "uShellSeams.h"
#include "uWinHelpers.h"

namespace {

using TSystemParametersInfoForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

TSystemParametersInfoForDpi SystemParametersInfoForDpiFunction()
{
    // GetModuleHandleW adds no reference, so there is nothing to free.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return nullptr;
    return reinterpret_cast<TSystemParametersInfoForDpi>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SystemParametersInfoForDpi")));
}

int ScreenDpi()
{
    const TWindowDC screen(nullptr);
    const int dpi = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
    // 96 is the Windows default and keeps the divisor in MessageFontAt above zero.
    return dpi > 0 ? dpi : 96;
}

void SetControlFont(std::uintptr_t control, HFONT font)
{
    if (control) SendTo(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace

LOGFONTW MessageFontAt(int dpi)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (const TSystemParametersInfoForDpi forDpi = SystemParametersInfoForDpiFunction())
        if (forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi)))
            return metrics.lfMessageFont;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font = metrics.lfMessageFont;
    else
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    // Scales from the system's DPI to the wanted one: a height of -12 at 96 becomes -18 at 144.
    font.lfHeight = MulDiv(font.lfHeight, dpi, ScreenDpi());
    return font;
}

void ApplyViewerDpi(TViewerState& s)
{
    s.Dpi = ShellSeams().ViewerDpi(s.Wnd);
    const LOGFONTW description = MessageFontAt(s.Dpi);
    const HFONT font = CreateFontIndirectW(&description);
    // Returning here leaves the controls and s.UiFont on the old font.
    if (!font) return;
    for (std::uintptr_t control : {s.Sidebar, s.SidebarToggle, s.StatusBar, s.Tooltip, s.SidebarTooltip})
        SetControlFont(control, font);
    plat::DeleteGdiObject(s.UiFont);  // no control holds it any more
    s.UiFont = reinterpret_cast<std::uintptr_t>(font);
}

void SetViewerFont(const TViewerState& s, HWND control)
{
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(ViewerFont(s)), FALSE);
}

HFONT ViewerFont(const TViewerState& s)
{
    return s.UiFont ? reinterpret_cast<HFONT>(s.UiFont) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

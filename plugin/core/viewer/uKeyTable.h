// The viewer's keys and mouse gestures in one table: what each does, whether
// the sidebar passes it on, and how the help overlay and the status bar name
// it. The rows stand in the order of the help overlay.
#pragma once

#include <cstdint>

// Virtual-key codes the table uses besides digits and upper-case letters.
inline constexpr std::int32_t KeyEscape = 0x1B;
inline constexpr std::int32_t KeyLeft = 0x25;
inline constexpr std::int32_t KeyUp = 0x26;
inline constexpr std::int32_t KeyRight = 0x27;
inline constexpr std::int32_t KeyDown = 0x28;
inline constexpr std::int32_t KeyNumpadPlus = 0x6B;
inline constexpr std::int32_t KeyNumpadMinus = 0x6D;
inline constexpr std::int32_t KeyPlus = 0xBB;  // the main keyboard's "+" or "=" key
inline constexpr std::int32_t KeyMinus = 0xBD;

enum class TViewerCommand : std::uint8_t {
    ForwardNumberKey,  // the host's digit keys, passed on also from the sidebar
    ToggleHelp,
    ToggleSidebar,
    ToggleSidebarOrder,
    SetHome,
    RemoveHome,
    LoadDirectory,
    TransferVisibleArea,
    FitPhotos,
    CycleMapStyle,
    CycleDisplayMode,
    CyclePreviews,
    ToggleTiles,
    CopyPosition,
    OpenWebMap,
    ToggleTimeline,
    RangeEarlier,  // the date filter moved back by its own length
    RangeLater,
    Close,  // hides the help overlay first
    PanLeft,
    PanUp,
    PanRight,
    PanDown,
    ZoomIn,  // about the centre of the map
    ZoomOut,
};

// The current value a help row or status entry shows after its text.
enum class TKeyValue : std::uint8_t { None, Sidebar, MapStyle, DisplayMode, Preview, Tiles, SidebarOrder, Timeline };

// An English and a German text; En is null where a row has no such text.
struct TKeyTexts {
    const char16_t* En = nullptr;
    const char16_t* De = nullptr;
    const char16_t* In(bool german) const { return german ? De : En; }
};

struct TKeyBinding {
    TViewerCommand Command;
    std::int32_t Key;      // virtual-key code; 0 for a mouse gesture or the character "?"
    std::int32_t LastKey;  // last code of a range of keys, else Key
    bool Ctrl;             // Ctrl held (and only then)
    bool Shift;            // Shift held (and only then)
    bool ManualSyncOnly;   // only with manual selection transfer
    bool FromSidebar;      // the sidebar passes the key on to the viewer
    TKeyTexts HelpKey;
    TKeyTexts HelpText;
    TKeyTexts StatusKey;
    TKeyTexts StatusText;
    TKeyValue Value;
    bool ValueInStatus;  // the status entry shows the value too (the help row always does)
};

// clang-format off
inline constexpr TKeyBinding KeyTable[] = {
    {TViewerCommand::ForwardNumberKey, '0', '9', false, false, false, true, {}, {}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::ToggleHelp, 0, 0, false, false, false, false,
     {u"?", u"?"}, {u"Show or hide this help", u"Diese Hilfe ein-/ausblenden"}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::ToggleSidebar, 'D', 'D', true, false, false, true,
     {u"Ctrl+D", u"Ctrl+D"}, {u"Toggle sidebar", u"Seitenleiste umschalten"},
     {u"Ctrl+D", u"Ctrl+D"}, {u"Sidebar", u"Seitenleiste"}, TKeyValue::Sidebar, false},
    {TViewerCommand::ToggleSidebarOrder, 'O', 'O', false, false, false, true,
     {u"O", u"O"}, {u"Sort the sidebar by name or capture time", u"Seitenleiste nach Name oder Aufnahmezeit sortieren"},
     {}, {}, TKeyValue::SidebarOrder, false},
    {TViewerCommand::SetHome, 0, 0, false, false, false, false,
     {u"Ctrl+click", u"Strg+Klick"}, {u"Set home position", u"Heimatposition setzen"}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::RemoveHome, 0, 0, false, false, false, false,
     {u"Ctrl+double-click", u"Strg+Doppelklick"},
     {u"Remove home anywhere on the map", u"Heimatposition auf der Karte löschen"}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::LoadDirectory, 'D', 'D', false, false, false, true,
     {u"D", u"D"}, {u"Load media from the current directory", u"Medien aus dem aktuellen Ordner laden"},
     {u"D", u"D"}, {u"Load directory", u"Ordner laden"}, TKeyValue::None, false},
    {TViewerCommand::TransferVisibleArea, 'S', 'S', true, true, true, true,
     {u"Ctrl+Shift+S", u"Ctrl+Shift+S"},
     {u"Transfer visible map area to Total Commander", u"Sichtbaren Kartenausschnitt an Total Commander übertragen"},
     {u"Ctrl+Shift+S", u"Strg+Umschalt+S"}, {u"Send map area to TC", u"Kartenausschnitt nach TC"},
     TKeyValue::None, false},
    {TViewerCommand::FitPhotos, 'F', 'F', false, false, false, true,
     {u"F", u"F"}, {u"Fit all photos and tracks into the map", u"Alle Fotos und Tracks in die Karte einpassen"},
     {u"F", u"F"}, {u"Fit photos", u"Fotos einpassen"}, TKeyValue::None, false},
    {TViewerCommand::CycleMapStyle, 'M', 'M', false, false, false, true,
     {u"M", u"M"}, {u"Cycle map style", u"Kartenstil wechseln"},
     {u"M", u"M"}, {u"Map style", u"Kartenstil"}, TKeyValue::MapStyle, false},
    {TViewerCommand::CycleDisplayMode, 'T', 'T', false, false, false, true,
     {u"T", u"T"}, {u"Cycle display mode", u"Anzeigemodus wechseln"},
     {u"T", u"T"}, {u"Mode", u"Modus"}, TKeyValue::DisplayMode, true},
    {TViewerCommand::CyclePreviews, 'I', 'I', false, false, false, true,
     {u"I", u"I"}, {u"Cycle preview density", u"Vorschaudichte wechseln"},
     {u"I", u"I"}, {u"Previews", u"Vorschauen"}, TKeyValue::Preview, true},
    {TViewerCommand::ToggleTiles, 'H', 'H', false, false, false, true,
     {u"H", u"H"}, {u"Toggle map tiles", u"Kartenkacheln umschalten"},
     {u"H", u"H"}, {u"Map tiles", u"Kartenkacheln"}, TKeyValue::Tiles, false},
    {TViewerCommand::CopyPosition, 'C', 'C', true, false, false, true,
     {u"Ctrl+C", u"Strg+C"}, {u"Copy the selected photo's position", u"Position des gewählten Fotos kopieren"},
     {}, {}, TKeyValue::None, false},
    {TViewerCommand::OpenWebMap, 'W', 'W', false, false, false, true,
     {u"W", u"W"}, {u"Open the selected photo's position on the OpenStreetMap website",
                    u"Position des gewählten Fotos auf der OpenStreetMap-Website öffnen"},
     {}, {}, TKeyValue::None, false},
    {TViewerCommand::ToggleTimeline, 'L', 'L', false, false, false, true,
     {u"L", u"L"}, {u"Toggle timeline (drag a date range on it)", u"Zeitleiste umschalten (Zeitraum darauf ziehen)"},
     {}, {}, TKeyValue::Timeline, false},
    {TViewerCommand::RangeEarlier, KeyLeft, KeyLeft, true, false, false, true,
     {u"Ctrl+Left/Right", u"Strg+Links/Rechts"},
     {u"Move the date range back or on by its length", u"Zeitraum um seine Länge zurück/vor"},
     {}, {}, TKeyValue::None, false},
    {TViewerCommand::RangeLater, KeyRight, KeyRight, true, false, false, true, {}, {}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::Close, KeyEscape, KeyEscape, false, false, false, true,
     {}, {}, {u"Escape", u"Escape"}, {u"Close", u"Schließen"}, TKeyValue::None, false},
    {TViewerCommand::PanLeft, KeyLeft, KeyLeft, false, false, false, false, {}, {}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::PanUp, KeyUp, KeyUp, false, false, false, false, {}, {}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::PanRight, KeyRight, KeyRight, false, false, false, false, {}, {}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::PanDown, KeyDown, KeyDown, false, false, false, false, {}, {}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::ZoomIn, KeyPlus, KeyPlus, false, false, false, true,
     {u"+/-", u"+/-"}, {u"Zoom in or out about the centre", u"Um die Mitte hinein- oder herauszoomen"},
     {}, {}, TKeyValue::None, false},
    {TViewerCommand::ZoomIn, KeyPlus, KeyPlus, false, true, false, true, {}, {}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::ZoomIn, KeyNumpadPlus, KeyNumpadPlus, false, false, false, true, {}, {}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::ZoomOut, KeyMinus, KeyMinus, false, false, false, true, {}, {}, {}, {}, TKeyValue::None, false},
    {TViewerCommand::ZoomOut, KeyNumpadMinus, KeyNumpadMinus, false, false, false, true, {}, {}, {}, {}, TKeyValue::None, false},
};
// clang-format on

// The first row for a key press: its key, exactly the modifiers it names held
// (Ctrl+W is not W), and manual transfer on when it asks for it; nullptr for
// none. A key without a row belongs to the host.
const TKeyBinding* FindKeyBinding(std::int32_t key, bool ctrl, bool shift, bool manualSync);

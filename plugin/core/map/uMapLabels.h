// Texts drawn on the map: the coordinate line, the scale bar label and marker
// names. Numbers use the decimal separator of the user's regional settings,
// which the caller passes in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "map/uMapView.h"
#include "model/uPinshotTypes.h"
#include "settings/uOptions.h"

// The scale bar in the map's bottom-left corner: a line of ScaleBarLength
// pixels from ScaleBarLeft, ScaleBarLineAbove pixels above the map's bottom,
// with its label just below the line. 96-DPI pixels: at any DPI the line is
// ScaleBarLength world pixels long.
inline constexpr int ScaleBarLeft = 20;
inline constexpr int ScaleBarLength = 100;
inline constexpr int ScaleBarLineAbove = 30;

// Value with exactly `decimals` decimals (rounded), no grouping.
std::u16string FormatFixed(double value, int decimals, char16_t decimalSeparator);
// "48.13743, 11.57549"; with a decimal comma the two are parted by "; "
// ("48,13743; 11,57549"), so that the text reads as two numbers.
std::u16string CoordinatePairText(double latitude, double longitude, int decimals, char16_t decimalSeparator);
// The style shown: options.MapTypeOrder[mapStyle], 0..2 (0 for anything odd).
std::int32_t ShownMapStyle(const TGeoOptions& options, std::int32_t mapStyle);
// "Standard   Zoom 13   Center: 48.13743, 11.57549   Active: ...": the view's
// centre and the active photo (selected, else the first with a position).
std::u16string CoordinateLineText(const TMapView& view, std::int32_t shownStyle, const TPinshotList* photos,
                                  std::int32_t selected, char16_t decimalSeparator);
// Ground length in metres of ScaleBarLength world pixels east of the view's
// centre: the scale bar drawn ScaleBarLength pixels scaled to the view's DPI.
double ScaleBarMetres(const TMapView& view);
// "850 m" below 1000 metres, else "1.9 km".
std::u16string ScaleBarLabel(double metres, char16_t decimalSeparator);
// "48.137430, 11.575490": a position for the clipboard, "." decimals, 6 places.
std::u16string PositionClipboardText(double latitude, double longitude);
// The position marked on the OpenStreetMap website at zoom.
std::u16string WebMapUrl(double latitude, double longitude, std::int32_t zoom);
// The name up to its last ".", or the whole name when it has none.
std::u16string_view NameWithoutExtension(std::u16string_view displayName);

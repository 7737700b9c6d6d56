// The view of the map: centre and zoom of a viewer with its map rectangle on
// screen, and the conversions between client points and world pixels.
#pragma once

#include <cstdint>

#include "model/uGeometry.h"
#include "model/uPinshotTypes.h"
#include "settings/uOptions.h"

// Wheel zoom stops at these levels.
inline constexpr std::int32_t MinViewZoom = 3;
inline constexpr std::int32_t MaxViewZoom = 19;

// Sizes are given for 96 DPI and scaled to the window's DPI.
inline constexpr std::int32_t DefaultDpi = 96;
// v * dpi / 96 rounded to nearest, halves away from zero (as MulDiv).
std::int32_t ScaleForDpi(std::int32_t v, std::int32_t dpi);

struct TMapView {
    double CenterX = 0;  // world pixel at Zoom shown at the centre of Area
    double CenterY = 0;
    std::int32_t Zoom = 0;
    TRect Area;  // the map rectangle; its top is 0
    // The window's DPI. A world pixel (256 to a tile) covers Scale() screen
    // pixels, so the map shows the same ground per inch at every DPI.
    std::int32_t Dpi = DefaultDpi;

    double Scale() const { return (Dpi > 0 ? Dpi : DefaultDpi) / static_cast<double>(DefaultDpi); }
    // The screen point where the centre shows: (Left + Right) / 2, Bottom / 2.
    double ScreenCenterX() const { return (static_cast<double>(Area.Left) + Area.Right) * 0.5; }
    double ScreenCenterY() const { return Area.Bottom * 0.5; }
    double ToScreenX(double worldX) const { return (worldX - CenterX) * Scale() + ScreenCenterX(); }
    double ToScreenY(double worldY) const { return (worldY - CenterY) * Scale() + ScreenCenterY(); }
    double ToWorldX(double screenX) const { return (screenX - ScreenCenterX()) / Scale() + CenterX; }
    double ToWorldY(double screenY) const { return (screenY - ScreenCenterY()) / Scale() + CenterY; }
    // World pixel at the left and top edges of Area.
    double WorldLeft() const { return CenterX - (Area.Right - Area.Left) * 0.5 / Scale(); }
    double WorldTop() const { return CenterY - Area.Bottom * 0.5 / Scale(); }
};

// A size given in 96-DPI pixels, in the view's screen pixels.
inline std::int32_t Scaled(const TMapView& v, std::int32_t px) { return ScaleForDpi(px, v.Dpi); }

// One wheel step at client point p: one level in (delta > 0) or out
// (delta < 0) within MinViewZoom..MaxViewZoom, and the world point under p
// becomes the new centre. False when the zoom stays (nothing changes then).
bool ZoomAtPoint(TMapView& v, double pointX, double pointY, std::int32_t delta);

// The world pixel at the view's zoom at the centre of photo index's preview
// box as the marker layout places it (its thumbnail, or the empty thumbnail
// area); false for an index out of range or a photo without position.
bool PreviewCentre(const TPinshotList& photos, const TGeoOptions& options, const TMapView& view, std::int32_t index,
                   double& centerX, double& centerY);

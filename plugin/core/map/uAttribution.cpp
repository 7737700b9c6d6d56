#include "map/uAttribution.h"

#include "map/uMapLabels.h"
#include "map/uMarkerLayout.h"
#include "uStrings.h"

namespace {

// In 96-DPI pixels. Room between the text and the map's edges; the text's
// halo takes 2 of it.
constexpr int EdgeGap = 6;
// Space kept free at the top for the coordinate line.
constexpr int CoordinateLineSpace = 28;
// The scale bar's right end and top, its 5-pixel halo included.
constexpr int ScaleBarRight = ScaleBarLeft + ScaleBarLength + 3;
constexpr int ScaleBarTop = ScaleBarLineAbove + 3;

bool StartsWithAscii(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

}  // namespace

const std::u16string& AttributionText(const TGeoOptions& options, std::int32_t shownStyle)
{
    return options.Attribution[shownStyle];
}

const std::u16string& AttributionUrl(const TGeoOptions& options, std::int32_t shownStyle)
{
    return options.AttributionUrl[shownStyle];
}

TRect AttributionRect(const TRect& mapR, int textWidth, int textHeight, int dpi)
{
    if (textWidth <= 0 || textHeight <= 0) return {};
    const int gap = ScaleForDpi(EdgeGap, dpi);
    const int right = mapR.Right - gap;
    const int left = right - textWidth;
    if (left < mapR.Left + gap) return {};
    const bool besideScaleBar = left >= mapR.Left + ScaleForDpi(ScaleBarRight, dpi) + gap;
    const int bottom = besideScaleBar ? mapR.Bottom - gap : mapR.Bottom - ScaleForDpi(ScaleBarTop, dpi) - gap;
    const int top = bottom - textHeight;
    if (top < mapR.Top + ScaleForDpi(CoordinateLineSpace, dpi)) return {};
    return {left, top, right, bottom};
}

bool AttributionHit(const TRect& attribution, TPoint p) { return PointInRect(attribution, p); }

bool IsWebUrl(std::u16string_view url) { return StartsWithAscii(url, u"http://") || StartsWithAscii(url, u"https://"); }

// The map provider's credit in the map's bottom-right corner: which text and
// link the shown style has, where the text lies and whether a point hits it.
#pragma once

#include <string>
#include <string_view>

#include "model/uGeometry.h"
#include "settings/uOptions.h"

// The credit text of the style shown (ShownMapStyle); empty when the settings hide it.
const std::u16string& AttributionText(const TGeoOptions& options, std::int32_t shownStyle);
// The page a click on the credit opens.
const std::u16string& AttributionUrl(const TGeoOptions& options, std::int32_t shownStyle);
// The rectangle of a text of textWidth x textHeight in mapR's bottom-right
// corner, kept clear of the scale bar (raised above it when the map is too
// narrow) and of the coordinate line, its gaps scaled to dpi; empty when it
// is empty or cannot fit.
TRect AttributionRect(const TRect& mapR, int textWidth, int textHeight, int dpi);
// Whether p lies on the credit whose rectangle AttributionRect gave.
bool AttributionHit(const TRect& attribution, TPoint p);
// Only web links are handed to the shell: "http://" or "https://" first.
bool IsWebUrl(std::u16string_view url);

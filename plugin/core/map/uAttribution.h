// The map provider's credit in the map's bottom-right corner: which text and
// link the shown style has, where the text lies and whether a point hits it.
#pragma once

#include <string>
#include <string_view>

#include "viewer/uViewerState.h"

// The credit text of the style shown; empty when the settings hide it.
const std::u16string& AttributionText(const TViewerState& s);
// The page a click on the credit opens.
const std::u16string& AttributionUrl(const TViewerState& s);
// The rectangle of a text of textWidth x textHeight in mapR's bottom-right
// corner, kept clear of the scale bar (raised above it when the map is too
// narrow) and of the coordinate line; empty when it is empty or cannot fit.
TRect AttributionRect(const TRect& mapR, int textWidth, int textHeight);
// Whether p lies on the credit whose rectangle AttributionRect gave.
bool AttributionHit(const TRect& attribution, TPoint p);
// Only web links are handed to the shell: "http://" or "https://" first.
bool IsWebUrl(std::u16string_view url);

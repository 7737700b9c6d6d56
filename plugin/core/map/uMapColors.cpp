/*
 * Picks the palette for a map paint: fixed greys when dark, mostly system colours when light.
 */
#include "map/uMapColors.h"

TMapColors MapColorsFor(bool dark, const TSystemColors& system)
{
    if (dark) {
        // Values are matched to TMapColors by position, so both lists must follow its field order.
        return {RGBColor(28, 28, 28),   RGBColor(40, 40, 40),    RGBColor(58, 58, 58),
                RGBColor(50, 50, 50),   RGBColor(130, 130, 130), RGBColor(220, 220, 220),
                RGBColor(0, 0, 0),      RGBColor(70, 70, 70),    RGBColor(150, 150, 150)};
    }
    return {system.Window,     system.BtnFace,    RGBColor(160, 160, 160),
            system.Window,     system.WindowText, system.WindowText,
            RGBColor(255, 255, 255), system.Window, system.WindowText};
}

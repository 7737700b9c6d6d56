// A uniform grid of square cells over a screen rectangle, for the layout's
// spatial lookups: cells grow (from 2^shift pixels) until there are at most
// maxCells of them, and a rectangle maps to the range of cells it reaches
// inside the area.
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/uGeometry.h"

struct TCellRange {
    std::int64_t Col0 = 0, Col1 = -1, Row0 = 0, Row1 = -1;  // inclusive
};

class TCellGrid {
public:
    TCellGrid() = default;
    TCellGrid(const TRect& area, int shift, std::int64_t maxCells) : area_(area), shift_(shift)
    {
        if (area.Right <= area.Left || area.Bottom <= area.Top) return;
        const std::int64_t width = static_cast<std::int64_t>(area.Right) - area.Left;
        const std::int64_t height = static_cast<std::int64_t>(area.Bottom) - area.Top;
        for (;;) {
            cols_ = ((width - 1) >> shift_) + 1;
            rows_ = ((height - 1) >> shift_) + 1;
            if (cols_ * rows_ <= maxCells) break;
            ++shift_;
        }
    }

    std::int64_t CellCount() const { return cols_ * rows_; }
    std::int64_t Cols() const { return cols_; }
    // The cells r reaches inside the area; false when none (r empty or apart).
    bool Range(const TRect& r, TCellRange& range) const
    {
        if (cols_ == 0 || r.Left >= r.Right || r.Top >= r.Bottom || r.Left >= area_.Right || area_.Left >= r.Right ||
            r.Top >= area_.Bottom || area_.Top >= r.Bottom)
            return false;
        range.Col0 = (std::max(r.Left, area_.Left) - static_cast<std::int64_t>(area_.Left)) >> shift_;
        range.Col1 = (std::min(r.Right, area_.Right) - 1 - static_cast<std::int64_t>(area_.Left)) >> shift_;
        range.Row0 = (std::max(r.Top, area_.Top) - static_cast<std::int64_t>(area_.Top)) >> shift_;
        range.Row1 = (std::min(r.Bottom, area_.Bottom) - 1 - static_cast<std::int64_t>(area_.Top)) >> shift_;
        return true;
    }

private:
    TRect area_;
    int shift_ = 0;
    std::int64_t cols_ = 0, rows_ = 0;
};

/*
 * Checks which viewer command a key press leads to, given the state of Ctrl, Shift and a manual
 * flag. The lookup returns a table row, or null when no row fits the whole combination, and both
 * outcomes are listed as cases.
 */
#include <gtest/gtest.h>

#include "viewer/uKeyTable.h"

namespace {

TEST(KeyTable, FindsTheCommandOfAKeyPress)
{
    using C = TViewerCommand;
    // Rows with Found false carry Close only as a filler that is not compared; Escape is the row
    // that really expects it. Modifiers must match exactly for D: alone it loads, with Ctrl it
    // toggles the sidebar, with Ctrl and Shift it finds nothing. KeyPlus is accepted with or
    // without Shift, and S needs Ctrl, Shift and Manual together.
    struct TCase {
        std::int32_t Key;
        bool Ctrl, Shift, Manual;
        bool Found;
        C Command;
    } cases[] = {
        {'1', false, false, false, true, C::ForwardNumberKey}, {'9', false, false, false, true, C::ForwardNumberKey},
        {'0', false, false, false, true, C::ForwardNumberKey}, {'D', false, false, false, true, C::LoadDirectory},
        {'D', true, false, false, true, C::ToggleSidebar},      {'D', true, true, false, false, C::Close},
        {'D', false, true, false, false, C::Close},             {'W', true, false, false, false, C::Close},
        {'S', true, true, true, true, C::TransferVisibleArea},  {'S', true, true, false, false, C::Close},
        {'S', true, false, true, false, C::Close},              {'F', true, false, false, false, C::Close},
        {'F', false, false, false, true, C::FitPhotos},         {'C', true, false, false, true, C::CopyPosition},
        {'C', false, false, false, false, C::Close},            {'N', false, false, false, false, C::Close},
        {KeyEscape, false, false, false, true, C::Close},       {KeyDown, false, false, false, true, C::PanDown},
        {KeyDown, false, true, false, false, C::Close},         {0, false, false, false, false, C::Close},
        {'L', false, false, false, true, C::ToggleTimeline},    {KeyLeft, true, false, false, true, C::RangeEarlier},
        {KeyRight, true, false, false, true, C::RangeLater},    {KeyLeft, false, false, false, true, C::PanLeft},
        {KeyPlus, false, false, false, true, C::ZoomIn},        {KeyPlus, false, true, false, true, C::ZoomIn},
        {KeyNumpadPlus, false, false, false, true, C::ZoomIn},  {KeyMinus, false, false, false, true, C::ZoomOut},
        {KeyNumpadMinus, false, false, false, true, C::ZoomOut},
    };
    for (const TCase& c : cases) {
        const TKeyBinding* row = FindKeyBinding(c.Key, c.Ctrl, c.Shift, c.Manual);
        // The message prints the three flags as digits, so 110 means Ctrl and Shift without
        // Manual.
        ASSERT_EQ(row != nullptr, c.Found) << c.Key << " " << c.Ctrl << c.Shift << c.Manual;
        if (row) {
            EXPECT_EQ(row->Command, c.Command) << c.Key << " " << c.Ctrl << c.Shift << c.Manual;
        }
    }
}

}  // namespace

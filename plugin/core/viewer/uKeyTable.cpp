/*
 * Looks up a key press by scanning KeyTable from the top, so the earlier of two matching rows
 * wins.
 */
#include "viewer/uKeyTable.h"

const TKeyBinding* FindKeyBinding(std::int32_t key, bool ctrl, bool shift, bool manualSync)
{
    for (const TKeyBinding& row : KeyTable) {
        // Without the zero test a key code of 0 would match the mouse gesture rows.
        if (row.Key == 0 || key < row.Key || key > row.LastKey) continue;
        if (row.Ctrl != ctrl || row.Shift != shift || (row.ManualSyncOnly && !manualSync)) continue;
        return &row;
    }
    return nullptr;
}

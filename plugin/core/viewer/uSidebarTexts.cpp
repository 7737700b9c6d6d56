#include "uSidebarTexts.h"

#include <string>

#include "uHelpLines.h"

bool SidebarListsPhoto(const TViewerState& s, const TPinshot& photo)
{
    return photo.HasPosition || s.Options.ShowUntaggedPhotos;
}

std::u16string SidebarItemText(const TPinshot& photo)
{
    if (photo.HasPosition) return photo.DisplayName + u" [" + MetadataSourceName(photo.MetadataSource) + u"]";
    if (photo.IsZeroIsland) return u"[Zero Isle] " + photo.DisplayName;
    return u"[No Position] " + photo.DisplayName;
}

namespace {

// "Key: Text", with the value when the entry shows one.
std::u16string StatusEntry(const TViewerState& s, const TKeyBinding& row)
{
    const bool de = s.GermanUI;
    std::u16string entry = std::u16string(row.StatusKey.In(de)) + u": " + row.StatusText.In(de);
    if (row.ValueInStatus) entry += BracketedValue(s, row.Value);
    return entry;
}

// Decimal digits in groups of three: "10,000" (German "10.000").
std::u16string GroupedNumber(int value, char16_t separator)
{
    const std::string digits = std::to_string(value);
    std::u16string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') text += separator;
        text += static_cast<char16_t>(digits[i]);
    }
    return text;
}

}  // namespace

std::u16string LoadProgressText(int read, int found, bool german)
{
    const char16_t separator = german ? u'.' : u',';
    return (german ? u"Lese Positionen… " : u"Reading positions… ") + GroupedNumber(read, separator) +
           (german ? u" von " : u" of ") + GroupedNumber(found, separator);
}

std::u16string StatusBarText(const TViewerState& s)
{
    if (s.Loading.Load) return LoadProgressText(s.Loading.Load->PhotosRead(), s.Loading.Load->PhotosFound(), s.GermanUI);
    // The keys of manual transfer close the list.
    std::u16string text;
    auto Add = [&](bool manualSyncOnly) {
        for (const TKeyBinding& row : KeyTable) {
            if (!row.StatusKey.En || row.ManualSyncOnly != manualSyncOnly) continue;
            if (!text.empty()) text += u"   ";
            text += StatusEntry(s, row);
        }
    };
    Add(false);
    if (s.Options.SelectionSync == SyncManual) Add(true);
    if (s.TCSyncFailed) text += s.GermanUI ? u"   [TC-Auswahl nicht übertragen]" : u"   [TC selection not transferred]";
    if (s.TileCacheUnavailable)
        text += s.GermanUI ? u"   [Kachel-Cache nicht verfügbar]" : u"   [Tile cache unavailable]";
    return text;
}

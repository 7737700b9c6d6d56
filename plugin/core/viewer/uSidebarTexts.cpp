#include "uSidebarTexts.h"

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

std::u16string StatusBarText(const TViewerState& s)
{
    std::u16string text;
    if (s.GermanUI) {
        text = std::u16string(u"Ctrl+D: Seitenleiste   D: Ordner laden   F: Fotos einpassen   M: Kartenstil   T: Modus [") +
               DisplayModeName(true, s.DisplayMode) + u"]   I: Vorschauen [" +
               PreviewName(true, s.Options.ShowThumbnails) + u"]   H: Kartenkacheln   Escape: Schließen";
        if (s.Options.SelectionSync == 2) text += u"   Strg+Umschalt+S: Kartenausschnitt nach TC";
        if (s.TCSyncFailed) text += u"   [TC-Auswahl nicht übertragen]";
    } else {
        text = std::u16string(u"Ctrl+D: Sidebar   D: Load directory   F: Fit photos   M: Map style   T: Mode [") +
               DisplayModeName(false, s.DisplayMode) + u"]   I: Previews [" +
               PreviewName(false, s.Options.ShowThumbnails) + u"]   H: Map tiles   Escape: Close";
        if (s.Options.SelectionSync == 2) text += u"   Ctrl+Shift+S: Send map area to TC";
        if (s.TCSyncFailed) text += u"   [TC selection not transferred]";
    }
    return text;
}

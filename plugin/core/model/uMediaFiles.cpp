/*
 * Decides from the path alone, folding the extension to lower case and comparing it with a fixed
 * list.
 */
#include "model/uMediaFiles.h"

#include "uStrings.h"

bool IsJpeg(const std::u16string& path)
{
    const auto folder = path.find_last_of(u"\\/");
    const auto dot = path.rfind(u'.');
    // A dot before the last separator belongs to a folder, so "d:\a.jpg\notes" gives false.
    if (dot == std::u16string::npos || (folder != std::u16string::npos && dot < folder)) return false;
    const std::u16string extension = AsciiLowerCase(std::u16string_view(path).substr(dot));
    for (const char16_t* media : {u".jpg", u".jpeg", u".jxl", u".heic", u".heif", u".hif", u".avif", u".mp4", u".mov",
                                  u".m4v", u".3gp", u".webp", u".png",
                                  u".tif", u".tiff", u".dng", u".cr2", u".nef", u".nrw", u".arw", u".srw", u".pef",
                                  u".erf", u".3fr", u".iiq", u".orf", u".rw2", u".raf", u".cr3"})
        if (extension == media) return true;
    return false;
}

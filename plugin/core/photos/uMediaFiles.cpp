#include "uMediaFiles.h"

#include "uStrings.h"

bool IsJpeg(const std::u16string& path)
{
    const auto folder = path.find_last_of(u"\\/");
    const auto dot = path.rfind(u'.');
    if (dot == std::u16string::npos || (folder != std::u16string::npos && dot < folder)) return false;
    const std::u16string extension = AsciiLowerCase(std::u16string_view(path).substr(dot));
    return extension == u".jpg" || extension == u".jpeg" || extension == u".jxl" || extension == u".heic" ||
           extension == u".mp4";
}

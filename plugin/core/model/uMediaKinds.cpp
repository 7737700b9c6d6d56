/*
 * Maps file extensions to media kinds through one constant table. IsMediaFile asks MediaKindOf,
 * which cuts the extension from the path and looks it up with MediaKindOfExtension, so a new table
 * row reaches all of these functions and MediaExtensions at once.
 */
#include "model/uMediaKinds.h"

#include "uStrings.h"

namespace {

constexpr TMediaExtension Extensions[] = {
    {u".jpg", TMediaKind::Jpeg},       {u".jpeg", TMediaKind::Jpeg},      {u".jxl", TMediaKind::JpegXl},
    {u".heic", TMediaKind::Heif},      {u".heif", TMediaKind::Heif},      {u".hif", TMediaKind::Heif},
    {u".avif", TMediaKind::Heif},      {u".mp4", TMediaKind::Video},      {u".mov", TMediaKind::Video},
    {u".m4v", TMediaKind::Video},      {u".3gp", TMediaKind::Video},      {u".tif", TMediaKind::CameraRaw},
    {u".tiff", TMediaKind::CameraRaw}, {u".dng", TMediaKind::CameraRaw},  {u".gpr", TMediaKind::CameraRaw},
    {u".cr2", TMediaKind::CameraRaw},  {u".nef", TMediaKind::CameraRaw},  {u".nrw", TMediaKind::CameraRaw},
    {u".arw", TMediaKind::CameraRaw},  {u".srw", TMediaKind::CameraRaw},  {u".pef", TMediaKind::CameraRaw},
    {u".erf", TMediaKind::CameraRaw},  {u".3fr", TMediaKind::CameraRaw},  {u".iiq", TMediaKind::CameraRaw},
    {u".orf", TMediaKind::CameraRaw},  {u".rw2", TMediaKind::CameraRaw},  {u".raf", TMediaKind::CameraRaw},
    {u".webp", TMediaKind::Webp},      {u".png", TMediaKind::Png},        {u".cr3", TMediaKind::Cr3},
};

}  // namespace

// The span views the constant table, which lasts as long as the program, so it may be kept.
std::span<const TMediaExtension> MediaExtensions() { return Extensions; }

TMediaKind MediaKindOfExtension(std::u16string_view extension)
{
    // The leading dot is part of the comparison: "jpg" without it matches no row.
    for (const TMediaExtension& media : Extensions)
        if (SameTextAscii(extension, media.Extension)) return media.Kind;
    return TMediaKind::None;
}

TMediaKind MediaKindOf(std::u16string_view path)
{
    const auto folder = path.find_last_of(u"\\/");
    const auto dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos || (folder != std::u16string_view::npos && dot < folder))
        return TMediaKind::None;
    // Only the last extension counts: "a.png.JPG" looks up ".JPG" and gives Jpeg.
    return MediaKindOfExtension(path.substr(dot));
}

bool IsMediaFile(std::u16string_view path) { return MediaKindOf(path) != TMediaKind::None; }

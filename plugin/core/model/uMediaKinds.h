// The media files the plug-in reads, by kind: the one table of their
// extensions, shared by the plug-in, the launcher and the metadata readers.
// The file manager's detect string (plugin/uDetectString.h) offers the same
// extensions, and the manifest's; a test holds the two against each other.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class TMediaKind : std::uint8_t {
    None,       // not a media file
    Jpeg,       // JPEG
    JpegXl,     // JPEG XL
    Heif,       // HEIF and AVIF
    Video,      // MP4, QuickTime, 3GPP
    CameraRaw,  // TIFF, the TIFF-structured camera RAW files, and RAF
    Webp,       // WebP
    Png,        // PNG
    Cr3,        // Canon CR3
};

struct TMediaExtension {
    std::u16string_view Extension;  // lower case, with its "."
    TMediaKind Kind;
};

// Every media extension once, in the order of the detect string.
std::span<const TMediaExtension> MediaExtensions();

// The kind of an extension given with its "." (".JPG"), ASCII case ignored;
// None for every other text.
TMediaKind MediaKindOfExtension(std::u16string_view extension);
// The kind of a path by the extension of its last component (from its last
// "." on), ASCII case ignored; no content is inspected. None without one.
TMediaKind MediaKindOf(std::u16string_view path);
// True when MediaKindOf(path) is a media kind.
bool IsMediaFile(std::u16string_view path);

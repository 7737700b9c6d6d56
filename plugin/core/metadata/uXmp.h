// GPS position and capture time from XMP text: a plain text search for
// exif:GPSLatitude and exif:GPSLongitude (attribute or element form) and the
// coordinate notations XMP writers use, and for the date properties. Altitude
// is not read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/uPinshotTypes.h"

// Raw text of property name in packet x (case-sensitive, first occurrence):
// the attribute form name="value" first, then the element form
// <name>value</name>; empty when neither gives a non-empty value.
std::u16string ExtractValue(std::u16string_view x, std::u16string_view name);
// One coordinate: decimal degrees with an optional N/E/S/W suffix, the decimal
// comma form, or degrees-minutes[-seconds] text. isLat selects the range
// limit (90, else 180) of the degree-minute form; the decimal forms are not
// range-checked here. False when the text gives no value.
bool ParseCoord(std::u16string_view s, bool isLat, double& v);
// Reads both coordinates; on success writes photo.Latitude and
// photo.Longitude and returns true, otherwise leaves photo untouched.
bool ParseXmp(std::u16string_view x, TPinshot& photo);

// The capture time of packet x: exif:DateTimeOriginal, else
// photoshop:DateCreated, else xmp:CreateDate (ISO 8601, attribute or element
// form); not Valid when none reads.
TCaptureTime ParseXmpTime(std::u16string_view x);

// Packet bytes of a JPEG APP1 segment or a JPEG XL "xml " box as text (the
// system's ANSI code page).
std::u16string XmpBytesToText(std::span<const std::uint8_t> bytes);
// True when the text of an APP1 segment is an XMP packet worth parsing.
bool HasXmpMeta(std::u16string_view text);
// The last extension of a path with its dot (".JPG"): from the last "." of
// the file-name part; empty when there is none.
std::u16string FileExtension(const std::u16string& fileName);
// The sidecar of a media file: its path with the last extension replaced by
// ".xmp" (appended when it has none).
std::u16string SidecarPath(const std::u16string& fileName);
// Text of the sidecar file, lines joined with CR LF; empty when it cannot be
// read or is larger than MaxSidecarSize.
std::u16string LoadSidecarText(const std::u16string& sidecarPath);

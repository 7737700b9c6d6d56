// The file manager's detect string: the files Lister offers to the plug-in.
// Its extensions are those of the media table (model/uMediaKinds.h), the
// track files' (tracks/uTrackFile.h) and the manifest's ".pinshotlist"; kept apart from <windows.h> so that a native
// test holds it against the table.
#pragma once

inline constexpr char DetectString[] =
    "MULTIMEDIA & ((EXT=\"JPG\") | (EXT=\"JPEG\") | (EXT=\"JXL\") | (EXT=\"HEIC\") | (EXT=\"HEIF\") | "
    "(EXT=\"HIF\") | (EXT=\"AVIF\") | (EXT=\"MP4\") | (EXT=\"MOV\") | (EXT=\"M4V\") | (EXT=\"3GP\") | "
    "(EXT=\"TIF\") | (EXT=\"TIFF\") | (EXT=\"DNG\") | (EXT=\"GPR\") | (EXT=\"CR2\") | (EXT=\"NEF\") | (EXT=\"NRW\") | "
    "(EXT=\"ARW\") | (EXT=\"SRW\") | (EXT=\"PEF\") | (EXT=\"ERF\") | (EXT=\"3FR\") | (EXT=\"IIQ\") | "
    "(EXT=\"ORF\") | (EXT=\"RW2\") | (EXT=\"RAF\") | "
    "(EXT=\"WEBP\") | (EXT=\"PNG\") | "
    "(EXT=\"CR3\") | "
    "(EXT=\"GPX\") | (EXT=\"KML\") | (EXT=\"GEOJSON\") | "
    "(EXT=\"PINSHOTLIST\"))";

// Where one photo or video was taken: reads the EXIF or container position,
// the embedded XMP packet and the sidecar file, and picks one by the
// configured priority.
#pragma once

#include "model/uPinshotTypes.h"
#include "settings/uOptions.h"

// One candidate position, from one source.
struct TCoordinateCandidate {
    bool Available = false;
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0;
};

// Fills HasPosition, IsZeroIsland, MetadataSource and, when a source gave a
// position, Latitude, Longitude and Altitude; Orientation from the EXIF block.
// Reads FileName. Never throws on bad data. When the thread's cancel flag is
// set meanwhile, the photo ends without a position, as readers that stopped
// early may have given part of the file.
void ReadPhotoMetadata(TPinshot& photo, const TGeoOptions& options);

// Host-image jobs: the caller hands the scanner an image to process and
// reads the result back as ordinary pages.
#pragma once

#include "kwdriver.h"

// Copies a version-200 description into *pUnion; any other version is
// logged and refused (false).
bool TransToUnionSendImageInfo(SENDIMAGEINFORMATION_UNION *pUnion,
                               const SENDIMAGEINFORMATION_UNION *pRecord);

// Host-image jobs: the caller hands the scanner an image to process and
// reads the result back as ordinary pages.
#pragma once

#include "kwdriver.h"

// Copies a version-200 description into *pUnion; any other version is
// logged and refused (false).
bool TransToUnionSendImageInfo(SENDIMAGEINFORMATION_UNION *pUnion,
                               const SENDIMAGEINFORMATION_UNION *pRecord);

struct CScannerManagerScannerItem;

// The job start's first exchange in host-image mode: when the item holds a
// prepared block and image bytes, SENDs the block (data type 0x9A, as many
// bytes as its byte 3 says) and then the image (data type 0x00), and frees
// the image once both went out. False when a SEND failed (the transport's
// status says why; the image is kept). Called inside the job's I/O bracket.
bool SendPendingHostImage(CScannerManagerScannerItem &item);

// The page callback handed to every KWStartScan, and the status of a
// delivery's status list.
#pragma once

#include "mardosk_qtxseries.h"

#include <cstdint>

// Runs on the driver's read thread: decodes the delivery into the page
// buffer and hands it over to the thread waiting for the page. Answers
// every delivery with a non-zero result, so the read thread takes no
// second one for the page.
extern "C" KWLONG GetXferImage(DWORD APID, DWORD* HDevice, BYTE* ptr, DWORD size, KWLONG lines,
                               KWLONG pixels, STATUSLIST_VER200* pStatusList);

// The delivery's status: the last non-zero entry before the first zero.
int32_t StatusOfList(const STATUSLIST_VER200& list);

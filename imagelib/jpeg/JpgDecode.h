// The MCU decoder (see JpgHuffmanDecode.cpp).
#pragma once

#include "jpeg/JpgCodec.h"

// One MCU row of samples, one plane per component at the component's own
// resolution: H * 8 samples per MCU across, V * 8 rows.
struct JpgMcuRowPlanes {
    uint8_t* plane[kJpgMaxComponents];
    int stride[kJpgMaxComponents];
};

// Decodes `count` MCUs from the segment's read position into the MCU
// columns firstColumn... of the planes (with `discard` the samples are
// skipped: catching up on MCUs no strip wants). Advances the segment's
// position, predictors and MCU count. JPGMsg_Ok or JPGMsg_DamagedData.
int32_t jpgDecodeMCURun(const JPGJfifInfo* pInfo, JPGECS* pSegment, const JpgMcuRowPlanes& planes,
                        int firstColumn, int count, bool discard);

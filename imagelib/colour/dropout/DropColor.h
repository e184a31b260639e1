// DropColor - the plane-distance drop engine of the automatic colour
// dropout and the merge of two of its results.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// One drop colour; the engine reads only the colour and may rewrite it
// while compacting its list.
struct ACDColor {
    uint8_t byR;
    uint8_t byG;
    uint8_t byB;
    uint8_t byC1;    // chroma C1 of the colour
    uint8_t byC2;    // chroma C2
    int32_t lRatio;  // 100 x C1 / C2
    int32_t lClass;  // hue class
};

// Most colours one call drops.
constexpr int32_t kDropColourSlots = 6;
// A result byte above this counts as dropped when two results are merged.
constexpr uint8_t kDroppedLevel = 244;

// Removes pColor[0 .. lColorCount) from the 24-bit page pSrc (lWidth x
// lHeight, rows of lWidth x 3 bytes) on the background BackGround_*,
// keeping Keep_* as ink. OutImage.OutMode 2 writes a width x height grey
// page into *ppOut; any other mode binarises a grey work image with
// DoScanEye into *ppOut. Pixels whose pMask byte is lMaskValue keep their
// own G; lMode 5 takes the stricter black-and-white rule. usR only names
// the debug dump's resolution; pOutWidth and pOutHeight are not used.
// 0 done; 1 every colour is the background (nothing written);
// ERR_NOTSUPPORT for a count outside 1 to 6 (nothing allocated);
// ERR_LOWMEMORY when the distance map or the work image is not allocated.
int32_t DoDropColor(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t usR,
                    int32_t lMode, const uint8_t* pMask, int32_t lMaskValue, ACDColor* pColor,
                    int32_t lColorCount, int32_t BackGround_R, int32_t BackGround_G,
                    int32_t BackGround_B, int32_t Keep_R, int32_t Keep_G, int32_t Keep_B,
                    int32_t lSensitivity, uint8_t** ppOut, uint32_t* pOutWidth,
                    uint32_t* pOutHeight, NIDATA* pNi, LF_STATUS* pStatus);

// Merges two drop results of lWidth x lHeight bytes into *ppOut (which may
// be pA or pB): 255 where either byte is above kDroppedLevel, else the
// lighter of the two. Always 0; pStatus is not used.
int32_t CompareDropImage(const uint8_t* pA, int32_t lWidth, int32_t lHeight, const uint8_t* pB,
                         uint8_t** ppOut, LF_STATUS* pStatus);

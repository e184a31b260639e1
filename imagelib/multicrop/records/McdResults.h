// McdResults - the crop's result lists, their access and the release
// helpers, all exported; the interface hands documents out of them.
//
// Every list and image of the module is a zero-filled block of
// AllocateMemory and goes back with FreeMemory. Sizes and counts are
// 32-bit; the lists named "Long" hold 32-bit values. Nothing here throws.
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// ---- Result lists -------------------------------------------------------
// The last crop's outputs, NULL and 0 at load. Entry i of the image, width
// and height lists describes output image i (MCD_OutNumber entries); the
// angle list (degrees) is indexed by document. Entries below
// MCD_SerialNumber were handed out and hold NULL.

LF_API extern uint8_t** MCD_pOutImage;
LF_API extern uint32_t* MCD_pOutWidth;
LF_API extern uint32_t* MCD_pOutHeight;
LF_API extern float* MCD_pAngle;
LF_API extern int32_t MCD_OutNumber;
LF_API extern int32_t MCD_SerialNumber;

// Copies MCD_pAngle[index] bit for bit. No checks: the list exists and
// the index is inside it. Returns 0.
LF_API int32_t MCDGetOutputAngle(float* angle, int32_t index);
// Stores entry index of the width, height and image lists, in that order;
// the slot keeps its image. No checks. Returns 0.
LF_API int32_t MCDGetOutputImage(uint8_t** image, uint32_t* width, uint32_t* height, int32_t index);

// ---- Release helpers ----------------------------------------------------
// Each releases *list with FreeMemory and sets it to NULL; calling again
// is harmless. Each returns 0.
LF_API int32_t MCDFreeMemoryDouble(double** list);
LF_API int32_t MCDFreeMemoryUnsignedChar(uint8_t** block);
LF_API int32_t MCDFreeMemoryFloat(float** list);
LF_API int32_t MCDFreeMemoryLong(int32_t** list);
LF_API int32_t MCDFreeMemoryUnsignedLong(uint32_t** list);
LF_API int32_t MCDFreeMemoryInt(int32_t** list);
LF_API int32_t MCDFreeMemoryUnsignedInt(uint32_t** list);
// Releases entries 0 .. count - 1 (NULL entries are skipped by FreeMemory)
// and then the list itself; nothing when *list is NULL.
LF_API int32_t MCDFreeMemoryUnsignedChar2D(uint8_t*** list, int32_t count);

}  // extern "C"

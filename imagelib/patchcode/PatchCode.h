// PatchCode - what the patch-code module offers the interface (prefix pcr):
// the running mark and the creator and reader fronts. Everything else in
// patchcode/ is the module's own.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// The module's running mark; nothing waits on it.
void pcrRun();
void pcrStop();
bool pcrIsRunning();

// Draws the sheet of patch type lType (-1034 ... -1025) into *pDst, a new
// zero-filled block of lHeight rows of (bits x width + 7) / 8 bytes when it
// holds none (released again and cleared on failure). Resolutions of 0 or
// less count as 200 dpi. Writes the row size (0 on early failures) and the
// status; a sheet under 3.45 inches either way is the warning SS_WARNING
// with message 0 and is not drawn.
LF_MSG pcrPatchCodeCreator(int32_t lType, void** pDst, int32_t* plBytesPerLine,
                           int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
                           int32_t lXResolution, int32_t lYResolution, LF_STATUS* pStatus);

// Reads the patch type of a 1-, 8- or 24-bit page of lHeight rows of
// lBytesPerLine bytes. The status is the type found, 0 when none,
// SS_WARNING for a page too small to read, or an error status.
LF_MSG pcrPatchCodeReader(const void* pSrc, int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
                          int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                          LF_STATUS* pStatus);

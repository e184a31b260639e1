// CdcNextLines - the lines a side keeps for its next strip, outside page
// mode; both become that strip's carried lines (pTopExImage) in
// cdcSetScanInfo.
//
//   cdcSetTopExImageNext  the strip's last min(width / 4, lines) lines
//   cdcSetTopImageNext    the lines handed to the output call after the
//                         document (none empties the side's copy)
//
// Both replace the side's (IsRearSide) previous block; when nothing can be
// kept, or the copy cannot be allocated, the side keeps no lines.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

void cdcSetTopExImageNext(CDCInputInfo* pIn, const uint8_t* pixels, int32_t width, int32_t lines,
                          int32_t WidthStep);
void cdcSetTopImageNext(CDCInputInfo* pIn, const uint8_t* pixels, int32_t lines, int32_t WidthStep);

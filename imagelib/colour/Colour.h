// Colour - what the colour handling offers the interface and the other
// modules. Everything else in colour/ is the module's own.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// The document tone of an 8-bit gray page, or of a 24-bit RGB page read
// through OutImage.Gray.ColorFilter (0 weighted, 1 R, 2 G, 3 and above B;
// InImage.ScanMode exactly 4 marks colour), into InImage.Pixel x
// InImage.Line packed gray bytes at pDes, which may be pSrc. percent sizes
// the histogram tails in 1/10000 of the pixels (0 or above 9999: 100);
// brightness, contrast and gamma go to BuildGammaTable. Writes
// OutImage.ImageWidth/ImageHeight. ERR_SUCCESS, or ERR_LOWMEMORY when the
// colour page's gray copy cannot be allocated (nothing written).
LF_MSG GrayDocument(const void* pSrc, void* pDes, NIDATA* pNi, uint16_t wPercent,
                    int32_t lBrightness, int32_t lContrast, uint16_t wGamma);

// Copies the 1-, 8- or 24-bit page (InImage.Line rows of BytesPerLine
// bytes) into pDes, unless pDes is pSrc and a margin is set, and paints the
// margins OutImage.Edge (rows at top and bottom, pixels at the row ends)
// with the background of the page's depth. Writes OutImage.ImageWidth/
// ImageHeight, and BW.BytesPerLine for 1-bit pages. Nothing is written
// outside the page. ERR_SUCCESS, or ERR_LOWMEMORY with SS_BADNIDATA (when
// pStatus is given) for a missing pDes.
LF_MSG CleanEdge(const void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus);

// Photo tone enhancement of the packed 8-bit grey picture pSrc (width x
// height bytes) into pDst (same size; may be pSrc). pSrc is mapped in
// place, so after the call both hold the result. 0 done; 1 low memory,
// pDst then an unchanged copy of pSrc.
int32_t PhotoGray(uint8_t* pDst, uint8_t* pSrc, uint32_t width, uint32_t height);

// Colour - what the colour handling offers the interface and the other
// modules.
#pragma once

#include <cstdint>

// Photo tone enhancement of the packed 8-bit grey picture pSrc (width x
// height bytes) into pDst (same size; may be pSrc). pSrc is mapped in
// place, so after the call both hold the result. 0 done; 1 low memory,
// pDst then an unchanged copy of pSrc.
int32_t PhotoGray(uint8_t* pDst, uint8_t* pSrc, uint32_t width, uint32_t height);

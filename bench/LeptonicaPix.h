// LeptonicaPix - a fixture-kit page copied into a Leptonica image for the
// benchmarks that time Leptonica beside the library: 8 bpp for grey, 32 bpp
// RGB for colour. Include only where Leptonica is linked.
#pragma once

#include "JpegOracle.h"

#include <leptonica/allheaders.h>

#include <cstddef>
#include <cstdint>

// The caller releases the image with pixDestroy.
inline PIX* LeptonicaPixOf(const qtxtest::RawImage& page)
{
    const int components = page.components;
    PIX* pix = pixCreate(page.width, page.height, components == 1 ? 8 : 32);
    for (int y = 0; y < page.height; ++y) {
        l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        for (int x = 0; x < page.width; ++x) {
            const uint8_t* p = &page.pixels[(size_t(y) * page.width + x) * components];
            if (components == 1)
                SET_DATA_BYTE(line, x, p[0]);
            else
                composeRGBPixel(p[0], p[1], p[2], &line[x]);
        }
    }
    return pix;
}

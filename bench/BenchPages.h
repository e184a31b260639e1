// BenchPages - A4 300 dpi pages (2480 x 3508) and records that more than
// one image benchmark measures.
//
//   SpeckledGrey / SpeckledBits   the document page with 2000 seeded specks,
//                                 grey and packed at 128 (a clear bit for black)
//   DespeckleRecord               DoDespeckle's record for SpeckledBits
//   CreamDocument                 the grey document on cream paper, RGB or grey
#pragma once

#include "BenchPageRecord.h"
#include "ColourPage.h"
#include "JpegOracle.h"

#include "lumenforge.h"

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace benchpages {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
constexpr int kDpi = 300;
constexpr uint32_t kRowBytes = (kWidth + 7) / 8;
constexpr int kSpecks = 2000;

// The grey document page with its specks painted black (level 0).
inline const qtxtest::RawImage& SpeckledGrey()
{
    static const qtxtest::RawImage page = [] {
        qtxtest::RawImage p = qtxtest::DocumentPattern(kWidth, kHeight, 1, 97);
        std::mt19937 gen(97);
        for (int i = 0; i < kSpecks; ++i) {
            const uint32_t x = gen() % (kWidth - 3), y = gen() % (kHeight - 3);
            const uint32_t w = 1 + gen() % 3, h = 1 + gen() % 3;
            for (uint32_t yy = y; yy < y + h; ++yy)
                for (uint32_t xx = x; xx < x + w; ++xx)
                    p.pixels[size_t{yy} * kWidth + xx] = 0;
        }
        return p;
    }();
    return page;
}

// Packed at 128: a clear bit for black.
inline const std::vector<uint8_t>& SpeckledBits()
{
    static const std::vector<uint8_t> bits = [] {
        const qtxtest::RawImage& g = SpeckledGrey();
        std::vector<uint8_t> b(size_t{kRowBytes} * kHeight, 0);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if (g.pixels[size_t{y} * kWidth + x] >= 128)
                    b[size_t{y} * kRowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        return b;
    }();
    return bits;
}

// Window r 3 and 8 dots, a clear bit for black.
inline NIDATA DespeckleRecord()
{
    NIDATA ni = BenchPageRecord(1, kWidth, kHeight, kDpi);
    ni.InImage.ScanMode = 1;
    ni.InImage.BitsPerPixel = 1;
    ni.InImage.BytesPerLine = kRowBytes;
    ni.OutImage.Noise.isZeroBlack = 1;
    ni.OutImage.Noise.ratio = 3;
    ni.OutImage.Noise.dotsNumber = 8;
    return ni;
}

// The cream document as RGB, or as grey (R + G + B) / 3.
inline const std::vector<uint8_t>& CreamDocument(int components)
{
    static const std::vector<uint8_t> colour = [] {
        qtxtest::GreyDocumentSpec spec;
        spec.widthInch = double(kWidth) / kDpi;
        spec.heightInch = double(kHeight) / kDpi;
        spec.dpi = kDpi;
        spec.cream = true;
        spec.chromaNoise = 3;
        const qtxtest::ColourPage page = qtxtest::MakeGreyDocument(spec);
        if (page.image.width != int(kWidth) || page.image.height != int(kHeight))
            throw std::runtime_error("page size");
        return page.image.pixels;
    }();
    static const std::vector<uint8_t> grey = [] {
        std::vector<uint8_t> g(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < g.size(); ++i)
            g[i] = uint8_t((colour[3 * i] + colour[3 * i + 1] + colour[3 * i + 2]) / 3);
        return g;
    }();
    return components == 1 ? grey : colour;
}

}  // namespace benchpages

// GrayPageDescription - InImage describing a packed 8-bit grey page, for
// the steps that work on a grey image the colour module made itself.
#pragma once

#include "lumenforge.h"

#include <cstdint>

constexpr uint8_t kGrayScanMode = 2;
constexpr uint8_t kGrayBits = 8;

// The grey work page the binarisation reads after a drop: ScanMode 2, 8
// bits, one sample, rows of width bytes, BW.Mode 1 and output rows of
// width >> 3 bytes. The fields stay so after the call.
inline void DescribeGrayWorkPage(NIDATA* pNi, int32_t width)
{
    NIDATA_INIMAGE& in = pNi->InImage;
    in.BitsPerPixel = kGrayBits;
    in.ScanMode = kGrayScanMode;
    in.SamplePerPixel = 1;
    pNi->OutImage.BW.Mode = 1;
    in.BytesPerLine = static_cast<uint32_t>(width);
    pNi->OutImage.BW.BytesPerLine = static_cast<uint16_t>(width >> 3);
}

// ScanMode 2, 8 bits, one sample, rows of InImage.Pixel bytes.
inline void DescribeAsGray(NIDATA_INIMAGE& in)
{
    in.ScanMode = kGrayScanMode;
    in.BitsPerPixel = kGrayBits;
    in.SamplePerPixel = 1;
    in.BytesPerLine = in.Pixel;
}

// DescribeAsGray for the life of the object; the four fields are put back
// on every path.
class ScopedGrayPage {
public:
    explicit ScopedGrayPage(NIDATA_INIMAGE& in)
        : in_(in), scanMode_(in.ScanMode), bits_(in.BitsPerPixel), samples_(in.SamplePerPixel),
          bytesPerLine_(in.BytesPerLine)
    {
        DescribeAsGray(in_);
    }
    ~ScopedGrayPage()
    {
        in_.ScanMode = scanMode_;
        in_.BitsPerPixel = bits_;
        in_.SamplePerPixel = samples_;
        in_.BytesPerLine = bytesPerLine_;
    }
    ScopedGrayPage(const ScopedGrayPage&) = delete;
    ScopedGrayPage& operator=(const ScopedGrayPage&) = delete;

private:
    NIDATA_INIMAGE& in_;
    const uint8_t scanMode_;
    const uint8_t bits_;
    const uint8_t samples_;
    const uint32_t bytesPerLine_;
};

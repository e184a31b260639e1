// Whole pages for the orientation detector: Latin prose laid out on A4 at
// 300 dpi by the text kit, in 1, 8 or 24 bits, turned clockwise by whole
// quarters, and the detector's call on them. The detector's answer for a
// page turned clockwise by t degrees is 128 x t.
//
//   DetectPage            a turned page and its call geometry
//   LatinPage             one such page, laid out once and kept for the run
//   Detect                KWDetectAngle on a page
//   ContourPositionOnly   a fixture whose character tables build nothing, so
//                         only the contour-position recognition votes
#pragma once

#include "orientation/AOMainSteps.h"
#include "orientation/matcher/AOdatabase.h"

#include "GlyphRaster.h"
#include "ProsePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace aopages {

constexpr int kDpi = 300;
constexpr int32_t kQuarters = 0;      // angle type: quarter turns
constexpr int32_t kWholeDegrees = 1;  // angle type: degrees x 128
constexpr int32_t kUnitsPerDegree = 128;

struct DetectPage {
    int bits = 8;
    qtxtest::RawImage image;  // 8 and 24 bits
    qtxtest::Bitmap bitmap;   // 1 bit

    const uint8_t* Data() const { return bits == 1 ? bitmap.bits.data() : image.pixels.data(); }
    int32_t Width() const { return bits == 1 ? bitmap.width : image.width; }
    int32_t Height() const { return bits == 1 ? bitmap.height : image.height; }
    int32_t BytesPerLine() const
    {
        return bits == 1 ? bitmap.bytesPerLine : image.width * image.components;
    }
};

struct PageKind {
    const qtxtest::FontFile* font;
    double pointSize;
    int bits;
    bool darkBands = false;
};

std::string Describe(const PageKind& kind, int turn);

// The page of that kind, turned clockwise by turn degrees (0, 90, 180,
// 270). 24-bit pages are dark blue ink on tinted paper; dark bands put
// light letters on bands of ink (70 % of the line pitch).
const DetectPage& LatinPage(const PageKind& kind, int turn);

struct Detection {
    int32_t code;
    int32_t angle;
};

// KWDetectAngle on the whole page (area 0) with the angle preset.
Detection Detect(const DetectPage& page, int32_t angleType = kQuarters, uint32_t mode = 0,
                 int32_t preset = -1);

class ContourPositionOnly : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    AOSlotInitialiser saved_[AO_LANG_SLOTS] = {};
};

}  // namespace aopages

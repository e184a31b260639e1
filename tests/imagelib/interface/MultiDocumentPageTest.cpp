// Whole A4 pages at 300 dpi through DeskewCrop and GetMultipleImage, grey
// and colour: two cards, a receipt and a photo on black backing, each
// handed out once, straightened to its upright size, with its own angle;
// and a page on light backing, which the crop hands back unchanged.
#include "MultiDocPage.h"
#include "TestPage.h"
#include "multicrop/MultiCrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSizeTolerance = 4;  // pixels

struct Output {
    uint32_t width = 0, height = 0;
    float angle = 0.0f;
    int level = 0;  // the median of the brightest channel
};

// The record of a flatbed page of the fixture, to crop straightened
// (AutoCrop 3, Rotate 1: the crop's option 0).
NIDATA Record(const qtxtest::MultiDocPage& page)
{
    const int n = page.image.components;
    NIDATA ni = lftest::MakePageRecord(static_cast<uint8_t>(8 * n), page.image.width,
                                       page.image.height, 300);
    ni.InImage.ScanType = 0;
    ni.InImage.CurPages = 1;
    ni.OutImage.AutoCrop = 3;
    ni.OutImage.Rotate = 1;
    return ni;
}

int MedianLevel(const uint8_t* px, uint32_t w, uint32_t h, int n)
{
    std::vector<uint8_t> levels(static_cast<size_t>(w) * h);
    for (size_t p = 0; p < levels.size(); ++p) {
        uint8_t m = px[p * n];
        for (int k = 1; k < n; ++k)
            m = std::max(m, px[p * n + k]);
        levels[p] = m;
    }
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

// Every output of the page, first from DeskewCrop, the rest from
// GetMultipleImage.
std::vector<Output> CropAll(qtxtest::MultiDocPage& page, LF_STATUS* firstStatus)
{
    NIDATA ni = Record(page);
    const int n = page.image.components;
    std::vector<Output> outs;
    void* out = nullptr;
    LF_STATUS status = 0;
    float angle = 0.0f;
    LF_MSG msg = DeskewCrop(page.image.pixels.data(), &out, &ni, &angle, &status);
    *firstStatus = status;
    while (msg == ERR_SUCCESS) {
        Output o;
        o.width = ni.OutImage.ImageWidth;
        o.height = ni.OutImage.ImageHeight;
        o.angle = angle;
        o.level = MedianLevel(static_cast<uint8_t*>(out), o.width, o.height, n);
        outs.push_back(o);
        if (status == 0)
            break;
        msg = GetMultipleImage(nullptr, &out, &ni, &angle, &status);
    }
    EXPECT_EQ(msg, ERR_SUCCESS);
    FreeMemory(out);
    return outs;
}

// max(0.1 degrees, 5.5 / L radians), L the longer upright side in pixels:
// what the crop's final angle search resolves on a side of that length.
double AngleBoundDeg(const qtxtest::DocTruth& d)
{
    const double longer = std::max(d.uprightWidth, d.uprightHeight);
    return std::max(0.1, 5.5 / longer * 180.0 / kPi);
}

TEST(MultiDocumentPage, EveryDocumentOnceUprightWithItsAngle)
{
    for (const int components : {1, 3}) {
        SCOPED_TRACE(components == 1 ? "grey" : "colour");
        qtxtest::MultiDocPage page =
            qtxtest::MakeMultiDocPage(qtxtest::MixedLayout(300, components, 15, 0, 7));
        LF_STATUS first = 0;
        const std::vector<Output> outs = CropAll(page, &first);
        ASSERT_EQ(outs.size(), page.docs.size());
        EXPECT_EQ(first, static_cast<LF_STATUS>(page.docs.size() - 1));
        EXPECT_EQ(MCD_pOutImage, nullptr);
        EXPECT_EQ(MCD_SerialNumber, 0);

        // Each output is the document whose paper level lies nearest.
        std::vector<int> hits(page.docs.size(), 0);
        for (const Output& o : outs) {
            size_t best = 0;
            for (size_t d = 1; d < page.docs.size(); ++d)
                if (std::abs(page.docs[d].paperLevel - o.level) <
                    std::abs(page.docs[best].paperLevel - o.level))
                    best = d;
            ++hits[best];
            const qtxtest::DocTruth& t = page.docs[best];
            SCOPED_TRACE(testing::Message()
                         << "paper " << t.paperLevel << ", output level " << o.level);
            EXPECT_NEAR(o.width, t.uprightWidth, kSizeTolerance);
            EXPECT_NEAR(o.height, t.uprightHeight, kSizeTolerance);
            EXPECT_NEAR(o.angle, t.angleDeg, AngleBoundDeg(t));
        }
        EXPECT_EQ(hits, std::vector<int>(page.docs.size(), 1));
    }
}

TEST(MultiDocumentPage, LightBackingComesBackUnchanged)
{
    qtxtest::MultiDocPage page =
        qtxtest::MakeMultiDocPage(qtxtest::CardsAndReceiptsLayout(300, 1, 220, 3));
    NIDATA ni = Record(page);
    void* out = nullptr;
    LF_STATUS status = 9;
    float angle = 7.5f;
    ASSERT_EQ(DeskewCrop(page.image.pixels.data(), &out, &ni, &angle, &status), ERR_SUCCESS);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(angle, 7.5f);
    ASSERT_EQ(uint32_t{ni.OutImage.ImageWidth}, static_cast<uint32_t>(page.image.width));
    ASSERT_EQ(uint32_t{ni.OutImage.ImageHeight}, static_cast<uint32_t>(page.image.height));
    EXPECT_EQ(std::memcmp(out, page.image.pixels.data(), page.image.pixels.size()), 0);
    FreeMemory(out);
}

}  // namespace

// Merge2Side through the real two-side merge: a drawn duplex carrier sheet
// comes out as one image of both inner documents side by side, and a
// missing rear is refused by the merge and resets it.
#include "AllocatorHooks.h"
#include "CarrierSheet.h"
#include "DebugFixture.h"
#include "PicturesOnFailure.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr int kDpi = 100;
constexpr int kPatch = 200;  // pixels a side of a compared patch
constexpr int kStep = 8;     // of which every kStep-th row and column

// A square of a side's picture inside its document, away from the edges.
struct Patch {
    const qtxtest::RawImage* image;
    int x, y;
};

Patch DocumentPatch(const qtxtest::CarrierSheet& side)
{
    const qtxtest::Point& tl = side.documentCorners[0];
    return {&side.image, static_cast<int>(tl.x) + 300, static_cast<int>(tl.y) + 400};
}

// The least mean difference a channel between the patch and the merged
// image's square at any row and at a column in [xFrom, xTo].
double BestDifference(const uint8_t* px, uint32_t width, uint32_t height, const Patch& patch,
                      uint32_t xFrom, uint32_t xTo)
{
    const qtxtest::RawImage& src = *patch.image;
    const int64_t samples = int64_t{kPatch / kStep} * (kPatch / kStep) * 3;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (uint32_t oy = 0; oy + kPatch <= height; ++oy) {
        for (uint32_t ox = xFrom; ox <= xTo && ox + kPatch <= width; ++ox) {
            int64_t sum = 0;
            for (int y = 0; y < kPatch && sum < best; y += kStep) {
                const uint8_t* a = px + ((uint64_t{oy} + y) * width + ox) * 3;
                const uint8_t* b = src.pixels.data() +
                                   (static_cast<uint64_t>(patch.y + y) * src.width + patch.x) * 3;
                for (int x = 0; x < kPatch * 3; x += kStep * 3)
                    for (int c = 0; c < 3; ++c)
                        sum += std::abs(a[x + c] - b[x + c]);
            }
            best = std::min(best, sum);
        }
    }
    return static_cast<double>(best) / samples;
}

class Merge2SideMerge : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        ASSERT_TRUE(hooks.installed());
        spec.type = 1;
        spec.xDpi = spec.yDpi = kDpi;
        spec.components = 3;
    }

    // The sheet's sides as a duplex pair: crop (not an A5 sheet), merge
    // side by side, deskew.
    NIDATA Record(const qtxtest::RawImage& side) const
    {
        NIDATA ni = lftest::MakePageRecord(24, side.width, side.height, kDpi);
        std::memcpy(ni.Model, "00000000", 8);
        ni.InImage.ScanType = 2;
        ni.InImage.CurPages = 1;
        ni.OutImage.AutoCrop = 0x09;
        ni.OutImage.Merge2Side = 0x01;
        ni.OutImage.Rotate = 1;
        return ni;
    }

    lftest::ScopedAllocatorHooks hooks;
    qtxtest::CarrierSheetSpec spec;
};

TEST_F(Merge2SideMerge, DuplexCarrierSheetBecomesOneImage)
{
    const qtxtest::CarrierPair pair = qtxtest::MakeCarrierPair(spec);
    const qtxtest::RawImage& front = pair.front.image;
    const qtxtest::RawImage& rear = pair.rear.image;
    lftest::PicturesOnFailure pictures;
    pictures.Add("front", front);
    pictures.Add("rear", rear);
    NIDATA ni = Record(front);
    void* out = nullptr;
    LF_STATUS status = 1;
    ASSERT_EQ(Merge2Side(const_cast<uint8_t*>(front.pixels.data()), &out, &ni,
                         const_cast<uint8_t*>(rear.pixels.data()), &status),
              ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    ASSERT_NE(out, nullptr);

    // Both inner documents, each at least its own size and within the sheet.
    const uint32_t width = ni.OutImage.ImageWidth, height = ni.OutImage.ImageHeight;
    pictures.Add("merged", out, width, height, 3);
    EXPECT_GE(width, 2 * spec.docWidthInch * kDpi * 0.97);
    EXPECT_LE(width, 2 * spec.sheetWidthInch * kDpi);
    EXPECT_GE(height, spec.docHeightInch * kDpi * 0.97);
    EXPECT_LE(height, pair.front.sheetLengthInch * kDpi);

    // The left half shows the front document and the right half the rear
    // one, as drawn (neither side is turned at this skew of 0).
    const auto* px = static_cast<const uint8_t*>(out);
    const Patch frontPatch = DocumentPatch(pair.front);
    const Patch rearPatch = DocumentPatch(pair.rear);
    EXPECT_LT(BestDifference(px, width, height, frontPatch, 0, width / 2 - kPatch), 1.0);
    EXPECT_LT(BestDifference(px, width, height, rearPatch, width / 2, width - kPatch), 1.0);
    EXPECT_GT(BestDifference(px, width, height, frontPatch, width / 2, width - kPatch), 10.0)
        << "the sides differ where the patches are taken";
    FreeMemory(out);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

TEST_F(Merge2SideMerge, MissingRearIsRefusedByTheMerge)
{
    const qtxtest::CarrierSheet sheet = qtxtest::MakeCarrierSheet(spec);
    NIDATA ni = Record(sheet.image);
    nDebugLevel = 0x80000002;
    void* out = nullptr;
    LF_STATUS status = 1;
    EXPECT_EQ(
        Merge2Side(const_cast<uint8_t*>(sheet.image.pixels.data()), &out, &ni, nullptr, &status),
        ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 0u);
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("Error!! Wrong parameters - Null pointers."), std::string::npos);
    EXPECT_NE(log.find("Merge2Side Reset.\n"), std::string::npos);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

}  // namespace

// Merged carrier-sheet drawing: every output pixel against the picture the
// layout means (whole sides turned and placed, CarrierSides.h), fill per
// side, nothing written past a line's pixels or the last line, and the
// side copy.
#include "CarrierSides.h"
#include "CropTestSupport.h"

#include "crop/carrier/CdcsMergeImage.h"
#include "crop/carrier/CdcsMergeLayout.h"
#include "crop/carrier/CdcsSideCopy.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

using croptest::HeldSide;
using croptest::MergeModel;
using croptest::Picture;
using croptest::PositionPicture;

constexpr uint8_t kUnwritten = 0x5A;
constexpr int kPad = 5;  // bytes past each line's pixels in the destination
constexpr uint8_t kFrontTag = 0xA1, kRearTag = 0xB2;
constexpr int kTurns[] = {0, 90, 180, 270};

// One merge: the sheet's state, both held sides and a destination of
// exactly nHeight lines of nWidth pixels plus kPad bytes.
struct Merge {
    CSImageInfo info{};
    CSOutputInfo out{};
    std::vector<uint8_t> dst;
    int step = 0;

    explicit Merge(int bytes)
    {
        info.nIsMergeMode = 1;
        info.lBytesPerPixel = bytes;
        info.lBitsPerSample = 8;
    }

    // Layout comes first because cdcsGetCSSize fills out with the sheet's width and height, which
    // size the destination. A layout error is returned as it is, and nothing is drawn.
    int Run(HeldSide& first, HeldSide& second, int vertical)
    {
        const int layout = cdcsGetCSSize(&info, &first.image, &second.image, &out, vertical);
        if (layout != CDC_SUCCESS)
            return layout;
        // Each line gets kPad spare bytes beyond its pixels, so a write past a line's end lands
        // where Shows can see it. For example, a 180-pixel RGB sheet gives 180 * 3 + 5 = 545.
        step = out.nWidth * info.lBytesPerPixel + kPad;
        // The buffer holds exactly nHeight lines, every byte preset to kUnwritten, so any byte the
        // merge leaves alone still reads 0x5A afterwards.
        dst.assign(static_cast<size_t>(step) * out.nHeight, kUnwritten);
        return cdcsGetCSMergeImage(dst.data(), step, &info, &first.image, &second.image, &out);
    }

    // Offsets are computed in size_t, and x counts pixels, not bytes.
    const uint8_t* At(int x, int y) const
    {
        return dst.data() + static_cast<size_t>(y) * step +
               static_cast<size_t>(x) * info.lBytesPerPixel;
    }

    // Compares every byte of the pixel, not just the first, so an RGB pixel must match in all
    // three components.
    bool PixelIs(int x, int y, const uint8_t* expected) const
    {
        return std::memcmp(At(x, y), expected, static_cast<size_t>(info.lBytesPerPixel)) == 0;
    }

    // The whole destination: the expected picture, then kUnwritten.
    ::testing::AssertionResult Shows(const Picture& expected) const
    {
        // Sizes are checked before any pixel is read, so the loops below index only inside dst.
        if (out.nWidth != expected.w || out.nHeight != expected.h)
            return ::testing::AssertionFailure()
                   << "size " << out.nWidth << " x " << out.nHeight << ", expected " << expected.w
                   << " x " << expected.h;
        for (int y = 0; y < expected.h; ++y) {
            for (int x = 0; x < expected.w; ++x)
                if (!PixelIs(x, y, expected.At(x, y)))
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << int{At(x, y)[0]}
                           << ", expected " << int{expected.At(x, y)[0]};
            // The tail runs from the picture's last pixel byte up to step. With equal widths that
            // is exactly the kPad bytes, and each must still hold kUnwritten.
            for (int k = expected.w * expected.b; k < step; ++k)
                if (dst[static_cast<size_t>(y) * step + k] != kUnwritten)
                    return ::testing::AssertionFailure() << "line " << y << " written at " << k;
        }
        return ::testing::AssertionSuccess();
    }
};

// The fill the model gives a side: its background level (mode 0, both
// backgrounds known) as in the sweep below.
void SetBackgrounds(CSImageInfo& info, int front, int rear)
{
    // Mode 0 lets a known background level decide a side's fill instead of the padded colour.
    info.nDoSetPaddedColor = 0;
    info.nFrontBgReady = 1;
    info.nFrontBgVal = front;
    info.nRearBgReady = 1;
    info.nRearBgVal = rear;
}

// Every combination of side angles, merge angle, direction, flip and
// order, grey and RGB, on two small sides of different shapes held inside
// trimmed margins.
TEST(CdcsMergeImage, EveryTurnAndOrderMatchesTheTurnedSides)
{
    // Each pass repeats the whole sweep for 1-byte grey and 3-byte RGB.
    for (int bytes : {1, 3}) {
        const Picture front = PositionPicture(5, 3, bytes, bytes == 1 ? 0 : kFrontTag);
        const Picture rear = PositionPicture(4, 6, bytes, bytes == 1 ? 100 : kRearTag);
        // Non-zero trims hold each picture inside a margin, so a merge that copied the margin
        // would show up as wrong pixels.
        HeldSide heldFront(front, 2, 1);
        HeldSide heldRear(rear, 1, 3);
        // 2 directions, 4 * 4 * 4 angles, 2 flip settings and 2 orders make 512 merges per pixel
        // size, 1024 in all.
        for (int vertical : {0, 1})
            for (int frontTurn : kTurns)
                for (int rearTurn : kTurns)
                    for (int mergeTurn : kTurns)
                        for (int noFlip : {0, 1})
                            for (int invert : {0, 1}) {
                                // Names the failing combination, since ASSERT_TRUE below stops the
                                // test at the first mismatch.
                                SCOPED_TRACE(::testing::Message()
                                             << "bytes " << bytes << " vertical " << vertical
                                             << " front " << frontTurn << " rear " << rearTurn
                                             << " merge " << mergeTurn << " noFlip " << noFlip
                                             << " invert " << invert);
                                // A fresh Merge for each combination keeps out, dst and step from
                                // leaking between runs.
                                Merge m(bytes);
                                m.info.nFrontRotateAngle = frontTurn;
                                m.info.nRearRotateAngle = rearTurn;
                                m.info.nMergeRotateAngle = mergeTurn;
                                m.info.nFrontVerticalNoFlip = noFlip;
                                m.info.IsCSInvert = invert;
                                SetBackgrounds(m.info, 200, 220);
                                // Inverting passes the rear first. The model below swaps its
                                // pictures and turns the same way, so the first and second slots
                                // always mean "passed first" and "passed second".
                                HeldSide& first = invert ? heldRear : heldFront;
                                HeldSide& second = invert ? heldFront : heldRear;
                                ASSERT_EQ(m.Run(first, second, vertical), CDC_SUCCESS);
                                const uint8_t frontFill[3] = {200, 200, 200};
                                const uint8_t rearFill[3] = {220, 220, 220};
                                // The flip flag is set only when stacked with nFrontVerticalNoFlip
                                // at 0. Side by side, noFlip has no effect in the model.
                                const MergeModel model{invert ? &rear : &front,
                                                       invert ? &front : &rear,
                                                       invert ? rearTurn : frontTurn,
                                                       invert ? frontTurn : rearTurn,
                                                       mergeTurn,
                                                       vertical == 1,
                                                       vertical == 1 && noFlip == 0,
                                                       {},
                                                       {}};
                                // The fills follow the sides: with invert set, the first slot gets
                                // the rear's 220 and the second the front's 200.
                                MergeModel filled = model;
                                std::memcpy(filled.firstFill, invert ? rearFill : frontFill, 3);
                                std::memcpy(filled.secondFill, invert ? frontFill : rearFill, 3);
                                ASSERT_TRUE(m.Shows(filled.Draw()));
                            }
    }
}

// One named sheet layout: direction plus the front, rear and merge angles.
struct SheetCase {
    const char* name;
    int vertical, frontTurn, rearTurn, mergeTurn;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const SheetCase& c)
{
    return os << c.name;
}

// The worked cases at their sizes: a 100 x 50 front and an 80 x 40 rear,
// RGB, padded with the colour of the request.
class CdcsMergeImageSheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(CdcsMergeImageSheet, MatchesTheTurnedSides)
{
    const SheetCase& c = GetParam();
    const Picture front = PositionPicture(100, 50, 3, kFrontTag);
    const Picture rear = PositionPicture(80, 40, 3, kRearTag);
    HeldSide heldFront(front, 0, 0);
    // Only the rear is trimmed here, so one side is read inside a margin and the other is not.
    HeldSide heldRear(rear, 3, 2);
    Merge m(3);
    m.info.nFrontRotateAngle = c.frontTurn;
    m.info.nRearRotateAngle = c.rearTurn;
    m.info.nMergeRotateAngle = c.mergeTurn;
    // Padded-colour mode: both sides pad with the requested 10, 20, 30, so the model gets that
    // fill twice.
    m.info.nDoSetPaddedColor = 1;
    m.info.byFillR = 10;
    m.info.byFillG = 20;
    m.info.byFillB = 30;
    ASSERT_EQ(m.Run(heldFront, heldRear, c.vertical), CDC_SUCCESS);
    // nFrontVerticalNoFlip stays 0 from the zeroed info, so the flip flag simply follows the
    // direction.
    const MergeModel model{&front,          &rear,           c.frontTurn,  c.rearTurn,  c.mergeTurn,
                           c.vertical == 1, c.vertical == 1, {10, 20, 30}, {10, 20, 30}};
    EXPECT_TRUE(m.Shows(model.Draw()));
}

// Five layouts: plain, stacked, and stacked or side by side with merge and side turns mixed.
INSTANTIATE_TEST_SUITE_P(Cases, CdcsMergeImageSheet,
                         ::testing::Values(SheetCase{"SideBySide", 0, 0, 0, 0},
                                           SheetCase{"Stacked", 1, 0, 0, 0},
                                           SheetCase{"StackedMerge180", 1, 0, 0, 180},
                                           SheetCase{"SideBySideMerge180Rear270", 0, 0, 270, 180},
                                           SheetCase{"StackedMerge270Front90", 1, 90, 0, 270}),
                         [](const ::testing::TestParamInfo<SheetCase>& info) {
                             // The case name becomes the test-name suffix, so each name must be a
                             // valid identifier.
                             return std::string(info.param.name);
                         });

// The same two cases read directly off the pictures, without the model.
TEST(CdcsMergeImage, SideBySideAndStackedPixelByPixel)
{
    const Picture front = PositionPicture(100, 50, 3, kFrontTag);
    const Picture rear = PositionPicture(80, 40, 3, kRearTag);
    HeldSide heldFront(front, 0, 0);
    HeldSide heldRear(rear, 0, 0);
    const uint8_t fill[3] = {10, 20, 30};

    Merge side(3);
    side.info.nDoSetPaddedColor = 1;
    side.info.byFillR = 10;
    side.info.byFillG = 20;
    side.info.byFillB = 30;
    ASSERT_EQ(side.Run(heldFront, heldRear, 0), CDC_SUCCESS);
    // Side by side the widths add (100 + 80) and the height is the taller side's 50.
    ASSERT_EQ(side.out.nWidth, 180);
    ASSERT_EQ(side.out.nHeight, 50);
    const uint8_t rearCorner[3] = {79, 39, kRearTag};
    // Spot check that the rear's last pixel (79, 39) sits at column 100 + 79 = 179.
    EXPECT_TRUE(side.PixelIs(179, 39, rearCorner));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 180; ++x) {
            // Columns 0 to 99 are the front. Right of it, rows 0 to 39 are the rear and rows 40 to
            // 49 are the fill below the shorter rear.
            const uint8_t* want = x < 100 ? front.At(x, y) : y < 40 ? rear.At(x - 100, y) : fill;
            ASSERT_TRUE(side.PixelIs(x, y, want)) << x << ", " << y;
        }

    Merge stacked(3);
    // Copies the padded-colour settings; the direction comes from Run's argument.
    stacked.info = side.info;
    ASSERT_EQ(stacked.Run(heldFront, heldRear, 1), CDC_SUCCESS);
    ASSERT_EQ(stacked.out.nWidth, 100);
    // Stacked, the heights add (50 + 40) and the width is the wider side's 100.
    ASSERT_EQ(stacked.out.nHeight, 90);
    const uint8_t frontLast[3] = {99, 49, kFrontTag};
    EXPECT_TRUE(stacked.PixelIs(0, 0, frontLast));  // turned by 180 degrees
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x) {
            // The front is read backwards in both axes, as turned by 180 degrees. The rear sits
            // unturned in rows 50 to 89, and columns 80 to 99 beside it are fill.
            const uint8_t* want = y < 50   ? front.At(99 - x, 49 - y)
                                  : x < 80 ? rear.At(x, y - 50)
                                           : fill;
            ASSERT_TRUE(stacked.PixelIs(x, y, want)) << x << ", " << y;
        }
}

// Each side pads with its own colour: the background level of a side
// whose background is known (mode 0), else the padded colour; the first
// side is the rear's when it goes first. Side by side the front is padded
// below its image, stacked the rear to the right of its image.
TEST(CdcsMergeImage, PadsEachSideWithItsOwnFill)
{
    // The front is wider but shorter, so side by side it needs one row of fill below (3 against
    // 4), and stacked the rear needs one column on the right (5 against 6).
    const Picture front = PositionPicture(6, 3, 1, 0);
    const Picture rear = PositionPicture(5, 4, 1, 50);
    HeldSide heldFront(front, 1, 1);
    HeldSide heldRear(rear, 1, 1);
    struct Case {
        int padMode, frontReady, rearReady, invert;
        uint8_t frontFill, rearFill;
    };
    // Fill in each case: mode 0 uses 200 or 230 for a side whose background is known, else
    // byFillR's 17. Mode 1 gives 17 to both even though both backgrounds are known. The last case
    // repeats the first with the rear passed first.
    for (const Case& c : {Case{0, 1, 0, 0, 200, 17}, Case{0, 0, 1, 0, 17, 230},
                          Case{1, 1, 1, 0, 17, 17}, Case{0, 1, 0, 1, 200, 17}})
        for (int vertical : {0, 1}) {
            SCOPED_TRACE(::testing::Message()
                         << "mode " << c.padMode << " front " << c.frontReady << " rear "
                         << c.rearReady << " invert " << c.invert << " vertical " << vertical);
            Merge m(1);
            // No flip, so stacked the front stays unturned and the model's flip flag can be false
            // in both directions.
            m.info.nFrontVerticalNoFlip = 1;
            m.info.nDoSetPaddedColor = c.padMode;
            m.info.nFrontBgReady = c.frontReady;
            m.info.nFrontBgVal = 200;
            m.info.nRearBgReady = c.rearReady;
            m.info.nRearBgVal = 230;
            m.info.byFillR = 17;
            m.info.byFillG = 99;  // grey uses the first component
            m.info.byFillB = 99;
            m.info.IsCSInvert = c.invert;
            HeldSide& first = c.invert ? heldRear : heldFront;
            HeldSide& second = c.invert ? heldFront : heldRear;
            ASSERT_EQ(m.Run(first, second, vertical), CDC_SUCCESS);
            MergeModel model{c.invert ? &rear : &front,
                             c.invert ? &front : &rear,
                             0,
                             0,
                             0,
                             vertical == 1,
                             false,
                             {},
                             {}};
            // Fills are stored per side in Case and mapped onto first and second by order, as in
            // the sweep.
            model.firstFill[0] = c.invert ? c.rearFill : c.frontFill;
            model.secondFill[0] = c.invert ? c.frontFill : c.rearFill;
            EXPECT_TRUE(m.Shows(model.Draw()));
        }
}

TEST(CdcsMergeImage, RefusesWhatItCannotDraw)
{
    const Picture front = PositionPicture(10, 6, 3, kFrontTag);
    const Picture rear = PositionPicture(8, 4, 3, kRearTag);
    HeldSide heldFront(front, 0, 0);
    HeldSide heldRear(rear, 0, 0);
    Merge m(3);
    // A valid layout: 10 + 8 = 18 pixels wide and 6 high.
    ASSERT_EQ(cdcsGetCSSize(&m.info, &heldFront.image, &heldRear.image, &m.out, 0), CDC_SUCCESS);
    // 54 bytes, the shortest step that holds one line.
    const int rowBytes = 18 * 3;
    std::vector<uint8_t> dst(static_cast<size_t>(rowBytes) * 6, kUnwritten);
    const std::vector<uint8_t> untouched = dst;

    // A step one byte short of a line is refused.
    EXPECT_EQ(cdcsGetCSMergeImage(dst.data(), rowBytes - 1, &m.info, &heldFront.image,
                                  &heldRear.image, &m.out),
              CDC_BAD_PARAMETER);
    // A null destination is refused.
    EXPECT_EQ(
        cdcsGetCSMergeImage(nullptr, rowBytes, &m.info, &heldFront.image, &heldRear.image, &m.out),
        CDC_BAD_PARAMETER);
    CSImageInfo twoBytes = m.info;
    // Two bytes per pixel is refused.
    twoBytes.lBytesPerPixel = 2;
    EXPECT_EQ(cdcsGetCSMergeImage(dst.data(), rowBytes, &twoBytes, &heldFront.image,
                                  &heldRear.image, &m.out),
              CDC_BAD_PARAMETER);
    // The step is measured by the bytes drawn, not by a depth left unset.
    CSImageInfo noDepth = m.info;
    noDepth.lBitsPerSample = 0;
    EXPECT_EQ(cdcsGetCSMergeImage(dst.data(), rowBytes - 1, &noDepth, &heldFront.image,
                                  &heldRear.image, &m.out),
              CDC_BAD_PARAMETER);
    // A zeroed output, with no width or height, is refused.
    CSOutputInfo empty{};
    EXPECT_EQ(cdcsGetCSMergeImage(dst.data(), rowBytes, &m.info, &heldFront.image, &heldRear.image,
                                  &empty),
              CDC_BAD_PARAMETER);
    // None of the refused calls touched the destination.
    EXPECT_EQ(dst, untouched);

    // The same arguments with the valid step and output succeed and write, showing the refusals
    // above came from the altered argument alone.
    EXPECT_EQ(cdcsGetCSMergeImage(dst.data(), rowBytes, &m.info, &heldFront.image, &heldRear.image,
                                  &m.out),
              CDC_SUCCESS);
    EXPECT_NE(dst, untouched);
}

// The side copy: each line the shortest of the side's step, its pixels and
// the destination's step; a trimmed side's margin never comes along.
TEST(CdcsSideCopy, CopiesTheSideLineByLine)
{
    const Picture p = PositionPicture(7, 5, 3, kFrontTag);
    HeldSide held(p, 2, 1);
    // Only the pixel size is set; merge mode and depth stay zero for the side copy.
    CSImageInfo info{};
    info.lBytesPerPixel = 3;
    // A step 4 bytes wider than the 21-byte line, exactly 21, and 13, which cuts the fifth pixel
    // after its first byte.
    for (int dstStep : {7 * 3 + 4, 7 * 3, 4 * 3 + 1}) {
        SCOPED_TRACE(dstStep);
        std::vector<uint8_t> dst(static_cast<size_t>(dstStep) * 5, kUnwritten);
        ASSERT_EQ(cdcsGetCSImage(dst.data(), dstStep, &info, &held.image), CDC_SUCCESS);
        // 21, 21 and 13 for the three steps. Anything past that in a line must stay unwritten.
        const int copied = std::min(dstStep, 7 * 3);
        for (int y = 0; y < 5; ++y) {
            const uint8_t* line = dst.data() + static_cast<size_t>(y) * dstStep;
            // The copy must start at the picture's own pixel (0, y), not at the trimmed margin the
            // side is held in.
            EXPECT_EQ(std::memcmp(line, p.At(0, y), static_cast<size_t>(copied)), 0) << y;
            for (int k = copied; k < dstStep; ++k)
                EXPECT_EQ(line[k], kUnwritten) << y << ", " << k;
        }
    }
}

TEST(CdcsSideCopy, RefusesWithoutDestinationOrReadySide)
{
    const Picture p = PositionPicture(4, 3, 1, 0);
    HeldSide held(p, 0, 0);
    CSImageInfo info{};
    info.lBytesPerPixel = 1;
    std::vector<uint8_t> dst(12, kUnwritten);
    // A null destination, a zero step and a side not marked ready are each refused, and dst keeps
    // every byte.
    EXPECT_EQ(cdcsGetCSImage(nullptr, 4, &info, &held.image), CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcsGetCSImage(dst.data(), 0, &info, &held.image), CDC_BAD_PARAMETER);
    held.image.nIsReady = 0;
    EXPECT_EQ(cdcsGetCSImage(dst.data(), 4, &info, &held.image), CDC_BAD_PARAMETER);
    EXPECT_EQ(dst, std::vector<uint8_t>(12, kUnwritten));
}

}  // namespace

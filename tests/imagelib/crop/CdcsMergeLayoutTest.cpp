// Merged carrier-sheet layout: sizes, areas, image rectangles and walks
// worked by hand from the turn rules (clockwise turns of the sides and of
// the composite), and the refusals.
#include "CropTestSupport.h"
#include "DebugFixture.h"

#include "crop/carrier/CdcsMergeLayout.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

namespace {

struct Side {
    int32_t w, h, step;
};

struct Expected {
    int32_t areaX, areaY, areaW, areaH;
    int32_t left, top, right, bottom;
    int32_t startX, startY, stepX, stepY;
};

struct LayoutCase {
    const char* name;
    Side first, second;
    int bytes;
    int vertical;
    int32_t frontAngle, rearAngle, mergeAngle;
    int noFlip;
    int invert;
    int32_t width, height;
    Expected a, b;  // first and second placement
};

std::ostream& operator<<(std::ostream& os, const LayoutCase& c)
{
    return os << c.name;
}

CSImage ReadySide(const Side& s)
{
    CSImage side{};
    side.nIsReady = 1;
    side.lWidth = s.w;
    side.lHeight = s.h;
    side.lBytesPerLine = s.step;
    return side;
}

CSImageInfo Info(const LayoutCase& c)
{
    CSImageInfo info{};
    info.nIsMergeMode = 1;
    info.lBytesPerPixel = c.bytes;
    info.lBitsPerSample = 8;
    info.nFrontRotateAngle = c.frontAngle;
    info.nRearRotateAngle = c.rearAngle;
    info.nMergeRotateAngle = c.mergeAngle;
    info.nFrontVerticalNoFlip = c.noFlip;
    info.IsCSInvert = c.invert;
    return info;
}

void ExpectPlacement(const CSPlacement& p, const Expected& e, const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(p.lAreaX, e.areaX);
    EXPECT_EQ(p.lAreaY, e.areaY);
    EXPECT_EQ(p.lAreaWidth, e.areaW);
    EXPECT_EQ(p.lAreaHeight, e.areaH);
    EXPECT_EQ(p.lLeft, e.left);
    EXPECT_EQ(p.lTop, e.top);
    EXPECT_EQ(p.lRight, e.right);
    EXPECT_EQ(p.lBottom, e.bottom);
    EXPECT_EQ(p.lStartX, e.startX);
    EXPECT_EQ(p.lStartY, e.startY);
    EXPECT_EQ(p.lStepX, e.stepX);
    EXPECT_EQ(p.lStepY, e.stepY);
}

class CdcsMergeLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CdcsMergeLayout, PlacesBothSides)
{
    const LayoutCase& c = GetParam();
    CSImageInfo info = Info(c);
    CSImage first = ReadySide(c.first);
    CSImage second = ReadySide(c.second);
    CSOutputInfo out{};
    ASSERT_EQ(cdcsGetCSSize(&info, &first, &second, &out, c.vertical), CDC_SUCCESS);
    EXPECT_EQ(out.nWidth, c.width);
    EXPECT_EQ(out.nHeight, c.height);
    ExpectPlacement(out.first, c.a, "first");
    ExpectPlacement(out.second, c.b, "second");
}

// A front of 100 x 50 and a rear of 80 x 40 unless a case says otherwise;
// RGB line steps are 300 and 240.
const LayoutCase kLayouts[] = {
    {"SideBySide",
     {100, 50, 300},
     {80, 40, 240},
     3,
     0,
     0,
     0,
     0,
     0,
     0,
     180,
     50,
     {0, 0, 100, 50, 0, 0, 100, 50, 0, 0, 3, 300},
     {100, 0, 80, 50, 0, 0, 80, 40, 0, 0, 3, 240}},
    // The front is turned by 180 degrees in a stacked merge.
    {"Stacked",
     {100, 50, 300},
     {80, 40, 240},
     3,
     1,
     0,
     0,
     0,
     0,
     0,
     100,
     90,
     {0, 0, 100, 50, 0, 0, 100, 50, 99, 49, -3, -300},
     {0, 50, 100, 40, 0, 0, 80, 40, 0, 0, 3, 240}},
    {"StackedNoFlip",
     {100, 50, 300},
     {80, 40, 240},
     3,
     1,
     0,
     0,
     0,
     1,
     0,
     100,
     90,
     {0, 0, 100, 50, 0, 0, 100, 50, 0, 0, 3, 300},
     {0, 50, 100, 40, 0, 0, 80, 40, 0, 0, 3, 240}},
    // Merge angle 180 on a narrower front: its area is the bottom 40 lines
    // and its image the right 80 columns; the flip and the merge angle
    // cancel on it.
    {"StackedMerge180",
     {80, 40, 240},
     {100, 50, 300},
     3,
     1,
     0,
     0,
     180,
     0,
     0,
     100,
     90,
     {0, 50, 100, 40, 20, 0, 100, 40, 0, 0, 3, 240},
     {0, 0, 100, 50, 0, 0, 100, 50, 99, 49, -3, -300}},
    // The rear at 270 plus 180 is read at 90: from (0, h - 1) up the
    // columns.
    {"SideBySideMerge180Rear270",
     {100, 50, 300},
     {80, 40, 240},
     3,
     0,
     0,
     270,
     180,
     0,
     0,
     140,
     80,
     {40, 0, 100, 80, 0, 30, 100, 80, 99, 49, -3, -300},
     {0, 0, 40, 80, 0, 0, 40, 80, 0, 39, -240, 3}},
    {"StackedMerge270Front90",
     {100, 50, 300},
     {80, 40, 240},
     3,
     1,
     90,
     0,
     270,
     0,
     0,
     140,
     80,
     {0, 0, 100, 80, 0, 30, 100, 80, 99, 49, -3, -300},
     {100, 0, 40, 80, 0, 0, 40, 80, 79, 0, 240, -3}},
    // At 90 the images sit at the right of their areas.
    {"SideBySideMerge90",
     {100, 50, 300},
     {80, 40, 240},
     3,
     0,
     0,
     0,
     90,
     0,
     0,
     50,
     180,
     {0, 0, 50, 100, 0, 0, 50, 100, 0, 49, -300, 3},
     {0, 100, 50, 80, 10, 0, 50, 80, 0, 39, -240, 3}},
    // The rear goes first and takes the rear's angle along; here the first
    // side is the 80 x 40 rear.
    {"InvertedSideBySide",
     {80, 40, 240},
     {100, 50, 300},
     3,
     0,
     0,
     90,
     0,
     0,
     1,
     140,
     80,
     {0, 0, 40, 80, 0, 0, 40, 80, 0, 39, -240, 3},
     {40, 0, 100, 80, 0, 0, 100, 50, 0, 0, 3, 300}},
    // Grey sides with padded line steps: the walks step by the side's own
    // line step and one byte.
    {"GreyPaddedSteps",
     {100, 50, 104},
     {80, 40, 96},
     1,
     0,
     0,
     270,
     180,
     0,
     0,
     140,
     80,
     {40, 0, 100, 80, 0, 30, 100, 80, 99, 49, -1, -104},
     {0, 0, 40, 80, 0, 0, 40, 80, 0, 39, -96, 1}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CdcsMergeLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

// A layout left by an earlier sheet, as garbage.
CSOutputInfo Stale()
{
    CSOutputInfo out;
    std::memset(&out, 0x7B, sizeof out);
    return out;
}

bool AllZero(const CSOutputInfo& out)
{
    static const CSOutputInfo zero{};
    return std::memcmp(&out, &zero, sizeof out) == 0;
}

struct RefusalCase {
    const char* name;
    int firstReady, secondReady;
    Side first, second;
    int32_t frontAngle, rearAngle, mergeAngle;
    int result;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c)
{
    return os << c.name;
}

class CdcsMergeLayoutRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Every refusal leaves the whole layout cleared, so nothing stale can be
// drawn from it.
TEST_P(CdcsMergeLayoutRefusal, ClearsTheLayout)
{
    const RefusalCase& c = GetParam();
    CSImageInfo info{};
    info.lBytesPerPixel = 3;
    info.lBitsPerSample = 8;
    info.nFrontRotateAngle = c.frontAngle;
    info.nRearRotateAngle = c.rearAngle;
    info.nMergeRotateAngle = c.mergeAngle;
    CSImage first = ReadySide(c.first);
    CSImage second = ReadySide(c.second);
    first.nIsReady = c.firstReady;
    second.nIsReady = c.secondReady;
    for (int vertical : {0, 1}) {
        CSOutputInfo out = Stale();
        EXPECT_EQ(cdcsGetCSSize(&info, &first, &second, &out, vertical), c.result);
        EXPECT_TRUE(AllZero(out));
    }
}

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

const RefusalCase kRefusals[] = {
    {"RearMissing", 1, 0, {100, 50, 300}, {80, 40, 240}, 0, 0, 0, CDC_WAIT_REAR_SIDE},
    {"FrontMissing", 0, 1, {100, 50, 300}, {80, 40, 240}, 0, 0, 0, CDC_WAIT_REAR_SIDE},
    {"EmptyFirstWidth", 1, 1, {0, 50, 300}, {80, 40, 240}, 0, 0, 0, CDC_NO_OUTPUT_SIZE},
    {"EmptySecondHeight", 1, 1, {100, 50, 300}, {80, 0, 240}, 0, 0, 0, CDC_NO_OUTPUT_SIZE},
    {"MergeAngle45", 1, 1, {100, 50, 300}, {80, 40, 240}, 0, 0, 45, CDC_NO_OUTPUT_SIZE},
    {"MergeAngle360", 1, 1, {100, 50, 300}, {80, 40, 240}, 0, 0, 360, CDC_NO_OUTPUT_SIZE},
    {"FrontAngle45", 1, 1, {100, 50, 300}, {80, 40, 240}, 45, 0, 0, CDC_NO_OUTPUT_SIZE},
    {"RearAngleMinus90", 1, 1, {100, 50, 300}, {80, 40, 240}, 0, -90, 0, CDC_NO_OUTPUT_SIZE},
    // Both ways the merged edge would pass the int32 range.
    {"Oversized", 1, 1, {kMaxInt, kMaxInt, 1}, {kMaxInt, kMaxInt, 1}, 0, 0, 0, CDC_NO_OUTPUT_SIZE},
};

INSTANTIATE_TEST_SUITE_P(Cases, CdcsMergeLayoutRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

class CdcsMergeLayoutLog : public DebugFolderTest {};

TEST_F(CdcsMergeLayoutLog, NamesTheWaitAndTheSize)
{
    nDebugLevel = 5;
    CSImageInfo info{};
    info.lBytesPerPixel = 3;
    CSImage first = ReadySide({100, 50, 300});
    CSImage second{};
    CSOutputInfo out{};
    EXPECT_EQ(cdcsGetCSSize(&info, &first, &second, &out, 0), CDC_WAIT_REAR_SIDE);
    second = ReadySide({80, 40, 240});
    info.nMergeRotateAngle = 30;
    EXPECT_EQ(cdcsGetCSSize(&info, &first, &second, &out, 0), CDC_NO_OUTPUT_SIZE);
    info.nMergeRotateAngle = 0;
    EXPECT_EQ(cdcsGetCSSize(&info, &first, &second, &out, 0), CDC_SUCCESS);
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"cdcsGetCSSize Warning!! Wait rear side.\n", "cdcsGetCSSize MSGOut: 104\n",
          "cdcsGetCSSize Error!! Wrong oriented angle.\n", "cdcsGetCSSize MSGOut: -7\n",
          "cdcsGetCSSize Out: ImageOut->nWidth=180\n", "cdcsGetCSSize Out: ImageOut->nHeight=50\n",
          "cdcsGetCSSize MSGOut: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("[CDCSReadData:"), std::string::npos);
}

}  // namespace

// Carrier-sheet recognition called directly on drawn headers: the sample
// image and edge map of one side on the carrier record set, at 100 dpi and
// a skew of 0 unless a case says otherwise. A header's cells are drawn
// from the fixture kit's templates; its bar is a line of edge pixels.
#include "AllocatorHooks.h"
#include "BorderScene.h"
#include "CarrierSheet.h"
#include "CropTestSupport.h"
#include "DebugFixture.h"

#include "crop/carrier/CdcsHeaderLines.h"
#include "crop/carrier/CdcsRecognition.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using croptest::BorderScene;

namespace {

constexpr int kRes = 100;
constexpr uint8_t kHeaderDark = 60, kCellLight = 235, kBody = 215, kBand = 15;
constexpr uint8_t kEdge = 0x80;
constexpr double kPitch = 12.5;  // a cell in pixels
constexpr int kUnset = -7;

// Round as the recognition does: trunc(x + 0.5).
int Round(double x)
{
    return static_cast<int>(x + 0.5);
}

struct Outputs {
    int sheet = kUnset, invert = kUnset, lx = kUnset, ly = kUnset, rx = kUnset, ry = kUnset;
    double height = -1.0;
};

enum class Family { Types12, Type5, Types34 };

// One side's analysis drawn by the test, installed as the carrier set's
// analysis for the life of the object.
class HeaderSide {
public:
    HeaderSide(int width, int height) : scene(width, height)
    {
        croptest::ResetEngineRecords();
        for (uint8_t& p : scene.sample)
            p = kHeaderDark;
        cdcSetCarrierSheetMode(1);
        info().SampleWidth = width;
        Install();
    }
    ~HeaderSide()
    {
        *cdcGetCDCInfo() = CDCInfo{};
        cdcSetCarrierSheetMode(0);
    }
    CDCInfo& info() { return *cdcGetCDCInfo(); }
    void Install()
    {
        CDCInfo& I = *cdcGetCDCInfo();
        I = scene.info;
        I.nBorderPos_T_X = scene.width / 2;
        I.nBorderPos_T_Y = top;
    }

    // Pixel columns of header cell m of a pattern starting at `left`.
    void FillCell(int m, int fromRow, int toRow, uint8_t value)
    {
        for (int x = 0; x < scene.width; ++x)
            if (std::floor((x - left) / kPitch) == m)
                for (int y = std::max(0, fromRow); y < std::min(scene.height, toRow); ++y)
                    scene.Sample(x, y) = value;
    }
    // Row r's distance below the header top in lines.
    int RowLine(Family f, int r) const
    {
        const double inch[2][2] = {{0.345, 0.69}, {0.236, 0.472}};
        return Round(inch[f == Family::Type5 ? 1 : 0][r] * kRes);
    }
    void LightCell(Family f, int r, int m, uint8_t value = kCellLight)
    {
        const int line = headerTop + RowLine(f, r);
        FillCell(m, line - 2, line + 8, value);
    }
    // The family's cells (types 1/2 or 5), the bar 0.835 inch below.
    void DrawCells(Family f, bool reversed = false)
    {
        const int type = f == Family::Type5 ? 5 : 1;
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < qtxtest::carrier::kCells; ++k)
                if (qtxtest::CarrierTemplate(type, r)[static_cast<size_t>(reversed ? 67 - k : k)] ==
                    1)
                    LightCell(f, r, k);
        DrawBar(headerTop + Round(0.835 * kRes), left, left + 850);
        Body(headerTop + Round(0.835 * kRes) + 1);
    }
    // Types 3/4: the dark band from 0.06 to 0.415 inch, the bar at 0.475.
    void DrawBand(int length)
    {
        Body(0);
        for (int y = headerTop + 6; y < headerTop + 42; ++y)
            for (int x = static_cast<int>(left); x < left + length && x < scene.width; ++x)
                scene.Sample(x, y) = kBand;
        DrawBar(headerTop + Round(0.475 * kRes), left, left + length);
    }
    void DrawBar(int line, double from, double to)
    {
        for (int x = std::max(0, static_cast<int>(from)); x < to && x < scene.width; ++x)
            scene.Edge(x, line) = kEdge;
    }
    void Body(int fromRow)
    {
        for (int y = fromRow; y < scene.height; ++y)
            for (int x = 0; x < scene.width; ++x)
                scene.Sample(x, y) = kBody;
    }

    int Recognise(Family f, int mask, Outputs& o, int rear = 0, int duplex = 0)
    {
        switch (f) {
        case Family::Types12:
            return cdcsCSRecognition_T1T2(0, rear, duplex, mask, &o.sheet, &o.invert, &o.lx, &o.ly,
                                          &o.rx, &o.ry, &o.height);
        case Family::Type5:
            return cdcsCSRecognition_T5(0, rear, duplex, mask, &o.sheet, &o.invert, &o.lx, &o.ly,
                                        &o.rx, &o.ry, &o.height);
        case Family::Types34:
            return cdcsCSRecognition_T3T4(rear, duplex, mask, &o.sheet, &o.invert, &o.lx, &o.ly,
                                          &o.rx, &o.ry, &o.height);
        }
        return 0;
    }

    BorderScene scene;
    double left = 25.0;  // the pattern's left end, pixels
    int top = 40;        // the top border point's row
    int headerTop = 40;  // where the header is drawn
};

// The pattern ends for a forward match at shift j (cells of 1/8 inch).
int LeftEnd(int j, double endInch = 0.0)
{
    return Round(((j + 0.5) * 0.125 + endInch) * kRes);
}
int RightEnd(int j, double endInch = 0.0)
{
    return Round(((j + 68) * 0.125 + 0.093 + endInch) * kRes);
}

TEST(CdcsRecognition, CellFamiliesFindTheirHeaderForwardAndReversed)
{
    struct Case {
        Family family;
        int mask;
        bool reversed;
        int sheet, invert;
    };
    // The pattern starts 2 cells in: a forward match at shift 2; a reversed
    // one reads its cells from the other end (shift 2 - 1 as j + 68 - k).
    const Case cases[] = {
        {Family::Types12, 1, false, 1, 0},  {Family::Types12, 1, true, 1, 1},
        {Family::Types12, 25, false, 1, 0}, {Family::Type5, 17, false, 17, 1},
        {Family::Type5, 17, true, 17, 0},   {Family::Type5, 25, false, 17, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << static_cast<int>(c.family) << " mask "
                                        << c.mask << " reversed " << c.reversed);
        HeaderSide side(1000, 300);
        side.DrawCells(c.family, c.reversed);
        side.Install();
        Outputs o;
        ASSERT_EQ(side.Recognise(c.family, c.mask, o), CDC_SUCCESS);
        EXPECT_EQ(o.sheet, c.sheet);
        EXPECT_EQ(o.invert, c.invert);
        const int j = c.reversed ? 1 : 2;
        EXPECT_EQ(o.lx, LeftEnd(j));
        EXPECT_EQ(o.rx, RightEnd(j));
        EXPECT_EQ(o.ly, 40);
        EXPECT_EQ(o.ry, 40);
        EXPECT_EQ(o.height, 0.835);
        EXPECT_EQ(side.info().nBorderPos_T_Y, 40);
    }
}

TEST(CdcsRecognition, MaskSelectsTheFamilies)
{
    struct Case {
        Family family;
        int mask;
        bool runs;
    };
    const Case cases[] = {
        {Family::Types12, 0, true},  {Family::Types12, 2, true},   {Family::Types12, 25, true},
        {Family::Types12, 4, false}, {Family::Types12, 16, false}, {Family::Type5, 25, true},
        {Family::Type5, 2, false},   {Family::Type5, 16, false},   {Family::Type5, 4, false},
        {Family::Types34, 25, true}, {Family::Types34, 5, true},   {Family::Types34, 2, false},
        {Family::Types34, 4, false}, {Family::Types34, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "family " << static_cast<int>(c.family) << " mask " << c.mask);
        HeaderSide side(1000, 300);
        Outputs o;
        ASSERT_EQ(side.Recognise(c.family, c.mask, o), CDC_SUCCESS);
        // A family that runs writes its (empty) result; one skipped writes nothing.
        EXPECT_EQ(o.sheet, c.runs ? 0 : kUnset);
        EXPECT_EQ(o.height, c.runs ? (c.family == Family::Types34 ? 0.475 : 0.835) : -1.0);
    }
}

// Mask 2: type 2 skips template cell 0, so its limit is 104, and moves the
// forward pattern's left end 0.197 inch in. Cell 0 of both rows drawn
// light and 12 further wrong cells score 103 with cell 0 and 105 without.
TEST(CdcsRecognition, TypeTwoSkipsTheFirstCellAndShiftsItsEnd)
{
    for (int mask : {1, 2}) {
        HeaderSide side(1000, 300);
        side.DrawCells(Family::Types12);
        side.LightCell(Family::Types12, 0, 0);
        side.LightCell(Family::Types12, 1, 0);
        for (int m = 20; m < 32; ++m)
            side.LightCell(Family::Types12, 1, m);
        side.Install();
        Outputs o;
        ASSERT_EQ(side.Recognise(Family::Types12, mask, o), CDC_SUCCESS);
        if (mask == 1) {
            EXPECT_EQ(o.sheet, 0);
            EXPECT_EQ(o.lx, 0);
        } else {
            EXPECT_EQ(o.sheet, 2);
            EXPECT_EQ(o.invert, 0);
            EXPECT_EQ(o.lx, LeftEnd(2, 0.197));
            EXPECT_EQ(o.rx, RightEnd(2));
        }
    }
}

TEST(CdcsRecognition, BarHalfAnInchBelowTheTopIsFoundByTheRetry)
{
    for (Family f : {Family::Types12, Family::Type5}) {
        HeaderSide side(1000, 300);
        side.headerTop = side.top + 50;
        side.DrawCells(f);
        // The bar that the retry takes as the header top.
        side.DrawBar(side.top + 50, 0, 1000);
        side.Install();
        Outputs o;
        ASSERT_EQ(side.Recognise(f, f == Family::Type5 ? 17 : 1, o), CDC_SUCCESS);
        EXPECT_EQ(o.sheet, f == Family::Type5 ? 17 : 1);
        EXPECT_EQ(o.ly, side.top + 50);
        EXPECT_EQ(side.info().nBorderPos_T_Y, side.top + 50);
    }
}

TEST(CdcsRecognition, FirstWindowTakesTheHeaderTopAboveTheBar)
{
    // The detected top lies 0.1 inch above the sheet: the first window's
    // bar puts the header top back onto the sheet's top.
    HeaderSide side(1000, 300);
    side.top = 30;
    side.DrawCells(Family::Types12);
    side.Install();
    Outputs o;
    ASSERT_EQ(side.Recognise(Family::Types12, 1, o), CDC_SUCCESS);
    EXPECT_EQ(o.sheet, 1);
    EXPECT_EQ(o.ly, 40);
    EXPECT_EQ(side.info().nBorderPos_T_Y, 40);
}

TEST(CdcsRecognition, ReferenceBoxTooLightEndsTheCellFamilies)
{
    struct Case {
        Family family;
        int mean;
        bool found;
    };
    // Types 1/2 need mean + 28 below 197, type 5 mean + 24.
    const Case cases[] = {{Family::Types12, 168, true},
                          {Family::Types12, 169, false},
                          {Family::Type5, 172, true},
                          {Family::Type5, 173, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mean " << c.mean);
        HeaderSide side(1000, 300);
        side.DrawCells(c.family);
        const int boxTop = 40 + Round((c.family == Family::Type5 ? 0.392 : 0.61) * kRes);
        for (int y = boxTop; y < boxTop + 8; ++y)
            for (int x = 480; x <= 520; ++x)
                side.scene.Sample(x, y) = static_cast<uint8_t>(c.mean);
        side.Install();
        Outputs o;
        ASSERT_EQ(side.Recognise(c.family, c.family == Family::Type5 ? 17 : 1, o), CDC_SUCCESS);
        EXPECT_EQ(o.sheet != 0, c.found);
    }
}

// A stretch of 30 light cells counts as 8: with the header's 9 light cells,
// two runs of 4 and a run of 2 the rows show 9 + 30 - 22 + 10 = 27 light
// cells (found); a run of 3 instead of 2 makes 28 (too many).
TEST(CdcsRecognition, LongLightStretchCountsAsEightCells)
{
    for (int lastRun : {2, 3}) {
        HeaderSide side(1500, 300);
        side.DrawCells(Family::Types12);
        int m = 70;
        for (int run : {30, 4, 4, lastRun}) {
            for (int i = 0; i < run; ++i)
                side.LightCell(Family::Types12, 1, m++);
            ++m;
        }
        side.Install();
        Outputs o;
        ASSERT_EQ(side.Recognise(Family::Types12, 1, o), CDC_SUCCESS);
        EXPECT_EQ(o.sheet, lastRun == 2 ? 1 : 0);
    }
}

// The match reads cells -8 .. count + 67 of its rows: patterns at both ends
// of a row (ASan checks the reads).
TEST(CdcsRecognition, PatternsAtBothEndsOfTheCellRow)
{
    struct Case {
        double left;
        int shift;
    };
    // 1000 pixels make 80 cells: a pattern cut two cells at the left starts at
    // shift -2; one ending at the right side at shift 12.
    const Case cases[] = {{-25.0, -2}, {150.0, 12}};
    for (const Case& c : cases) {
        for (Family f : {Family::Types12, Family::Type5}) {
            for (bool reversed : {false, true}) {
                SCOPED_TRACE(testing::Message() << "left " << c.left << " reversed " << reversed);
                HeaderSide side(1000, 300);
                side.left = c.left;
                side.DrawCells(f, reversed);
                side.Install();
                Outputs o;
                ASSERT_EQ(side.Recognise(f, f == Family::Type5 ? 17 : 1, o), CDC_SUCCESS);
                EXPECT_NE(o.sheet, 0);
                EXPECT_EQ(o.lx, LeftEnd(c.shift - (reversed ? 1 : 0)));
            }
        }
    }
}

TEST(CdcsRecognition, BandFamilyFindsTheBandOnWideSides)
{
    struct Case {
        int mask;
        int length;
        int sheet;
    };
    // Type 3 (0x1 with 0x4) looks for 8.593 inch, otherwise 8.396.
    const Case cases[] = {{5, 859, 5}, {25, 840, 9}, {8, 840, 8}, {5, 800, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " band " << c.length);
        HeaderSide side(1000, 300);
        side.left = 60;
        side.top = 37;  // the bar 0.51 inch below
        side.DrawBand(c.length);
        side.Install();
        Outputs o;
        ASSERT_EQ(side.Recognise(Family::Types34, c.mask, o), CDC_SUCCESS);
        EXPECT_EQ(o.sheet, c.sheet);
        EXPECT_EQ(o.invert, 0);
        EXPECT_EQ(o.height, 0.475);
        if (c.sheet != 0) {
            EXPECT_EQ(o.lx, 60);
            EXPECT_EQ(o.rx, 60 + c.length);
            EXPECT_EQ(o.ly, 40);
            EXPECT_EQ(side.info().nBorderPos_T_Y, 40);
        }
    }
}

class CdcsRecognitionLog : public DebugFolderTest {};

TEST_F(CdcsRecognitionLog, BandFamilyNeverReadsASideOfSixInchesOrLess)
{
    for (int width : {600, 601}) {
        HeaderSide side(width, 300);
        side.left = 0;
        side.DrawBand(width);
        side.Install();
        nDebugLevel = 0x80000006u;
        Outputs o;
        ASSERT_EQ(side.Recognise(Family::Types34, 8, o), CDC_SUCCESS);
        nDebugLevel = 0;
        EXPECT_EQ(o.sheet, 0);
        const std::string log = Text("DebugLog.Log");
        EXPECT_NE(log.find("Get the sample bar positions of Carrier sheet patterns."),
                  std::string::npos);
        EXPECT_EQ(log.find("Get sample projection.") != std::string::npos, width == 601);
        std::remove(folder.file("DebugLog.Log").c_str());
    }
}

TEST_F(CdcsRecognitionLog, OutputsAndTheNewTopAreLogged)
{
    HeaderSide side(1000, 300);
    side.top = 30;
    side.DrawCells(Family::Types12);
    side.Install();
    nDebugLevel = 0x80000005u;
    Outputs o;
    ASSERT_EQ(side.Recognise(Family::Types12, 1, o), CDC_SUCCESS);
    nDebugLevel = 0;
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"cdcsCSRecognition_T1T2 In\n", "CS Recognition - IsCarrierSheet: 1\n",
          "CS Recognition - IsCSInvert: 0\n", "CS Recognition - CSLeftY: 40\n",
          "CS Recognition - CSPtnHeight: 0.835000\n", "CS Recognition - New PosY of Top: 40\n",
          "cdcsCSRecognition_T1T2 MSGOut: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("[CDCSRecognition:"), std::string::npos);
}

TEST(CdcsRecognition, RearOfAPairOnlyMovesTheTop)
{
    for (int stored : {1, 0}) {
        HeaderSide side(1000, 300);
        side.top = 30;
        side.DrawCells(Family::Types12);
        side.Install();
        Outputs o;
        o.sheet = stored;
        ASSERT_EQ(side.Recognise(Family::Types12, 1, o, 1, 1), CDC_SUCCESS);
        EXPECT_EQ(o.sheet, stored);
        EXPECT_EQ(o.invert, kUnset);
        EXPECT_EQ(o.lx, kUnset);
        EXPECT_EQ(o.height, -1.0);
        EXPECT_EQ(side.info().nBorderPos_T_Y, stored != 0 ? 40 : 30);
    }
}

TEST(CdcsRecognition, NullOutputsAreNotWrittenButTheTopMoves)
{
    HeaderSide side(1000, 300);
    side.top = 30;
    side.DrawCells(Family::Types12);
    side.Install();
    EXPECT_EQ(cdcsCSRecognition_T1T2(0, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr),
              CDC_SUCCESS);
    EXPECT_EQ(side.info().nBorderPos_T_Y, 40);
}

TEST(CdcsRecognition, SideToBeResetIsLeftAlone)
{
    HeaderSide side(1000, 300);
    side.DrawCells(Family::Types12);
    side.Install();
    side.info().nNeedReset[0] = 1;
    Outputs o;
    for (Family f : {Family::Types12, Family::Type5, Family::Types34})
        ASSERT_EQ(side.Recognise(f, 25, o), CDC_SUCCESS);
    EXPECT_EQ(o.sheet, kUnset);
    EXPECT_EQ(o.height, -1.0);
}

TEST(CdcsRecognition, SkewedHeaderIsReadAlongItsLines)
{
    // At 1 degree the rows tilt by 1/57 of a pixel a column; the header is
    // drawn along the same tilted lines as the recognition reads them.
    HeaderSide side(1000, 300);
    side.DrawCells(Family::Types12);
    side.Install();
    const double angle = 1.0;
    const double t = std::tan(-angle * 0.01745329);
    // Shift every column's pixels and edges by its line offset.
    BorderScene flat = side.scene;
    const int slope = Round(t * 4096);
    for (int x = 0; x < 1000; ++x) {
        const int o = (2048 + (x - 500) * slope) >> 12;
        for (int y = 0; y < 300; ++y) {
            const int from = y - o;
            side.scene.Sample(x, y) = from >= 0 && from < 300 ? flat.Sample(x, from) : kHeaderDark;
            side.scene.Edge(x, y) = from >= 0 && from < 300 ? flat.Edge(x, from) : 0;
        }
    }
    side.Install();
    side.info().dAngleLast[0] = angle;
    Outputs o;
    ASSERT_EQ(side.Recognise(Family::Types12, 1, o), CDC_SUCCESS);
    EXPECT_EQ(o.sheet, 1);
    EXPECT_EQ(o.ly, Round((o.lx - 500) * t) + 40);
}

TEST(CdcsHeaderLines, OffsetsFollowTheTiltAndVanishAtZero)
{
    int32_t offsets[1001];
    cdcsFillLineOffsets(offsets, 1001, 0.0);
    for (int32_t o : offsets)
        EXPECT_EQ(o, 0);
    const double t = std::tan(-1.0 * 0.01745329);
    cdcsFillLineOffsets(offsets, 1001, t);
    // round(t x 4096) = trunc(-71.5 + 0.5) = -71; column 1000 is 500 right
    // of the centre: floor((2048 - 35500) / 4096) = -9; column 0: 9.
    EXPECT_EQ(offsets[1000], -9);
    EXPECT_EQ(offsets[0], 9);
    EXPECT_EQ(offsets[500], 0);
}

}  // namespace

namespace {

class CdcsRecognitionMemory : public FailingAllocator {};

TEST_F(CdcsRecognitionMemory, FailedFirstAttemptStillRetriesAndBandFamilyFails)
{
    {
        HeaderSide side(1000, 300);
        side.DrawCells(Family::Types12);
        side.Install();
        FailAllocation(1);
        Outputs o;
        // The first attempt's cell rows fail; the retry's window finds no bar
        // and reads the header at the top line, which is where it lies.
        EXPECT_EQ(side.Recognise(Family::Types12, 1, o), CDC_SUCCESS);
        EXPECT_EQ(o.sheet, 1);
    }
    for (int request : {1, 2}) {
        HeaderSide side(1000, 300);
        side.left = 60;
        side.top = 37;
        side.DrawBand(840);
        side.Install();
        FailAllocation(request);
        Outputs o;
        EXPECT_EQ(side.Recognise(Family::Types34, 8, o), CDC_NO_MEMORY);
        EXPECT_EQ(o.sheet, 0);
        EXPECT_EQ(o.lx, 0);
        EXPECT_EQ(o.height, -1.0);
        EXPECT_EQ(side.info().nBorderPos_T_Y, 37);
    }
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace

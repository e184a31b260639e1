// The detector's entry and the page driver's frame, on small pages drawn
// here: the degree's conversion, the area modes and the inputs as logged,
// the refused pointers, the hooks InitializeLib binds, the driver's choices
// over hand-built contour tables, every work area failing in turn, the font
// table's life, and pages on which nothing votes.
#include "orientation/AOMainSteps.h"
#include "orientation/Orientation.h"
#include "orientation/preprocess/AOPreprocess.h"
#include "orientation/records/AOTableAllocate.h"

#include "frame/Public.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "RecognitionKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace {

// Angle type 0 rounds to the nearest quarter turn with the boundary at 45: 44.999 still gives 0,
// 45 gives 11520, and 315 wraps back to 0.
constexpr int32_t kQuarters = 0;
// Angle type 1 keeps whole degrees and drops the fraction, so 90.9 gives 11520, the same value as
// a quarter turn of 90; 359 gives 45952, 128 for each degree as the table's cases show.
constexpr int32_t kWholeDegrees = 1;
// Blank pages answer 0, so a refused call is only told apart from a computed 0 if the output
// starts at some other value.
constexpr int32_t kUntouched = 777;  // an angle the detector must not overwrite
// Written by AOP_Main. Its absence after a call shows that the entry refused the call before
// handing it to the driver.
constexpr const char* kDriverLog = "AOP_Debug.txt";
// Holds the entry's "[AO_D]" lines and the driver's "[AO_P]" threshold and vote lines.
constexpr const char* kTraceLog = "DebugLog.Log";

// Counts every occurrence. The search restarts one character after each hit, so overlapping hits
// count: "aa" in "aaa" counts 2.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A page of one byte value, held outside the library's allocator so the
// hooks count only the detector's requests.
struct PlainPage {
    int32_t bits, width, height, bytesPerLine;
    std::vector<uint8_t> bytes;

    // Rows have no padding. A 1-bit row packs 8 pixels a byte, rounded up (width 900 gives 113
    // bytes). Other depths take whole bytes per pixel (24 bits and width 120 give 360, the
    // BytesPerLine the driver logs).
    PlainPage(int32_t b, int32_t w, int32_t h, uint8_t fill = 255)
        : bits(b), width(w), height(h), bytesPerLine(b == 1 ? (w + 7) / 8 : w * ((b + 7) / 8)),
          bytes(static_cast<size_t>(bytesPerLine) * static_cast<size_t>(h), fill)
    {}
    // Black squares of side 40 with a 3-pixel ring, 60 pixels apart, in
    // an 8-bit page: shapes of far more than 32 outline points.
    void DrawRings(int32_t count)
    {
        // Eight squares fill a row before the next row starts 60 pixels lower: square 9 sits at
        // (160, 160). Twenty-four squares reach x 560 and y 260, so the page must be larger than
        // that. The index assumes one byte per pixel.
        for (int32_t k = 0; k < count; ++k) {
            const int32_t x0 = 100 + (k % 8) * 60, y0 = 100 + (k / 8) * 60;
            // Only pixels within 3 of an edge of the 40-pixel square are set to 0, which leaves a
            // 34 by 34 inside at the fill value and gives each square an inner outline as well as
            // an outer one.
            for (int32_t y = y0; y < y0 + 40; ++y)
                for (int32_t x = x0; x < x0 + 40; ++x)
                    if (x < x0 + 3 || x >= x0 + 37 || y < y0 + 3 || y >= y0 + 37)
                        bytes[static_cast<size_t>(y) * bytesPerLine + x] = 0;
        }
    }
};

struct Call {
    int32_t code;
    int32_t angle;
};

// Passes null for both result-size pointers. A negative bits uses the page's own depth, and any
// other value overrides it, so a caller can log a depth that differs from the buffer's layout.
Call Detect(PlainPage& page, uint32_t mode = 0, int32_t angleType = kQuarters,
            const int32_t (&area)[4] = {0, 0, 0, 0}, int32_t bits = -1, int32_t xRes = 300)
{
    // The angle starts at kUntouched, so a call that fails or is refused leaves it visibly
    // unwritten.
    Call c{0, kUntouched};
    c.code = KWDetectAngle(page.bytes.data(), &c.angle, bits < 0 ? page.bits : bits, page.width,
                           page.height, page.bytesPerLine, xRes, nullptr, nullptr, angleType, mode,
                           area[0], area[1], area[2], area[3]);
    return c;
}

class DetectorLog : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        // The logs these tests read are written at this level.
        nDebugLevel = 1;
    }
    // Inputs reads the first "Input:" block in the file. Without this removal a later run in a
    // loop would be compared against the earlier run's block.
    void ClearLogs()
    {
        std::remove(folder.file(kDriverLog).c_str());
        std::remove(folder.file(kTraceLog).c_str());
    }
    // The driver's log from "Input:" to before its next line that is not
    // an input line: the areas as the driver received them.
    std::string Inputs() const
    {
        // The end marker is searched from the start of the text, not after "Input:". If either
        // marker is missing, an empty string comes back, and a missing log then compares equal
        // only to another missing one.
        const std::string text = Text(kDriverLog);
        const size_t from = text.find("Input:\n");
        const size_t to = text.find("AvoidAreaEndY: ");
        if (from == std::string::npos || to == std::string::npos)
            return "";
        // The length reaches one past the newline that ends the AvoidAreaEndY line, so the
        // returned block includes that line.
        return text.substr(from, text.find('\n', to) + 1 - from);
    }
};

}  // namespace

// --- The degree's conversion ----------------------------------------------------

TEST(DetectorAngle, DegreesConvertToQuartersAndToWholeDegrees)
{
    // NaN gives 0 for every angle type in the table below.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double degree;
        int32_t type;
        int32_t angle;
    } cases[] = {{44, kQuarters, 0},
                 {45, kQuarters, 11520},
                 {134, kQuarters, 11520},
                 {135, kQuarters, 23040},
                 {180, kQuarters, 23040},
                 {225, kQuarters, 34560},
                 {314, kQuarters, 34560},
                 {315, kQuarters, 0},
                 {359, kQuarters, 0},
                 {44.999, kQuarters, 0},
                 {nan, kQuarters, 0},
                 {0, kWholeDegrees, 0},
                 {359, kWholeDegrees, 45952},
                 {90.9, kWholeDegrees, 11520},
                 {nan, kWholeDegrees, 0},
                 {nan, 7, 0},
                 {180, -3, 23040}};
    for (const auto& c : cases)
        EXPECT_EQ(aoDegreeToAngle(c.degree, c.type), c.angle) << c.degree << " type " << c.type;
}

// The cases fit a0 = (360 - degree) mod 360, with a180, a270 and a90 adding 180, 270 and 90 mod
// 360. For degree 271: a0 = 89, a180 = 269, a270 = 359, a90 = 179.
TEST(DetectorAngle, FourReadingsOfATextLineDegree)
{
    const struct {
        int32_t degree, a0, a180, a270, a90;
    } cases[] = {{0, 0, 180, 270, 90},
                 {90, 270, 90, 180, 0},
                 {359, 1, 181, 271, 91},
                 {271, 89, 269, 359, 179}};
    for (const auto& c : cases) {
        const AOPFourAngles q = aoFourAngles(c.degree);
        EXPECT_EQ(q.a0, c.a0) << c.degree;
        EXPECT_EQ(q.a180, c.a180) << c.degree;
        EXPECT_EQ(q.a270, c.a270) << c.degree;
        EXPECT_EQ(q.a90, c.a90) << c.degree;
    }
}

// Odd modes 1, 3 and 5 set quality 1. Modes 2 and 3 take the assigned area as given. Modes 4 and 5
// assign the whole page (0..199, 0..99) and take the given area as the avoided one. Mode 255 is
// odd yet gives quality 0, so any mode above 5 falls back entirely to mode 0 rather than reading
// single bits.
TEST(DetectorAngle, AreaModesChooseQualityAndAreas)
{
    const struct {
        uint32_t mode;
        AOAreaRequest want;
    } cases[] = {
        {0, {0, 0, 0, 199, 99, 0, 0, 0, 0}},          {1, {1, 0, 0, 199, 99, 0, 0, 0, 0}},
        {2, {0, 10, 20, 30, 40, 0, 0, 0, 0}},         {3, {1, 10, 20, 30, 40, 0, 0, 0, 0}},
        {4, {0, 0, 0, 199, 99, 10, 20, 30, 40}},      {5, {1, 0, 0, 199, 99, 10, 20, 30, 40}},
        {6, {0, 0, 0, 199, 99, 0, 0, 0, 0}},          {255, {0, 0, 0, 199, 99, 0, 0, 0, 0}},
        {0xFFFFFFFFu, {0, 0, 0, 199, 99, 0, 0, 0, 0}}};
    for (const auto& c : cases) {
        const AOAreaRequest r = aoAreaMode(c.mode, 200, 100, 10, 20, 30, 40);
        // Both structures are flattened in the same field order, so a failure names the mode and
        // the field index.
        const int32_t got[] = {r.quality,      r.assignedStrX, r.assignedStrY,
                               r.assignedEndX, r.assignedEndY, r.avoidStrX,
                               r.avoidStrY,    r.avoidEndX,    r.avoidEndY};
        const int32_t want[] = {c.want.quality,      c.want.assignedStrX, c.want.assignedStrY,
                                c.want.assignedEndX, c.want.assignedEndY, c.want.avoidStrX,
                                c.want.avoidStrY,    c.want.avoidEndX,    c.want.avoidEndY};
        for (size_t i = 0; i < sizeof got / sizeof got[0]; ++i)
            EXPECT_EQ(got[i], want[i]) << "mode " << c.mode << " field " << i;
    }
}

// --- Modes and inputs, as logged ----------------------------------------------------

TEST_F(DetectorLog, ModesOutsideTheTableLogTheWholePageAreasOfModeZero)
{
    PlainPage page(8, 200, 100);
    // Mode 0 ignores this area: the logged inputs show the whole page, 199 and 99, with a zero
    // avoided area.
    const int32_t area[4] = {10, 20, 30, 40};
    ASSERT_EQ(Detect(page, 0, kQuarters, area).code, 0);
    const std::string modeZero = Inputs();
    EXPECT_NE(modeZero.find("AssignedAreaEndX: 199\nAssignedAreaEndY: 99\nAvoidAreaStrX: 0\n"),
              std::string::npos)
        << modeZero;
    // Each out-of-table mode must log exactly mode 0's input block and answer 0 on the blank page.
    for (uint32_t mode : {6u, 255u, 0xFFFFFFFFu}) {
        ClearLogs();
        const Call c = Detect(page, mode, kQuarters, area);
        EXPECT_EQ(c.code, 0) << mode;
        EXPECT_EQ(c.angle, 0) << mode;
        EXPECT_EQ(Inputs(), modeZero) << mode;
    }
}

TEST_F(DetectorLog, AnEmptyAssignedAreaFailsBeforeAnyAllocation)
{
    PlainPage page(8, 200, 150);
    // The start and end X are both 100; mode 2 uses this box as the assigned area, and the driver
    // refuses it.
    const int32_t area[4] = {100, 10, 100, 120};
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    const Call c = Detect(page, 2, kQuarters, area);
    EXPECT_EQ(c.code, ERR_BADVALUE);
    EXPECT_EQ(c.angle, kUntouched);
    // With no request at all, the refusal comes before any work area is allocated.
    EXPECT_EQ(lftest::AllocatorHooks::Requests(), 0);
    const std::string log = Text(kDriverLog);
    // The input block is still logged before the error line, which names the step and a line
    // number. Neither the result line nor the end line follows, while the trace still records the
    // return value and degree 0.
    EXPECT_NE(log.find("AssignedAreaStrX: 100\n"), std::string::npos);
    EXPECT_TRUE(
        std::regex_search(log, std::regex("Assigned area error\\.\\[AOPreprocess, \\d+\\]\n")))
        << log;
    EXPECT_EQ(log.find("AOP End."), std::string::npos);
    EXPECT_EQ(log.find("AODegree="), std::string::npos);
    const std::string trace = Text(kTraceLog);
    EXPECT_NE(trace.find("[AO_D] \tReturn Value = -4003\n"), std::string::npos);
    EXPECT_NE(trace.find("[AO_D] \tAODegree = 0.000000\n"), std::string::npos);
}

TEST_F(DetectorLog, AnAvoidedAreaNeverFailsAPage)
{
    PlainPage page(8, 200, 150);
    // The cases are the same degenerate box, a box whose end lies before its start, a box far
    // beyond the page, and all zeros. Modes 4 and 5 accept each of them as an avoided area.
    const int32_t avoided[][4] = {
        {100, 10, 100, 120}, {150, 140, 5, 3}, {-500, -500, 9000, 9000}, {0, 0, 0, 0}};
    for (uint32_t mode : {4u, 5u})
        for (const auto& area : avoided) {
            const Call c = Detect(page, mode, kQuarters, area);
            EXPECT_EQ(c.code, 0) << mode << " " << area[0];
            EXPECT_EQ(c.angle, 0) << mode << " " << area[0];
        }
}

TEST_F(DetectorLog, DepthAndResolutionKeepTheirLowBits)
{
    PlainPage page(24, 120, 90);
    // Negative starting values show whether the entry writes the result sizes.
    int32_t width = -5, height = -6;
    int32_t angle = kUntouched;
    // 0x118 keeps its low byte, 24, as the depth. 300 + 0x10000 keeps its low 16 bits, 300, as the
    // resolution the driver logs, while the trace prints the raw 65836.
    ASSERT_EQ(KWDetectAngle(page.bytes.data(), &angle, 0x118, page.width, page.height,
                            page.bytesPerLine, 300 + 0x10000, &width, &height, kWholeDegrees, 0, 0,
                            0, 0, 0),
              0);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(width, -5);  // the result sizes are only logged
    EXPECT_EQ(height, -6);
    const std::string log = Text(kDriverLog);
    EXPECT_NE(log.find("Res: 300\nBitsPerPixel: 24\nBytesPerLine: 360\nquality: 0\n"),
              std::string::npos)
        << log;
    const std::string trace = Text(kTraceLog);
    for (const char* line :
         {"[AO_D] \tbitsPerPixel = 24\n", "[AO_D] \tXRes = 65836\n", "[AO_D] \tiWidth = 120\n",
          "[AO_D] \tbytes = 360\n", "[AO_D] \tAngle Type = 1\n", "[AO_D] \tReturn Value = 0\n",
          "[AO_D] \tAODegree = 0.000000\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << trace;
    // The trace prints a literal "0x" before a pointer format that itself adds "0x", as glibc's %p
    // does; a null pointer prints as "0x(nil)".
    EXPECT_TRUE(std::regex_search(trace, std::regex("\\[AO_D\\] \tpResultWidth = 0x0x[0-9a-f]+\n")))
        << trace;
}

TEST_F(DetectorLog, TheDriverLogsItsCallAndTracesItsThresholds)
{
    PlainPage page(8, 200, 150);
    double degree = -3;
    // Quality 2 and then quality 1. The trace shows 60 and 10000000, the thresholds under which
    // AOFourier records and votes or only votes.
    ASSERT_EQ(
        AOP_Main(page.bytes.data(), 200, 150, 300, 8, 200, 2, 0, 0, 199, 149, 0, 0, 0, 0, &degree),
        0);
    EXPECT_EQ(degree, 0.0);
    ASSERT_EQ(
        AOP_Main(page.bytes.data(), 200, 150, 300, 8, 200, 1, 0, 0, 199, 149, 0, 0, 0, 0, &degree),
        0);
    const std::string log = Text(kDriverLog);
    // Position 0 means the log begins with the first call's full block; the second call's block
    // follows it and is not checked.
    EXPECT_EQ(log.find("AOP Start.\nLumenforge version: \nInput:\nImgW: 200\nImgH: 150\nRes: 300\n"
                       "BitsPerPixel: 8\nBytesPerLine: 200\nquality: 2\nAssignedAreaStrX: 0\n"
                       "AssignedAreaStrY: 0\nAssignedAreaEndX: 199\nAssignedAreaEndY: 149\n"
                       "AvoidAreaStrX: 0\nAvoidAreaStrY: 0\nAvoidAreaEndX: 0\nAvoidAreaEndY: 0\n"
                       "AODegree=0.000000\nAOP End.\n\n"),
              0u)
        << log;
    const std::string trace = Text(kTraceLog);
    EXPECT_TRUE(std::regex_search(trace, std::regex("\\[AO_P\\]\tline: \\d+: 2: 60\n"))) << trace;
    EXPECT_TRUE(std::regex_search(trace, std::regex("\\[AO_P\\]\tline: \\d+: 1: 10000000\n")))
        << trace;
}

// The contour-position votes as the driver reads them. Solid squares of
// side 40 in one row give the text-line degree 0 (a0 = 0, a180 = 180); the
// walk is scripted to match MICR 3 (score 15) both ways up, so each square
// records a hit for a0 and one for a180 and the group vote adds 15 a
// square to both. Four squares bring both to 60: not above the decision
// threshold, so neither the contour positions nor the character matching
// (window sum 60) decide, and the page ends on the score table's best
// window. Five bring both to 75: both pass, and a0, tested first, wins.
TEST_F(DetectorLog, ContourPositionVotesDecideAboveTheThresholdA0First)
{
    // Per square, each reading gains 15, so 4 squares give 60 and 5 give 75, which puts the
    // decision threshold between them.
    const struct {
        int squares, score;
        bool decided;
    } cases[] = {{4, 60, false}, {5, 75, true}};
    // Argument 0 asks for the font-position table, building it if needed; the recorder scripts
    // walks over this table.
    AOCPR_FontPosition* table = AOCPR_FontsDataManager(0);
    ASSERT_NE(table, nullptr);
    // The table entry the block comment calls MICR 3; the scripted pair matches it in both
    // orientations, 0 and 1.
    constexpr int32_t kMicrThree = 12;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.squares);
        ClearLogs();
        PlainPage page(8, 700, 300);
        // 8-bit rows of 700 bytes. Squares of side 40 sit on rows 100..139 and start every 60
        // pixels, leaving 20-pixel gaps.
        for (int k = 0; k < c.squares; ++k)
            for (int y = 100; y < 140; ++y)
                for (int x = 100 + 60 * k; x < 140 + 60 * k; ++x)
                    page.bytes[static_cast<size_t>(y) * 700 + x] = 0;
        aotest::WalkRecorder walks(table, aotest::Matching({{kMicrThree, 0}, {kMicrThree, 1}}));
        double degree = -3;
        ASSERT_EQ(AOP_Main(page.bytes.data(), 700, 300, 300, 8, 700, 0, 0, 0, 699, 299, 0, 0, 0, 0,
                           &degree),
                  0);
        EXPECT_EQ(degree, 0.0);
        const std::string trace = Text(kTraceLog);
        const std::string score = std::to_string(c.score);
        // score[a0], score[a180], then the decision's own line or none.
        const std::string line = "\\[AO_P\\]\tline: \\d+";
        // A vote line carries ": score". The decision's own line has only its line number, so the
        // bare pattern below cannot match a vote line, because its digits are followed by a colon.
        const std::string votes = line + ": " + score + "\n" + line + ": " + score + "\n";
        EXPECT_TRUE(std::regex_search(trace, std::regex(votes + (c.decided ? line + "\n" : ""))))
            << trace;
        EXPECT_EQ(std::regex_search(trace, std::regex(line + "\n")), c.decided) << trace;
    }
}

TEST_F(DetectorLog, NullPointersAreRefusedWithoutARun)
{
    PlainPage page(8, 200, 150);
    int32_t angle = kUntouched;
    // Both refusals happen in the entry. The angle stays at kUntouched, and the trace still logs
    // each call's inputs, return value and degree, twice in all.
    EXPECT_EQ(
        KWDetectAngle(nullptr, &angle, 8, 200, 150, 200, 300, nullptr, nullptr, 0, 0, 0, 0, 0, 0),
        ERR_BADVALUE);
    EXPECT_EQ(angle, kUntouched);
    EXPECT_EQ(KWDetectAngle(page.bytes.data(), nullptr, 8, 200, 150, 200, 300, nullptr, nullptr, 0,
                            0, 0, 0, 0, 0),
              ERR_BADVALUE);
    EXPECT_FALSE(Exists(kDriverLog));  // the driver never ran
    const std::string trace = Text(kTraceLog);
    EXPECT_EQ(Count(trace, "[AO_D] \tAreaBottom = 0\n"), 2u);
    EXPECT_EQ(Count(trace, "[AO_D] \tReturn Value = -4003\n"), 2u);
    EXPECT_EQ(Count(trace, "[AO_D] \tAODegree = 0.000000\n"), 2u);
    EXPECT_NE(trace.find("[AO_D] \tpSrc = 0x(nil)\n"), std::string::npos) << trace;

    // AOP_Main refuses a null image and a null degree on its own, before any allocation. It logs
    // the start and the input block but no end line, and it leaves the degree at 5.
    lftest::ScopedAllocatorHooks hooks;
    double degree = 5;
    EXPECT_EQ(AOP_Main(nullptr, 200, 150, 300, 8, 200, 0, 0, 0, 199, 149, 0, 0, 0, 0, &degree),
              ERR_BADVALUE);
    EXPECT_EQ(degree, 5.0);
    EXPECT_EQ(
        AOP_Main(page.bytes.data(), 200, 150, 300, 8, 200, 0, 0, 0, 199, 149, 0, 0, 0, 0, nullptr),
        ERR_BADVALUE);
    EXPECT_EQ(lftest::AllocatorHooks::Requests(), 0);
    const std::string log = Text(kDriverLog);
    EXPECT_EQ(Count(log, "AOP Start.\n"), 2u);
    EXPECT_EQ(Count(log, "AvoidAreaEndY: 0\n"), 2u);
    EXPECT_EQ(log.find("AOP End."), std::string::npos);
}

// --- Hooks ----------------------------------------------------------------------

TEST(DetectorHooks, InitializeLibBindsBothAndTheyOutliveTerminateLib)
{
    // InitializeLib binds the DetectAngle and RotateAngle pointers; TerminateLib leaves them
    // bound.
    ASSERT_EQ(InitializeLib(nullptr), 0);
    EXPECT_EQ(DetectAngle, &KWDetectAngle);
    EXPECT_EQ(RotateAngle, &KWRotateAngle);
    EXPECT_EQ(RotateAngle(), 0);
    ASSERT_EQ(TerminateLib(), 0);
    EXPECT_EQ(DetectAngle, &KWDetectAngle);
    EXPECT_EQ(RotateAngle, &KWRotateAngle);
    // Restores the level, so later tests begin without logging.
    nDebugLevel = 0;
}

// --- The driver's choices -----------------------------------------------------------

namespace {

// The maxima are inclusive and the centres are truncated means: Box(50, 50, 100, 100) gives maxima
// 149 and centres 99.
AOPContour Box(int32_t minX, int32_t minY, int32_t width, int32_t height)
{
    AOPContour c = {};
    c.minX = minX;
    c.minY = minY;
    c.maxX = minX + width - 1;
    c.maxY = minY + height - 1;
    c.width = width;
    c.height = height;
    c.centreX = (c.minX + c.maxX) / 2;
    c.centreY = (c.minY + c.maxY) / 2;
    return c;
}

struct Tables {
    std::vector<AOPContour> outers, inners;
    // The tables point into the vectors, so the vectors must not grow after a table is taken.
    AOPContourTable outer() { return {outers.data(), static_cast<int32_t>(outers.size()), 1000}; }
    AOPContourTable inner() { return {inners.data(), static_cast<int32_t>(inners.size()), 1000}; }
};

struct Chosen {
    std::vector<AOPCandidate> candidates;
    std::vector<AOPCharShape> shapes;
};

// Sizes both output arrays to one entry for each outer contour plus one, then shrinks each array
// to the count its selector returns. Candidates are filtered by the size window for the
// resolution; shapes are given no window.
Chosen Choose(Tables& t, int32_t resolution = 300)
{
    Chosen c;
    c.candidates.resize(t.outers.size() + 1);
    c.shapes.resize(t.outers.size() + 1);
    AOPContourTable outer = t.outer(), inner = t.inner();
    c.candidates.resize(static_cast<size_t>(
        aoSelectCandidates(outer, inner, aoSizeWindow(resolution), c.candidates.data())));
    c.shapes.resize(static_cast<size_t>(aoSelectCharShapes(outer, inner, c.shapes.data())));
    return c;
}

}  // namespace

TEST(DriverChoices, SizeWindowFollowsTheResolution)
{
    const struct {
        int32_t res, smallest, largest;
    } cases[] = {{300, 11, 177}, {200, 7, 118}, {600, 23, 354}, {0, 0, 0}, {65535, 2580, 38701}};
    for (const auto& c : cases) {
        const AOPSizeWindow w = aoSizeWindow(c.res);
        EXPECT_EQ(w.smallest, c.smallest) << c.res;
        EXPECT_EQ(w.largest, c.largest) << c.res;
    }
}

TEST(DriverChoices, ContoursOnTheCanvasEdgeAreNeitherCandidatesNorShapes)
{
    Tables t;
    // Minimum 1 is refused and minimum 2 kept, and maximum 598 is refused and 597 kept; the same
    // limits hold for candidates and shapes.
    t.outers = {Box(1, 100, 30, 30),   Box(569, 100, 30, 30), Box(100, 1, 30, 30),
                Box(100, 569, 30, 30), Box(2, 2, 30, 30),     Box(568, 568, 30, 30)};
    const Chosen c = Choose(t);
    ASSERT_EQ(c.candidates.size(), 2u);
    EXPECT_EQ(c.candidates[0].outer, &t.outers[4]);
    EXPECT_EQ(c.candidates[1].outer, &t.outers[5]);
    ASSERT_EQ(c.shapes.size(), 2u);
    EXPECT_EQ(c.shapes[0].outer, &t.outers[4]);
    EXPECT_EQ(c.shapes[1].outer, &t.outers[5]);
}

TEST(DriverChoices, OnlyCandidatesKeepToTheSizeWindow)
{
    const struct {
        int32_t res, width, height;
        bool candidate;
    } cases[] = {{300, 11, 11, true},   {300, 10, 40, false}, {300, 177, 177, true},
                 {300, 40, 178, false}, {200, 7, 118, true},  {200, 119, 20, false},
                 {600, 22, 50, false},  {600, 23, 354, true}, {600, 50, 355, false}};
    for (const auto& k : cases) {
        Tables t;
        t.outers = {Box(100, 100, k.width, k.height)};
        const Chosen c = Choose(t, k.res);
        EXPECT_EQ(c.candidates.size(), k.candidate ? 1u : 0u) << k.res << " " << k.width;
        EXPECT_EQ(c.shapes.size(), 1u) << "shapes have no size test";
    }
}

TEST(DriverChoices, HolesInsideTheBoxDecideBetweenCandidateAndShape)
{
    const struct {
        int32_t holes;
        bool candidate, shape;
    } cases[] = {{0, true, true}, {19, true, true}, {20, true, false}, {21, false, false}};
    for (const auto& k : cases) {
        Tables t;
        t.outers = {Box(50, 50, 100, 100), Box(300, 300, 20, 20)};
        // A hole reaching one column out of the box does not count.
        t.inners.push_back(Box(140, 60, 11, 5));
        for (int32_t h = 0; h < k.holes; ++h)
            t.inners.push_back(Box(50 + (h % 5) * 20, 50 + (h / 5) * 20, 5, 5));
        t.inners.push_back(Box(305, 305, 4, 4));  // the second contour's one hole
        const Chosen c = Choose(t);
        ASSERT_EQ(c.candidates.size(), k.candidate ? 2u : 1u) << k.holes;
        ASSERT_EQ(c.shapes.size(), k.shape ? 2u : 1u) << k.holes;
        if (k.candidate) {
            const AOPCandidate& a = c.candidates[0];
            EXPECT_EQ(a.outer, &t.outers[0]);
            EXPECT_EQ(a.holeCount, k.holes);
            EXPECT_EQ(a.width, 100);
            EXPECT_EQ(a.height, 100);
            EXPECT_EQ(a.minX, 50);
            EXPECT_EQ(a.maxX, 149);
            EXPECT_EQ(a.minY, 50);
            EXPECT_EQ(a.maxY, 149);
            EXPECT_EQ(a.centreX, 99);
            EXPECT_EQ(a.centreY, 99);
            EXPECT_EQ(a.spare1, 0);
            EXPECT_EQ(a.spare2, 0);
        }
        if (k.shape) {
            const AOPCharShape& s = c.shapes[0];
            EXPECT_EQ(s.outer, &t.outers[0]);
            ASSERT_EQ(s.holeCount, k.holes);
            // Holes keep table order. Index 0 is the hole outside the box, so hole h is inner h +
            // 1.
            for (int32_t h = 0; h < k.holes; ++h)
                EXPECT_EQ(s.holes[h], &t.inners[static_cast<size_t>(h) + 1]) << h;
        }
        const AOPCharShape& last = c.shapes.back();
        EXPECT_EQ(last.outer, &t.outers[1]);
        ASSERT_EQ(last.holeCount, 1);
        EXPECT_EQ(last.holes[0], &t.inners.back());
        EXPECT_EQ(c.candidates.back().holeCount, 1);
    }
}

// --- Work areas failing ---------------------------------------------------------------

namespace {

class DriverLowMemory : public DetectorLog {
protected:
    // The hooks stay installed for the whole test, and TearDown removes them.
    void SetUp() override
    {
        DetectorLog::SetUp();
        ASSERT_TRUE(lftest::AllocatorHooks::Install());
    }
    void TearDown() override
    {
        lftest::AllocatorHooks::Remove();
        DetectorLog::TearDown();
    }
    // The requests of a whole run on a page where no block gives a canvas:
    // every one of them is made before the first block.
    int RequestsBeforeTheFirstBlock(PlainPage& page)
    {
        // The hook count runs on across calls, so the difference counts only this run's requests.
        // The run must finish with code 0 and no live block.
        lftest::AllocatorHooks::FailRequest(0);
        const int before = lftest::AllocatorHooks::Requests();
        EXPECT_EQ(Detect(page).code, 0);
        EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
        return lftest::AllocatorHooks::Requests() - before;
    }
};

}  // namespace

// The work areas in their order: 2 canvases and 3 contour stores, the
// block layout's requests, the block-info records when the page has more
// than 100 blocks, 3 text-line arrays, the candidates, 4 point and outline
// arrays and the shapes. The layout logs its own line before the driver's;
// the block-info records fail without a line of the driver's.
TEST_F(DriverLowMemory, EveryWorkAreaFailingEndsThePageCleanly)
{
    const struct {
        int32_t width, height;
        bool allocatedInfos;
    } pages[] = {{1200, 1200, false}, {6000, 6600, true}};
    int frameTotal = 0;
    for (const auto& p : pages) {
        PlainPage page(8, p.width, p.height);
        // The count is taken on the blank page, whose requests all come before the first block is
        // processed, so it is the frame's total.
        const int total = RequestsBeforeTheFirstBlock(page);
        if (p.allocatedInfos)
            EXPECT_EQ(total, frameTotal + 1) << "110 blocks need their own block-info records";
        else
            frameTotal = total;
        // Three text-line arrays, the candidates and four point and outline arrays, the shapes,
        // and the block-info records when there are more than 100 blocks. The 5 subtracted next
        // are the 2 canvases and 3 contour stores.
        const int after = 3 + 5 + 1 + (p.allocatedInfos ? 1 : 0);
        const int layout = total - 5 - after;
        ASSERT_GT(layout, 0);
        // Each request fails in turn. Every failure must return ERR_LOWMEMORY, leave the angle
        // untouched and no block live, and still write the end lines.
        for (int n = 1; n <= total; ++n) {
            ClearLogs();
            lftest::AllocatorHooks::FailRequest(n);
            const Call c = Detect(page);
            EXPECT_EQ(c.code, ERR_LOWMEMORY) << p.width << " request " << n;
            EXPECT_EQ(c.angle, kUntouched) << n;
            EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u) << n;
            const std::string log = Text(kDriverLog);
            EXPECT_NE(log.find("AODegree=0.000000\nAOP End.\n\n"), std::string::npos) << n;
            // Layout failures log two crash lines, the layout's own and the driver's. A failure of
            // the block-info records logs none, and every other failure logs one. For example,
            // with layout L, requests 6..5+L expect 2.
            size_t crashed = 1;
            if (n > 5 && n <= 5 + layout)
                crashed = 2;
            else if (p.allocatedInfos && n == 5 + layout + 1)
                crashed = 0;
            EXPECT_EQ(Count(log, "Crashed. [AOPreprocess, "), crashed)
                << p.width << " request " << n << "\n"
                << log;
            EXPECT_NE(Text(kTraceLog).find("[AO_D] \tAODegree = 0.000000\n"), std::string::npos);
        }
    }
}

TEST_F(DriverLowMemory, AFailingMatcherBufferStillAnswers)
{
    PlainPage page(8, 700, 700);
    const int total = RequestsBeforeTheFirstBlock(page);
    // The rings are drawn after counting, so the next request, total + 1, is the first made once
    // blocks are processed.
    page.DrawRings(24);
    lftest::AllocatorHooks::FailRequest(total + 1);
    const Call c = Detect(page, 1);  // exhaustive: every block reaches the character step
    EXPECT_EQ(c.code, 0);
    EXPECT_NE(c.angle, kUntouched);
    // Requests after the failed one show that the run went on to later blocks.
    EXPECT_GT(lftest::AllocatorHooks::Requests(), total + 1);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

// --- The font-position table ------------------------------------------------------------

namespace {

int g_tableRequests = 0;
bool g_failTables = false;

// Counts every request. When failing, it returns null without forwarding the request.
void* CountingTableAllocate(void* pBlock, uint32_t ulSize, uint16_t wFlags)
{
    ++g_tableRequests;
    return g_failTables ? nullptr : AllocateMemoryInternal(pBlock, ulSize, wFlags);
}

class FontTable : public DetectorLog {
protected:
    void SetUp() override
    {
        DetectorLog::SetUp();
        // Releases the table so that each test's first Detect builds it through the counting
        // allocator.
        AOCPR_FontsDataManager(AOCPR_FONTS_RELEASE);
        saved_ = g_aoTableAllocate;
        g_aoTableAllocate = CountingTableAllocate;
        g_tableRequests = 0;
        g_failTables = false;
    }
    void TearDown() override
    {
        g_aoTableAllocate = saved_;
        DetectorLog::TearDown();
    }
    AOTableAllocateFunc saved_ = nullptr;
};

}  // namespace

// Blank pages: no block reaches the character step, so the font-position
// table is the only table asked for.
TEST_F(FontTable, BuiltOnceAndAgainAfterTermination)
{
    PlainPage page(8, 300, 300);
    ASSERT_EQ(Detect(page).code, 0);
    ASSERT_EQ(Detect(page).code, 0);
    // The second page reuses the table built by the first.
    EXPECT_EQ(g_tableRequests, 1);
    ASSERT_EQ(TerminateLib(), 0);
    // Set again after TerminateLib, so the third run logs as the fixture intends whatever the
    // termination left.
    nDebugLevel = 1;
    ASSERT_EQ(Detect(page).code, 0);
    EXPECT_EQ(g_tableRequests, 2);
}

TEST_F(FontTable, AFailedBuildEndsThePageAndTheNextOneBuildsIt)
{
    PlainPage page(8, 300, 300);
    g_failTables = true;
    lftest::ScopedAllocatorHooks hooks;
    const Call failed = Detect(page);
    EXPECT_EQ(failed.code, ERR_LOWMEMORY);
    EXPECT_EQ(failed.angle, kUntouched);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
    const std::string log = Text(kDriverLog);
    // Two crash lines, only one of them from AOPreprocess; the other comes from the failed table
    // build.
    EXPECT_EQ(Count(log, "Crashed. ["), 2u) << log;
    EXPECT_EQ(Count(log, "Crashed. [AOPreprocess, "), 1u) << log;
    EXPECT_NE(log.find("AODegree=0.000000\nAOP End.\n\n"), std::string::npos);

    g_failTables = false;
    const Call next = Detect(page);
    EXPECT_EQ(next.code, 0);
    EXPECT_EQ(next.angle, 0);
    // The count includes the failed request, so the next page made exactly one more request to
    // build the table.
    EXPECT_EQ(g_tableRequests, 2);
}

// --- Pages on which nothing votes ---------------------------------------------------------

TEST(DetectorNoVotes, BlankAndUnreadablePagesAnswerZero)
{
    PlainPage blank(8, 900, 700);
    PlainPage blankBits(1, 900, 700, 0xFF);
    // 16-bit rows take 2 bytes per pixel, 1280 bytes for width 640.
    PlainPage sixteen(16, 640, 480, 0x00);  // exactly width x height x 2 bytes
    ASSERT_EQ(sixteen.bytes.size(), 640u * 480u * 2u);
    // Blank 8-bit and 1-bit pages and a zero-filled 16-bit page all answer 0 in modes 0 and 1,
    // with whole degrees.
    for (PlainPage* page : {&blank, &blankBits, &sixteen})
        for (uint32_t mode : {0u, 1u}) {
            const Call c = Detect(*page, mode, kWholeDegrees);
            EXPECT_EQ(c.code, 0) << page->bits << " mode " << mode;
            EXPECT_EQ(c.angle, 0) << page->bits << " mode " << mode;
        }
}

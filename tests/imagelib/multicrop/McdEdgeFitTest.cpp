// The edge-line helpers: the robust line fit with its error and end-point
// correction, its log lines, and the two three-way choosers.
#include "DebugFixture.h"

#include "multicrop/edges/McdEdgeFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Samples {
    std::vector<int32_t> x, y;
    void Add(int32_t px, int32_t py)
    {
        x.push_back(px);
        y.push_back(py);
    }
};

// (2k, k) for k = 0 ... 12 and the stray (27, 20).
Samples TwelveAndAStray()
{
    Samples s;
    for (int32_t k = 0; k <= 12; ++k)
        s.Add(2 * k, k);
    s.Add(27, 20);
    return s;
}

// (2k, 2k) for k = 0 ... last: on the line y = x.
Samples Diagonal(int32_t last)
{
    Samples s;
    for (int32_t k = 0; k <= last; ++k)
        s.Add(2 * k, 2 * k);
    return s;
}

struct Fit {
    double m = -99.0, b = -99.0, error = 0.0;
    int32_t p1x = 0, p1y = 0, p2x = 0, p2y = 0;
};

Fit RunFit(const Samples& s, int32_t count, Fit f = {})
{
    f.m = MCDLeastSquare(s.x.data(), s.y.data(), count, &f.b, &f.error, &f.p1x, &f.p1y, &f.p2x,
                         &f.p2y, nullptr, 0, 0);
    return f;
}

}  // namespace

TEST(McdLeastSquare, LinesErrorsAndTheSampleSelection)
{
    struct Case {
        const char* name;
        Samples samples;
        double m, b, addedError;
    };
    Samples one;
    one.Add(4, 7);
    Samples column4, column3, allDifferent, steep, flat;
    for (int32_t y : {3, 5, 9, 10})
        column4.Add(12, y);
    for (int32_t y : {3, 5, 9})
        column3.Add(12, y);
    for (int32_t k : {0, 1, 2, 3, 4})
        allDifferent.Add(k, k * (k + 1) / 2);  // segment slopes 1, 2, 3, 4
    for (int32_t k : {0, 1, 2, 3, 4})
        steep.Add(k < 3 ? 10 : 11, 100 * k);  // fitted slope 250
    for (int32_t x : {0, 2000, 4000, 6000})
        flat.Add(x, x / 2000);  // fitted slope about 0.0005
    flat.Add(6001, 3);
    const Case cases[] = {
        // No segment: horizontal through the (absent) second sample, y 0.
        {"one sample", one, 0.0, 0.0, 7.0 + 15.0},
        // det 0 and the fourth sample on the column: vertical.
        {"four samples on a column", column4, 1000.0, 12.0, 0.0 + 15.0},
        // det 0 but no fourth sample (0 * 3 != 36): through the second one.
        {"three samples on a column", column3, 0.0, 5.0, 2.0 + 0.0 + 4.0 + 15.0},
        // No two angles equal: the dominant angle stays 0, no fit.
        {"all angles different", allDifferent, 0.0, 1.0, 1.0 + 0.0 + 2.0 + 5.0 + 9.0 + 15.0},
        // Twelve equal angles keep samples 0 ... 11 only; integer means
        // 66 / 12 = 5 and 132 / 12 = 11 give b = 5 - 0.5 x 11.
        {"twelve equal angles and a stray", TwelveAndAStray(), 0.5, -0.5, 12 * 0.5},
        // Nine samples on y = x keep eight (the last has angle 0): + 15.
        {"eight kept", Diagonal(8), 1.0, 0.0, 15.0},
        {"ten kept", Diagonal(10), 1.0, 0.0, 0.0},
        // All five kept (longest run 3); slope 250 becomes the vertical line
        // through the fourth sample.
        {"steep fit", steep, 1000.0, 11.0, 1.0 + 1.0 + 1.0 + 15.0},
        // Slope about 0.0005 becomes the horizontal line through the second.
        {"flat fit", flat, 0.0, 1.0, 1.0 + 0.0 + 1.0 + 2.0 + 2.0 + 15.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fit start;
        start.error = 1.25;  // the fit adds to what it is given
        const Fit f = RunFit(c.samples, static_cast<int32_t>(c.samples.x.size()), start);
        EXPECT_DOUBLE_EQ(f.m, c.m);
        EXPECT_DOUBLE_EQ(f.b, c.b);
        EXPECT_DOUBLE_EQ(f.error, 1.25 + c.addedError);
    }
}

TEST(McdLeastSquare, NoSamplesGiveAFlatLineAndThePenalty)
{
    const Samples none;
    Fit start;
    start.error = 2.0;
    const Fit f = RunFit(none, 0, start);
    EXPECT_EQ(f.m, 0.0);
    EXPECT_EQ(f.b, 0.0);
    EXPECT_EQ(f.error, 17.0);
}

TEST(McdLeastSquare, EndPointsMoveOntoTheFirstAndLastSample)
{
    // On y = 0.5 x - 0.5 (the twelve-and-a-stray fit) the first sample (0, 0)
    // lies 0.5 off; the last, the stray (27, 20), lies 7 off.
    struct Case {
        const char* name;
        int32_t px, py;  // the end point given
        bool moves;
    };
    const Case cases[] = {
        {"5 off", 3, 6, true},
        {"12 off", 3, 13, false},
        {"1.5 off", 4, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fit start;
        start.p1x = c.px;
        start.p1y = c.py;
        start.p2x = c.px;
        start.p2y = c.py;
        const Samples s = TwelveAndAStray();
        const Fit f = RunFit(s, static_cast<int32_t>(s.x.size()), start);
        EXPECT_EQ(f.p1x, c.moves ? 0 : c.px);
        EXPECT_EQ(f.p1y, c.moves ? 0 : c.py);
        // The last of all samples decides, though it was not fitted.
        EXPECT_EQ(f.p2x, c.px);
        EXPECT_EQ(f.p2y, c.py);
    }

    // On y = x (ten kept) the last sample (20, 20) was not fitted either,
    // but lies on the line: a second end point 5 off moves onto it.
    Fit start;
    start.p2x = 25;
    start.p2y = 20;
    const Fit f = RunFit(Diagonal(10), 11, start);
    EXPECT_EQ(f.p2x, 20);
    EXPECT_EQ(f.p2y, 20);
    EXPECT_EQ(f.p1x, 0);
    EXPECT_EQ(f.p1y, 0);
}

TEST(McdLeastSquare, ACountAbove35IsTakenAs35)
{
    // (2k, k) for k = 0 ... 34, then five strays on row 0.
    Samples s;
    for (int32_t k = 0; k <= 34; ++k)
        s.Add(2 * k, k);
    for (int32_t k = 0; k < 5; ++k)
        s.Add(100 + k, 0);
    Fit start;
    start.p2x = 68;  // 5.5 below the line at the 35th sample (68, 34)
    start.p2y = 39;
    const Fit f = RunFit(s, 40, start);
    // 34 kept: means 1122 / 34 = 33 and 561 / 34 = 16 (16.5 truncated).
    EXPECT_DOUBLE_EQ(f.m, 0.5);
    EXPECT_DOUBLE_EQ(f.b, 16 - 0.5 * 33);
    EXPECT_DOUBLE_EQ(f.error, 34 * 0.5);
    EXPECT_EQ(f.p2x, 68);
    EXPECT_EQ(f.p2y, 34);
}

class McdLeastSquareLog : public DebugFolderTest {};

TEST_F(McdLeastSquareLog, WritesItsStepsAtLevelFour)
{
    Samples s;
    s.Add(0, 0);
    s.Add(2, 1);
    s.Add(4, 2);
    nDebugLevel = 4;
    const Fit f = RunFit(s, 3);
    EXPECT_DOUBLE_EQ(f.m, 0.5);
    const std::string log = Text("DebugLog.Log");
    const char* expected[] = {
        "\t\t\t\t\n   =>In MCDLeastSquare <MCDLS> \n   [MCDLeastSquare:",
        ("]\n   1\n   vec_x[0]: 0 \n   vec_y[0]: 0 \n   temp_m[0]: 0.463648 \n"
         "   temp_m_2[0]: 0.463648 \n"),
        "]\n   2\n   temp_m[2]: 0.463648 \n",
        "]\n   3\n   max_m: 0.463648 \n   max_c: 2 \n",
        "]\n   4\n   max_c: 3 \n",
        "]\n   5\n   new_vec_x[2]: 4 \n   new_vec_y[2]: 2 \n",
        "]\n   6\n   det: 24 \n",
        "]\n   7\n   m: 0.500000 \n   *b: 0.000000 \n",
        "]\n   8\n   error: 15.000000 \n",
        "\t\t\t\t\n   <=Out MCDLeastSquare <MCDLS> \n   [MCDLeastSquare:",
        "\t\t\t\t\n[MCDLeastSquare:",
    };
    for (const char* line : expected)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n--- log:\n" << log;
}

TEST_F(McdLeastSquareLog, BelowLevelFourOnlyTheRunTimeIsLogged)
{
    Samples s = Diagonal(3);
    nDebugLevel = 3;
    RunFit(s, 4);
    const std::string log = Text("DebugLog.Log");
    EXPECT_EQ(log.find("<MCDLS>"), std::string::npos) << log;
    EXPECT_NE(log.find("] Time="), std::string::npos) << log;
}

TEST(McdFindBestEdge, ChoosesByTolerance)
{
    struct Case {
        int32_t a, b, c, expected;
    };
    const Case cases[] = {
        {10, 11, 12, 10},  // all within 7: the smallest
        {10, 30, 32, 30},  // 10 set aside; 30 and 32 agree: the smaller
        {10, 30, 50, 50},  // 10 set aside; 30 and 50 disagree: the larger
        {30, 10, 10, 30},  // the first 10 set aside; 30 and 10 disagree
        {31, 10, 30, 30},  // 10 set aside; 31 and 30 agree: the smaller
        {14, 10, 18, 14},  // 18 - 10 is not within 7; 14 and 18 agree
        {10, 17, 17, 17},  // a difference of exactly 7 is not within 7
    };
    for (const Case& c : cases)
        EXPECT_EQ(MCDFindBestEdge(c.a, c.b, c.c, 7), c.expected) << c.a << " " << c.b << " " << c.c;
    // Values far apart do not wrap.
    EXPECT_EQ(MCDFindBestEdge(INT32_MIN, INT32_MAX, 0, 7), INT32_MAX);
}

TEST(McdFindVerticalEdge, LargestForModeOneElseSmallest)
{
    EXPECT_EQ(MCDFindVerticalEdge(5, 9, 7, 23, 1), 9);
    EXPECT_EQ(MCDFindVerticalEdge(5, 9, 7, -4, 0), 5);
    EXPECT_EQ(MCDFindVerticalEdge(5, 9, 7, 0, 2), 5);
}

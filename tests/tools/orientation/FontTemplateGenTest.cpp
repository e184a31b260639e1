// FontTemplateGen: the template points of a chained contour (start rule
// and spacing on a square), the hand-drawn digits' reader, and the
// calibration on Liberation Sans: its 2, 4, 5, T and a, traced at the
// generator's size and chained at angle 0, walk the table's upright sets.
#include "FontTemplateGen.h"

#include "orientation/recognition/AOCPR_Recognition.h"
#include "orientation/recognition/AOContourPositionRecognition.h"

#include "GlyphRaster.h"
#include "frame/Public.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Returns the square's four corners as a closed contour that starts at corner first and repeats it
// at the end, so first = 2 gives (110,110), (10,110), (10,10), (110,10), (110,110).
std::vector<AOPContourPoint> Square(int32_t first)
{
    const std::vector<AOPContourPoint> corners = {{10, 10}, {110, 10}, {110, 110}, {10, 110}};
    std::vector<AOPContourPoint> contour;
    // Running i up to size() inclusive adds the fifth point that closes the contour back onto its
    // starting corner.
    for (size_t i = 0; i <= corners.size(); ++i)
        contour.push_back(corners[(first + i) % corners.size()]);
    return contour;
}

// The square scales onto 0..99 and chains into 396 samples from its first
// vertex; P0 is (0,0) whichever vertex comes first, Pk the sample 19.8 k on.
TEST(FontTemplateGen, PointsOfASquareFromItsTopLeftCorner)
{
    const ftg::Point expected[AOCPR_TEMPLATE_POINTS] = {
        {0, 0},   {19, 0},  {39, 0},  {59, 0},  {79, 0},  {99, 0},  {99, 19},
        {99, 39}, {99, 59}, {99, 79}, {99, 99}, {80, 99}, {60, 99}, {40, 99},
        {20, 99}, {0, 99},  {0, 80},  {0, 60},  {0, 40},  {0, 20}};
    // Each of the four starting corners must give the same twenty points.
    for (int32_t first = 0; first < 4; ++first) {
        SCOPED_TRACE(first);
        ftg::TemplatePoints points{};
        ASSERT_TRUE(ftg::PointsFromContour(Square(first), &points));
        for (int32_t k = 0; k < AOCPR_TEMPLATE_POINTS; ++k)
            EXPECT_TRUE(points[k] == expected[k])
                << "P" << k << " " << points[k].x << "," << points[k].y;
    }
    // An empty contour is refused, so PointsFromContour returns false.
    ftg::TemplatePoints none{};
    EXPECT_FALSE(ftg::PointsFromContour({}, &none));
}

// Makes a unique file with mkstemp, writes the text by reopening it through its path, then closes
// the descriptor; the caller removes the file. If mkstemp fails, the test is marked failed and the
// unchanged pattern is returned as the path.
std::string WriteTemp(const std::string& text)
{
    char name[] = "/tmp/ftg-micr-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    const std::string path = name;
    std::ofstream(path) << text;
    if (fd >= 0)
        close(fd);
    return path;
}

// Writes nineteen pairs "0,0" to "18,0" and then last, all on one line, which gives twenty points
// by default ending at (0,5).
std::string TwentyPoints(const char* last = "0,5")
{
    std::string s;
    for (int i = 0; i < 19; ++i)
        s += std::to_string(i) + ",0 ";
    return s + last + "\n";
}

TEST(FontTemplateGen, ReadsHandDrawnDigits)
{
    // The expected comment is only "one" and "two": the heading, cut off by the blank line, is not
    // attached to the digit.
    const std::string path = WriteTemp("# heading\n\n# one\n# two\ndigit 7\n" + TwentyPoints());
    const auto digits = ftg::ReadMicrDigits(path);
    std::remove(path.c_str());
    ASSERT_EQ(digits.size(), 1u);
    EXPECT_EQ(digits[0].digit, '7');
    EXPECT_EQ(digits[0].comment, (std::vector<std::string>{"one", "two"}));
    // The nineteenth pair sets points[18]; the pair passed as last sets points[19].
    EXPECT_TRUE(digits[0].points[18] == (ftg::Point{18, 0}));
    EXPECT_TRUE(digits[0].points[19] == (ftg::Point{0, 5}));

    const struct {
        const char* what;
        std::string text;
        const char* message;
    } faults[] = {
        {"too few", "digit 1\n0,0 1,1\n", ":2: last digit has fewer than 20 points"},
        {"too many", "digit 1\n" + TwentyPoints() + "3,3\n", ":3: more than 20 points"},
        {"early digit", "digit 1\n0,0\ndigit 2\n", ":3: digit before 20 points"},
        {"bad digit", "digit x\n", ":1: digit needs one of 0..9"},
        {"bad pair", "digit 1\n0;0\n", ":2: not an x,y pair: 0;0"},
        {"outside", "digit 1\n" + TwentyPoints("100,0"), ":2: point outside 0..99: 100,0"},
        {"no digit", "0,0\n", ":1: point before a digit: 0,0"},
    };
    // Each fault gets its own temporary file, and the file is removed whether or not the reader
    // threw.
    for (const auto& f : faults) {
        const std::string file = WriteTemp(f.text);
        try {
            ftg::ReadMicrDigits(file);
            ADD_FAILURE() << f.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(f.message), std::string::npos)
                << f.what << ": " << e.what();
        }
        std::remove(file.c_str());
    }
    // A path that cannot be opened must also throw.
    EXPECT_THROW(ftg::ReadMicrDigits("/nonexistent/micr.txt"), std::runtime_error);
}

TEST(FontTemplateGen, LiberationSansWalksTheTablesUprightSets)
{
    const qtxtest::GlyphFace sans(qtxtest::font_files::kLiberationSans);
    // The table is filled by AOCPR_InitFontsPosition, which returns 0 on success, and is freed at
    // the end with FreeMemoryInternal.
    AOCPR_FontPosition* table = nullptr;
    ASSERT_EQ(AOCPR_InitFontsPosition(&table), 0);
    std::vector<int32_t> chainX(AO_CHAIN_CAPACITY), chainY(AO_CHAIN_CAPACITY);
    std::vector<int32_t> vertexX(AO_TURNED_POINTS_CAPACITY), vertexY(AO_TURNED_POINTS_CAPACITY);
    const AOCPRChainBuffers buffers{chainX.data(), chainY.data(), vertexX.data(), vertexY.data()};
    const struct {
        char32_t code;
        int32_t record;
    } cases[] = {{U'2', 0}, {U'4', 2}, {U'5', 3}, {U'T', 29}, {U'a', 43}};
    for (const auto& c : cases) {
        SCOPED_TRACE(table[c.record].name);
        const auto contour = ftg::TraceGlyphOuter(sans, c.code);
        // The traced outer contour must hold between 6 and 1000 points.
        ASSERT_GE(contour.size(), 6u);
        EXPECT_LE(contour.size(), 1000u);
        AOCPRChain chain{};
        // Turning factors for angle 0 chain the contour unrotated.
        ASSERT_EQ(aocprBuildChain(contour.data(), static_cast<int32_t>(contour.size()),
                                  aocprTurningFactors(0), buffers, &chain),
                  AOCPRChainResult::Built);
        const auto& b = table[c.record].bounds[0];
        // Checks the chain against the record's first bounds set, passed as its eight values b[0]
        // to b[7]; a result of 1 counts as a match.
        EXPECT_EQ(AOCPR_RecognizeCharacters(chain.x, chain.y, chain.count, b[0], b[1], b[2], b[3],
                                            b[4], b[5], b[6], b[7]),
                  1);
    }
    FreeMemoryInternal(table);
}

}  // namespace

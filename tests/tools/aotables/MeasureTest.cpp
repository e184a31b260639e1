// The measuring side of aotables: start points on drawn shapes traced by
// the library, the ratio window, the curve and margin rules, the recipe
// reader, the generator's features against the Latin full rows
// (Liberation Sans), through the real matcher, and the half-turn
// tightening on votes given by the test.
#include "MeasureKit.h"

#include "Limits.h"
#include "Provenance.h"

#include "GlyphRaster.h"
#include "QuarterTurns.h"
#include "Sha256.h"
#include "TempDir.h"

#include "orientation/matcher/AOanalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace aotkit;
using qtxtest::RawImage;

// --- Drawn shapes ---------------------------------------------------------------

// A 40 x 40 coverage picture, ink (255) where inked(x, y) holds.
RawImage Drawn(const std::function<bool(int, int)>& inked)
{
    // Single component, row-major with index y * 40 + x, 0 where no ink.
    RawImage image;
    image.width = image.height = 40;
    image.components = 1;
    image.pixels.assign(40 * 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image.pixels[y * 40 + x] = inked(x, y) ? 255 : 0;
    return image;
}

// Both ends included.
bool Between(int v, int low, int high)
{
    return v >= low && v <= high;
}

// A square ring 10..29 with its hole 14..25, opened on the right (columns
// 26..29 cleared at rows 16..23): a C.
bool InkedC(int x, int y)
{
    // A ring 4 pixels thick around a 12 x 12 hole; the cleared cells cut the right wall so the
    // hole opens to the outside and the shape has no hole.
    const bool ring =
        Between(x, 10, 29) && Between(y, 10, 29) && !(Between(x, 14, 25) && Between(y, 14, 25));
    return ring && !(Between(x, 26, 29) && Between(y, 16, 23));
}

// A solid square 10..29 with columns 14..25 cleared from row 10 to 25: a U.
bool InkedU(int x, int y)
{
    // The cleared columns reach the top edge, leaving two 4-pixel walls on a base at rows 26..29.
    return Between(x, 10, 29) && Between(y, 10, 29) && !(Between(x, 14, 25) && Between(y, 10, 25));
}

// The sum of squared curve differences and its two largest quarter sums.
struct CurveGap {
    int64_t total = 0;
    int64_t twoLargestQuarters = 0;
};

// Differences are taken in int64 because int8 values differ by up to 255; quarters are entries
// 0..15, 16..31, 32..47 and 48..63, and after sorting the two largest sit at indices 2 and 3.
CurveGap CurveGapOf(const int8_t* a, const int8_t* b)
{
    int64_t quarters[4] = {};
    for (int i = 0; i < 64; ++i) {
        const int64_t d = int64_t{a[i]} - b[i];
        quarters[i / 16] += d * d;
    }
    std::sort(quarters, quarters + 4);
    return {quarters[0] + quarters[1] + quarters[2] + quarters[3], quarters[2] + quarters[3]};
}

// The largest curve difference the rule's test lets pass: D below the
// bound, the two largest quarters below half of it.
bool CurvePasses(const CurveGap& g, int32_t curveLimit)
{
    // Both comparisons are strict and the half uses integer division: with curveLimit 105 the
    // total must stay below 105 and the two largest quarters below 52.
    return g.total < curveLimit && g.twoLargestQuarters < curveLimit / 2;
}

TEST(AotablesStart, DrawnShapesBeginAtTheirCalibratedCrossing)
{
    const struct {
        const char* what;
        bool (*inked)(int, int);
        uint8_t flag;
        size_t points;
        double cx, cy;
        AOPContourPoint start, other;
    } cases[] = {
        {"C, flag 1: the outer top edge", InkedC, 1, 113, 18.566, 19.416, {19, 10}, {19, 13}},
        {"U, flag 0: the bowl's inner edge", InkedU, 0, 107, 19.411, 20.785, {19, 26}, {19, 29}},
    };
    aot::GlyphTracer tracer;
    // Traced points carry the tracer's margin; it is subtracted to compare with the 40 x 40
    // picture's coordinates.
    const int32_t m = aot::GlyphTracer::kMargin;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<aot::TracedShape> shapes = tracer.Trace(Drawn(c.inked), 128);
        // Neither shape has a hole, so the sample is picked with 0 holes.
        const aot::TracedShape* sample = aot::PickSample(shapes, 0);
        ASSERT_NE(sample, nullptr);
        ASSERT_EQ(sample->points.size(), c.points);
        double sx = 0, sy = 0;
        for (const AOPContourPoint& p : sample->points) {
            sx += p.x - m;
            sy += p.y - m;
        }
        // The mean point pins the traced outline to 0.0005 without listing every point.
        EXPECT_NEAR(sx / c.points, c.cx, 0.0005);
        EXPECT_NEAR(sy / c.points, c.cy, 0.0005);

        const std::vector<int32_t> crossings = aot::StartCrossings(sample->points, c.flag);
        // Both shapes give two crossings: for the C the outer and inner top edges at x = 19, for
        // the U the bowl's inner edge and the base's bottom.
        ASSERT_EQ(crossings.size(), 2u);
        const AOPContourPoint& first = sample->points[crossings[0]];
        const AOPContourPoint& second = sample->points[crossings[1]];
        EXPECT_EQ(first.x - m, c.start.x);
        EXPECT_EQ(first.y - m, c.start.y);
        EXPECT_EQ(second.x - m, c.other.x);
        EXPECT_EQ(second.y - m, c.other.y);

        AOCharRecord r{};
        std::string error;
        // Measured from the first crossing, the one the generator begins at.
        ASSERT_TRUE(aot::MeasureFeatures(sample->points, crossings[0], c.flag, r, error)) << error;
        // The ring spans 10..29, so both sides measure 19 and WindowOf(19, 19) gives 7000..13000.
        EXPECT_EQ(r.whRatioMin, 7000);  // W = H = 19
        EXPECT_EQ(r.whRatioMax, 13000);
        // The first curve entry depends on the start direction: 0 for flag 1, 32 for flag 0.
        EXPECT_EQ(r.curve[0], c.flag == 1 ? 0 : 32);
        EXPECT_EQ(r.startDirFlag, c.flag);
        EXPECT_EQ(r.ft[0], 10000);
        // The stored ftNorm2 must equal FtNorm2 of the same record.
        EXPECT_EQ(r.ftNorm2, static_cast<double>(aot::FtNorm2(r)));
    }
}

TEST(AotablesStart, BegunAtTurnsTheWholeListDoubledPointIncluded)
{
    // A closed list whose last point repeats the first.
    const std::vector<AOPContourPoint> p = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const std::vector<AOPContourPoint> b = aot::BegunAt(p, 2);
    // Started at index 2 and wrapped; the repeated point (0, 0) stays, so both copies appear side
    // by side.
    const std::vector<AOPContourPoint> want = {{1, 1}, {0, 1}, {0, 0}, {0, 0}, {1, 0}};
    ASSERT_EQ(b.size(), want.size());
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].x, want[i].x) << i;
        EXPECT_EQ(b[i].y, want[i].y) << i;
    }
}

// All four cases fit R = 10000 w / h, min = 0.8 R - 1000 and max = 1.2 R + 1000, rounded to the
// nearest whole with halves away from zero; for 19 x 19 that is 7000 and 13000.
TEST(AotablesWindow, IntegerWindowRoundsHalvesAwayFromZero)
{
    const struct {
        int64_t w, h;
        int32_t min, max;
    } cases[] = {
        {19, 19, 7000, 13000},
        {101, 128, 5313, 10469},  // R 7890.625: 5312.5 rounds up
        {6, 11, 3364, 7545},
        {1, 10, -200, 2200},  // 0.8 R - 1000 below zero
    };
    for (const auto& c : cases) {
        const aot::RatioWindow w = aot::WindowOf(c.w, c.h);
        EXPECT_EQ(w.min, c.min) << c.w << " x " << c.h;
        EXPECT_EQ(w.max, c.max) << c.w << " x " << c.h;
    }
}

// --- Bounds -------------------------------------------------------------------------

AOCharRecord CurveRecord(int32_t code, uint8_t flag, int index = -1, int value = 0)
{
    // All other fields zero, so two records differ only in the one curve entry set.
    AOCharRecord r{};
    r.code = code;
    r.startDirFlag = flag;
    if (index >= 0)
        r.curve[index] = static_cast<int8_t>(value);
    return r;
}

TEST(AotablesCurveLimit, NearestRecordOfAnotherCodeAndTheSameFlag)
{
    // A and C share code 0x41; D is the only record with flag 0.
    const std::vector<AOCharRecord> group = {CurveRecord(0x41, 1), CurveRecord(0x42, 1, 10, 10),
                                             CurveRecord(0x41, 1, 20, 3), CurveRecord(0x43, 0)};
    const std::vector<bool> all(4, true);

    std::vector<aot::CurveNeighbour> rule = aot::CurveLimitRule(group, all, {});
    // Each limit is 9 d / 10 with d the squared curve difference to the nearest record of another
    // code and the same flag: A to B d = 100 gives 90; C to B d = 9 + 100 = 109 gives 98; D has
    // none and keeps 2147483647.
    const int64_t want[] = {90, 90, 98, 2147483647};
    // -1 marks no neighbour; B's nearest is A (d = 100) rather than C (d = 109).
    const int32_t nearest[] = {1, 0, 1, -1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rule[i].limit, want[i]) << i;
        EXPECT_EQ(rule[i].nearest, nearest[i]) << i;
    }

    // A and C (0x41) are never compared with B (0x42) any more.
    rule = aot::CurveLimitRule(group, all, {{0x41, 0x42}});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rule[i].limit, 2147483647) << i;

    // A record that is not present neither gets a value nor counts.
    rule = aot::CurveLimitRule(group, {true, false, true, true}, {});
    EXPECT_EQ(rule[0].limit, 2147483647);
    EXPECT_EQ(rule[1].limit, 2147483647);
}

TEST(AotablesMargins, LimitsAreHeldInLatinsRangesAndTheBand)
{
    // A default-constructed rule supplies the factors these numbers come from.
    const aot::MarginRule rule;
    const aot::ValueRange residualRange{773, 857288};
    const aot::ValueRange l1Range{70, 2589};
    const int64_t norm2 = 106000000;
    // A residual of 1000 comes out as 1500, inside the range.
    EXPECT_EQ(aot::ResidualLimitFor(rule, 1000, residualRange, norm2), 1500);
    // Results are held inside the range: low values rise to 773, high ones fall to 857288.
    EXPECT_EQ(aot::ResidualLimitFor(rule, 100, residualRange, norm2), 773);
    EXPECT_EQ(aot::ResidualLimitFor(rule, 1e6, residualRange, norm2), 857288);
    // Below 1.7 % of ftNorm2, strictly: 85,000 for 5,000,000.
    EXPECT_EQ(aot::ResidualLimitFor(rule, 1e5, residualRange, 5000000), 84999);

    // The band for 10,000: ceil(sqrt(44,000)) = 210, floor(sqrt(108,000)) = 328.
    EXPECT_EQ(aot::L1LimitFor(rule, 100, 10000, l1Range), 210);
    // 200 lands inside the band 210..328 at 250; 500 is cut to the top, 328.
    EXPECT_EQ(aot::L1LimitFor(rule, 200, 10000, l1Range), 250);
    EXPECT_EQ(aot::L1LimitFor(rule, 500, 10000, l1Range), 328);
    // The range after the band.
    EXPECT_EQ(aot::L1LimitFor(rule, 10, 773, l1Range), 70);
    // The band for 857288 reaches 3042, so 5000 falls to it, then the range lowers it to 2589.
    EXPECT_EQ(aot::L1LimitFor(rule, 5000, 857288, l1Range), 2589);

    // A pinned l1Limit holds residualLimit in the band it allows:
    // 10 x 9^2 = 810 -> 810 / 108 .. 810 / 44 -> 8 .. 18.
    EXPECT_EQ(aot::ResidualLimitFor(rule, 1000, {1, 1000000}, norm2, 9), 18);
    // The result is held in the band the pinned l1Limit allows, whatever the first argument.
    EXPECT_EQ(aot::ResidualLimitFor(rule, 1, {1, 1000000}, norm2, 9), 8);
}

// --- Recipes --------------------------------------------------------------------------

const char kRecipes[] = R"(# two faces, two labels
table chinese
font A pkg-a /nowhere/a.ttf "Face A" Regular
font B pkg-b /nowhere/b.ttc
label Bkai
recipe A,B 48,64 0 128 1.00,1.10   # four recipes, size slowest
recipe B 64 64 96 0.85
label hex:42a2
recipe A 64 0 128 1.15
variant Odd Bkai 4
)";

// Errors are dropped: an unknown label gives an empty list.
std::vector<std::string> Described(const aot::RecipeBook& book, const std::string& label)
{
    std::string error;
    std::vector<std::string> lines;
    for (const aot::Recipe& r : aot::RecipesFor(book, label, error))
        lines.push_back(aot::DescribeRecipe(book, r));
    return lines;
}

TEST(AotablesRecipes, ListsExpandAndNumberedLabelsStartAtTheirPlace)
{
    aot::RecipeBook book;
    std::string error;
    ASSERT_TRUE(ReadRecipeText(kRecipes, book, error)) << error;
    EXPECT_EQ(book.table, "chinese");
    ASSERT_EQ(book.fonts.size(), 2u);
    EXPECT_EQ(book.fonts[0].family, "Face A");
    // A font line without a family leaves it empty; "Regular" after "Face A" is a separate field,
    // not part of the family.
    EXPECT_EQ(book.fonts[1].family, "");

    // A face list is described as A/B; sizes vary slowest, then scales, so 48 px comes with both
    // scales before 64 px.
    const std::vector<std::string> base = {
        "A/B 48 px, embolden 0, threshold 128, scale 1.00",
        "A/B 48 px, embolden 0, threshold 128, scale 1.10",
        "A/B 64 px, embolden 0, threshold 128, scale 1.00",
        "A/B 64 px, embolden 0, threshold 128, scale 1.10",
        "B 64 px, embolden 64, threshold 96, scale 0.85",
    };
    EXPECT_EQ(Described(book, "Bkai"), base);
    // Place N, counted from 1, starts the list at its Nth recipe and wraps the earlier ones to the
    // end.
    const auto from = [&](size_t place) {
        std::vector<std::string> v(base.begin() + (place - 1), base.end());
        v.insert(v.end(), base.begin(), base.begin() + (place - 1));
        return v;
    };
    EXPECT_EQ(Described(book, "Bkai1"), from(1));
    EXPECT_EQ(Described(book, "Bkai3"), from(3));
    EXPECT_EQ(Described(book, "Bkai-2"), from(2));
    // Bkai2 already starts at place 2; -2 then takes its second place, which is place 3 of the
    // base list.
    EXPECT_EQ(Described(book, "Bkai2-2"), from(3));  // Bkai2 from its second place
    // Seven places over five recipes wrap to place 2.
    EXPECT_EQ(Described(book, "Bkai7"), from(2));    // the place wraps
    EXPECT_EQ(Described(book, "Odd"), from(4));
    // The hex label gives the bytes 0x42 0xA2, matched byte for byte.
    EXPECT_EQ(Described(book, "B\xA2"),
              std::vector<std::string>{"A 64 px, embolden 0, threshold 128, scale 1.15"});

    // A number after an unknown base, or a number alone, is not a label.
    for (const char* missing : {"Magazine", "Magazine2", "7"}) {
        error.clear();
        EXPECT_TRUE(aot::RecipesFor(book, missing, error).empty()) << missing;
        EXPECT_NE(error.find("no recipes for the label"), std::string::npos) << missing;
    }
}

TEST(AotablesRecipes, FaultsNameTheirLine)
{
    const struct {
        const char* replace;
        const char* with;
        const char* error;
    } cases[] = {
        {"recipe B 64 64 96 0.85", "recipe C 64 64 96 0.85", "7: no font C"},
        {"recipe B 64 64 96 0.85", "recipe B 64 64 96 0.80", "7: scale 0.80 outside 0.85..1.15"},
        {"recipe B 64 64 96 0.85", "recipe B 64 64 0 0.85", "7: threshold 0 outside 1..255"},
        {"recipe B 64 64 96 0.85", "recipe B 64 6x 96 0.85", "7: emboldening: not a whole"},
        {"recipe B 64 64 96 0.85", "recipe B 64 64 96", "7: recipe: 5 fields expected"},
        {"label hex:42a2", "label hex:42A2", "8: label: not lower-case hex"},
        {"label hex:42a2", "label Bkai", "8: label given twice"},
        {"label Bkai\n", "", "5: recipe outside a label"},
        {"font B pkg-b /nowhere/b.ttc", "font A pkg-b /nowhere/b.ttc", "4: font A twice"},
        {"\"Face A\" Regular", "\"Face A Regular", "3: a quote without its end"},
        {"table chinese\n", "", "0: no table line"},
        {"variant Odd Bkai 4", "variant Odd Gone 4", "0: variant of a label that has no list"},
        {"recipe A 64 0 128 1.15\n", "", "0: label without a recipe"},
        {"variant Odd Bkai 4", "colour red", "10: unknown line: colour"},
    };
    for (const auto& c : cases) {
        std::string text = kRecipes;
        const size_t at = text.find(c.replace);
        ASSERT_NE(at, std::string::npos) << c.replace;
        // std::strlen of the pattern, so only the matched text is replaced.
        text.replace(at, std::strlen(c.replace), c.with);
        aot::RecipeBook book;
        std::string error;
        // Each fault must make the whole read fail, and the message must begin with r.txt, the
        // line and the text.
        EXPECT_FALSE(ReadRecipeText(text, book, error)) << c.with;
        EXPECT_EQ(error.rfind(std::string("r.txt:") + c.error, 0), 0u)
            << c.with << " gave: " << error;
    }
}

TEST(AotablesProvenance, InstalledVersionReadsOnlyInstalledStanzas)
{
    qtxtest::TempDir dir;
    const std::string status = dir.file("status");
    // Three stanzas separated by blank lines; fonts-c lists Version before Status.
    std::ofstream(status) << "Package: fonts-a\nStatus: install ok installed\nVersion: 1.2-3\n\n"
                             "Package: fonts-b\nStatus: deinstall ok config-files\nVersion: 4\n\n"
                             "Package: fonts-c\nVersion: 5\nStatus: install ok installed\n";
    // Only a stanza whose status reads "install ok installed" gives its version; fonts-b's
    // config-files state counts as not installed.
    EXPECT_EQ(aot::InstalledVersion("fonts-a", status), "1.2-3");
    EXPECT_EQ(aot::InstalledVersion("fonts-b", status), "not installed");
    EXPECT_EQ(aot::InstalledVersion("fonts-c", status), "5");
    // The package name must match whole: "fonts" is not a prefix match for fonts-a.
    EXPECT_EQ(aot::InstalledVersion("fonts", status), "not installed");
    // A missing status file also reads as not installed.
    EXPECT_EQ(aot::InstalledVersion("fonts-a", dir.file("none")), "not installed");
    EXPECT_EQ(aot::BaseName("/a/b/c.ttf"), "c.ttf");
}

// --- Against the Latin full rows ----------------------------------------------------

const aot::Manifest& Latin()
{
    // Read once on first use and shared by every test that calls Latin.
    static const aot::Manifest m = TreeManifest("latin");
    return m;
}

const AOCharRecord& LatinFullRow(int32_t g, int32_t p)
{
    // FullRow throws when the manifest has no full row at that place.
    return FullRow(Latin(), g, p);
}

// Liberation Sans at 64 px per em, threshold 128: the recipe the
// calibration cases measure with.
std::string LiberationRecipes(const char* label = "Arial")
{
    // The label is the name the manifest rows carry; Impact is passed below to leave them without
    // recipes.
    return OneRecipe("latin", "fonts-liberation2", qtxtest::font_files::kLiberationSans.path,
                     "Liberation Sans", label, 64);
}

// The glyph measured as the generator measures a row.
Measured MeasureLiberation(char32_t code, int32_t holes, uint8_t flag, int32_t turn = 0)
{
    return MeasureGlyph(LiberationRecipes(), "Arial", code, holes, flag, turn);
}

// Inside the row's window: whRatioMin H <= 10000 W <= whRatioMax H.
void ExpectRatioInWindow(const std::vector<AOPContourPoint>& points, const AOCharRecord& row)
{
    // Bounding box of the traced points, in their own coordinates.
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (const AOPContourPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int64_t w = maxX - minX, h = maxY - minY;
    // int64 products keep whRatio times height from overflowing int32.
    EXPECT_LE(int64_t{row.whRatioMin} * h, 10000 * w) << w << " x " << h;
    EXPECT_GE(int64_t{row.whRatioMax} * h, 10000 * w) << w << " x " << h;
}

TEST(AotablesCalibration, LiberationSansMeetsTheLatinFullRows)
{
    // c and u: the rule's crossing passes the row's curve test, the
    // other is far off.
    const struct {
        char32_t code;
        int32_t position;
        uint8_t flag;
    } curves[] = {{U'c', 0, 1}, {U'u', 71, 0}};
    // c is full row 0 0 with flag 1, u full row 0 71 with flag 0.
    for (const auto& c : curves) {
        SCOPED_TRACE(static_cast<char>(c.code));
        const AOCharRecord& row = LatinFullRow(0, c.position);
        ASSERT_EQ(row.code, static_cast<int32_t>(c.code));
        const Measured m = MeasureLiberation(c.code, 0, c.flag);
        // Two crossings, two records: the first, the one the rule starts at, must pass; the second
        // must miss by a total above 20000.
        ASSERT_EQ(m.records.size(), 2u);
        const CurveGap chosen = CurveGapOf(m.records[0].curve, row.curve);
        EXPECT_TRUE(CurvePasses(chosen, row.curveLimit))
            << chosen.total << " / " << chosen.twoLargestQuarters;
        EXPECT_GT(CurveGapOf(m.records[1].curve, row.curve).total, 20000);
        ExpectRatioInWindow(m.points, row);
    }

    // B (two holes): the residual, L1 and curve tests of its row.
    const AOCharRecord& row = LatinFullRow(2, 0);
    const Measured b = MeasureLiberation(U'B', 2, 1);
    ASSERT_FALSE(b.records.empty());
    const AOCharRecord& q = b.records[0];
    AOInnerProductMatch residual{};
    // A one-record table, so the matching index must be 0.
    EXPECT_EQ(AOGetMostMatchingIndexViaInnerProduct(&row, 1, &q, &residual), 0);
    EXPECT_LT(residual.residual, row.residualLimit);
    AODistanceMatch l1{};
    int32_t found = 0;
    // Asked for one candidate; found reports how many came back.
    AOGetArrayOfMostMatchingCharsViaDirectDifference(&row, 1, &q, &l1, 1, &found);
    ASSERT_EQ(found, 1);
    EXPECT_LT(l1.distance, row.l1Limit);
    const CurveGap gap = CurveGapOf(q.curve, row.curve);
    EXPECT_TRUE(CurvePasses(gap, row.curveLimit)) << gap.total << " / " << gap.twoLargestQuarters;
    ExpectRatioInWindow(b.points, row);
}

// --- Through the real matcher ---------------------------------------------------------

// A one-row Latin manifest (B, two holes) with the table's ranges.
std::string OneRowManifest(const char* extra = "")
{
    // Group 2 holds one row; extra lines go between the ranges and the row line, so a pin can
    // refer to the row.
    return std::string("table latin\ngroups 0 0 1 0 0 0 0 0 0 0 0 0\n"
                       "range ft 1 3327\nrange ftNorm2 100746990 112575051\n"
                       "range residualLimit 773 857288\nrange l1Limit 70 2589\n"
                       "range whRatioMin 2047 12189\nrange whRatioMax 5571 20783\n"
                       "range distanceFn 1 128\nrange curve -82 108\n"
                       "range curveLimit 105 39142\n") +
           extra + "row 2 0 U+0042 417269616c 1\n";
}

// Read faults are only expected, so a bad text still reaches MeasureTable; the bytes go in beside
// the parsed manifest and recipes.
bool MeasureOneRow(const std::string& manifest, const std::string& recipes, aot::MeasureOutput& out,
                   std::string& error)
{
    aot::MeasureInput in;
    in.file = aot::FindTableFile("latin");
    in.manifestBytes = manifest;
    in.recipesBytes = recipes;
    std::istringstream m(manifest), r(recipes);
    EXPECT_TRUE(aot::ReadManifest(m, "m.txt", in.manifest, error)) << error;
    EXPECT_TRUE(aot::ReadRecipes(r, "r.txt", in.recipes, error)) << error;
    return aot::MeasureTable(in, out, error);
}

TEST(AotablesMatcher, LatinBFindsLiberationSansBInEveryQuarter)
{
    aot::MeasureOutput out;
    std::string error;
    ASSERT_TRUE(MeasureOneRow(OneRowManifest(), LiberationRecipes(), out, error)) << error;
    ASSERT_EQ(out.groups[2].size(), 1u);
    // A copy, so the record stays valid while the test measures again.
    const AOCharRecord generated = out.groups[2][0];
    // No neighbour: the rule's 2147483647 held in the range.
    EXPECT_EQ(generated.curveLimit, 39142);
    EXPECT_GE(generated.residualLimit, 773);
    EXPECT_GE(generated.l1Limit, 70);

    // The same B drawn at each quarter turn; both the full row and the generated record must give
    // an angle within 10 degrees of the turn, circularly, so 355 counts as 5 from 0.
    for (const int32_t turn : {0, 90, 180, 270}) {
        SCOPED_TRACE(turn);
        const Measured b = MeasureLiberation(U'B', 2, 1, turn);
        ASSERT_FALSE(b.points.empty());
        const int32_t given = MatchedAngle(kLatinSlot, LatinFullRow(2, 0), b.points, 2);
        // -1 means no match was recorded.
        ASSERT_GE(given, 0) << "the full row";
        EXPECT_LE(CircularGap(given, turn), 10) << given;
        const int32_t measured = MatchedAngle(kLatinSlot, generated, b.points, 2);
        ASSERT_GE(measured, 0) << "the generated record";
        EXPECT_LE(CircularGap(measured, turn), 10) << measured;
    }
}

// --- The run ----------------------------------------------------------------------------

TEST(AotablesRun, HeadNamesInputsAndEachRecordsRecipe)
{
    aot::MeasureOutput first, second;
    std::string error;
    // Two runs from the same inputs must emit byte-identical text.
    ASSERT_TRUE(MeasureOneRow(OneRowManifest(), LiberationRecipes(), first, error)) << error;
    ASSERT_TRUE(MeasureOneRow(OneRowManifest(), LiberationRecipes(), second, error)) << error;
    const aot::TableFile& file = *aot::FindTableFile("latin");
    const std::string text = aot::EmitRecords(file, first.groups, first.headLines);
    EXPECT_EQ(text, aot::EmitRecords(file, second.groups, second.headLines));

    std::string head;
    for (const std::string& line : first.headLines)
        head += line + "\n";
    EXPECT_NE(head.find("FreeType " + qtxtest::FreeTypeVersion()), std::string::npos) << head;
    // The font's head line gives the file's base name, the family and an empty quoted field, the
    // package with its installed version, and the file's sha256.
    EXPECT_NE(head.find("  F: LiberationSans-Regular.ttf \"Liberation Sans\" \"\", "
                        "fonts-liberation2 " +
                        aot::InstalledVersion("fonts-liberation2") + ", sha256 " +
                        qtxtest::Sha256OfFile(qtxtest::font_files::kLiberationSans.path)),
              std::string::npos)
        << head;
    // Each row's line names the recipe number and its description, the face and the crossing it
    // was measured at.
    EXPECT_NE(head.find("2 0 U+0042 Arial: recipe 1 (F 64 px, embolden 0, "
                        "threshold 128, scale 1.00), face F, crossing 1"),
              std::string::npos)
        << head;
    // No path in the text: the file name only.
    EXPECT_EQ(text.find("/usr/share"), std::string::npos);
}

TEST(AotablesRun, ARowNoRecipeSatisfiesStopsTheRunNamingTheRules)
{
    aot::MeasureOutput out;
    std::string error;
    // No B of Liberation Sans has ft[1] of at most 2.
    std::string manifest = OneRowManifest();
    // "range ft 1 3327" is 15 characters; the new range 0..2 cannot be met by any Liberation Sans
    // B.
    manifest.replace(manifest.find("range ft 1 3327"), 15, "range ft 0 2");
    // A second recipe, so the message must list each recipe tried.
    const std::string recipes = LiberationRecipes() + "recipe F 48 0 128 1.00\n";
    EXPECT_FALSE(MeasureOneRow(manifest, recipes, out, error));
    // The message begins with the row, then names each recipe's crossing and the rule it broke.
    EXPECT_EQ(error.rfind("row 2 0 U+0042 Arial: no recipe keeps the rules\n", 0), 0u) << error;
    EXPECT_NE(error.find("recipe 1 (F 64 px"), std::string::npos) << error;
    EXPECT_NE(error.find("recipe 2 (F 48 px"), std::string::npos) << error;
    EXPECT_NE(error.find("crossing 1: ft[1] "), std::string::npos) << error;
    EXPECT_NE(error.find(" outside 0..2"), std::string::npos) << error;

    // A label without recipes, and a glyph no face has.
    EXPECT_FALSE(MeasureOneRow(OneRowManifest(), LiberationRecipes("Impact"), out, error));
    EXPECT_NE(error.find("no recipes for the label Arial"), std::string::npos) << error;
    manifest = OneRowManifest();
    // "U+0042" is 6 characters; the row asks for a code point the face has no glyph for.
    manifest.replace(manifest.find("U+0042"), 6, "U+BA70");
    EXPECT_FALSE(MeasureOneRow(manifest, LiberationRecipes(), out, error));
    EXPECT_NE(error.find("no face has the glyph"), std::string::npos) << error;
}

TEST(AotablesRun, PinnedBoundsAreCopiedNotChosen)
{
    aot::MeasureOutput out;
    std::string error;
    // Pinned values are copied even where the table's ranges would not hold them: curveLimit 0
    // lies below 105, residualLimit 14 below 773.
    ASSERT_TRUE(MeasureOneRow(OneRowManifest("pin 2 0 curveLimit 0 residualLimit 14 l1Limit 9\n"),
                              LiberationRecipes(), out, error))
        << error;
    EXPECT_EQ(out.groups[2][0].curveLimit, 0);
    EXPECT_EQ(out.groups[2][0].residualLimit, 14.0);
    EXPECT_EQ(out.groups[2][0].l1Limit, 9);
}

// B and 8 (two holes each) in one group.
std::string TwoRowManifest(const std::string& curveRange, const char* extra)
{
    // "groups 0 0 1" is 12 characters and "range curveLimit 105 39142" 26, so the count and the
    // curveLimit range are replaced whole; the second row, 8, follows B.
    std::string m = OneRowManifest(extra);
    m.replace(m.find("groups 0 0 1"), 12, "groups 0 0 2");
    m.replace(m.find("range curveLimit 105 39142"), 26, "range curveLimit " + curveRange);
    return m + "row 2 1 U+0038 417269616c 1\n";
}

TEST(AotablesRun, CurveRuleClampsOrStopsAStrictTable)
{
    aot::MeasureOutput out;
    std::string error;
    // Clamped: B and 8 lie far apart, so the rule's value is held at 2.
    ASSERT_TRUE(MeasureOneRow(TwoRowManifest("1 2", ""), LiberationRecipes(), out, error)) << error;
    EXPECT_EQ(out.groups[2][0].curveLimit, 2);
    EXPECT_EQ(out.groups[2][1].curveLimit, 2);
    // The same rule and range both hold: no further recipe mends it.
    EXPECT_FALSE(MeasureOneRow(TwoRowManifest("1 2", "curveLimit strict\n"), LiberationRecipes(),
                               out, error));
    EXPECT_EQ(error.rfind("row 2 0 U+0042 Arial: curveLimit ", 0), 0u) << error;
    EXPECT_NE(error.find(" outside 1..2 against row 2 1 U+0038 Arial"), std::string::npos) << error;
    // Strict with a range the rule keeps: its own values, the same both ways.
    ASSERT_TRUE(MeasureOneRow(TwoRowManifest("1 2147483647", "curveLimit strict\n"),
                              LiberationRecipes(), out, error))
        << error;
    EXPECT_EQ(out.groups[2][0].curveLimit, out.groups[2][1].curveLimit);
    // d is the sum of squared curve differences between the two rows, the same measure CurveGapOf
    // totals.
    int64_t d = 0;
    for (int i = 0; i < 64; ++i) {
        const int64_t diff = int64_t{out.groups[2][0].curve[i]} - out.groups[2][1].curve[i];
        d += diff * diff;
    }
    // The rule's value is 9 d / 10 in integer arithmetic.
    EXPECT_EQ(out.groups[2][0].curveLimit, 9 * d / 10);
}

// Liberation Sans i (no hole) as the only row of group 0: at 64 px its
// stem and dot trace apart; small and emboldened, ink joins them. A joined
// row takes the whole glyph first, and its first valid sample when no
// recipe joins it.
TEST(AotablesRun, JoinedRowTakesTheWholeGlyphFirst)
{
    // One row, i, in group 0, with ranges wide enough that measuring alone decides which recipe
    // wins.
    const auto manifest = [](const char* extra) {
        return std::string("table latin\ngroups 1 0 0 0 0 0 0 0 0 0 0 0\n"
                           "range ft 0 10000\nrange ftNorm2 0 900000000\n"
                           "range residualLimit 1 9000000\nrange l1Limit 1 90000\n"
                           "range whRatioMin 0 90000\nrange whRatioMax 0 90000\n"
                           "range curveLimit 0 2147483647\n") +
               extra + "row 0 0 U+0069 417269616c 1\n";
    };
    const std::string plain = LiberationRecipes();
    // The second recipe: 20 px, emboldened by 128, threshold 32.
    const std::string inked = plain + "recipe F 20 128 32 1.00\n";
    struct Case {
        const char* extra;
        const std::string* recipes;
        const char* line;
    };
    // Without joined, recipe 1 is kept though recipe 2 exists; with joined, recipe 2 wins because
    // its glyph traces as one contour; with joined but only the plain recipe, recipe 1's sample is
    // kept without the one-contour note.
    const Case cases[] = {
        {"", &inked,
         "0 0 U+0069 Arial: recipe 1 (F 64 px, embolden 0, threshold 128, "
         "scale 1.00), face F, crossing 1\n"},
        {"joined 0 0 0\n", &inked,
         "0 0 U+0069 Arial: recipe 2 (F 20 px, embolden 128, threshold 32, scale 1.00), "
         "face F, crossing 1, the glyph one contour\n"},
        {"joined 0 0 0\n", &plain,
         "0 0 U+0069 Arial: recipe 1 (F 64 px, embolden 0, threshold 128, "
         "scale 1.00), face F, crossing 1\n"},
    };
    for (const Case& c : cases) {
        aot::MeasureOutput out;
        std::string error;
        ASSERT_TRUE(MeasureOneRow(manifest(c.extra), *c.recipes, out, error)) << error;
        std::string head;
        for (const std::string& line : out.headLines)
            head += line + "\n";
        // Each row's line in the head is indented by two spaces.
        EXPECT_NE(head.find(std::string("  ") + c.line), std::string::npos) << c.extra << head;
    }
}

TEST(AotablesRun, AlikeRowsHoldTheSecondRowsMeasuredValues)
{
    aot::MeasureOutput out;
    std::string error;
    // alike 2 0 1 makes row 0, B, take row 1's measured values.
    ASSERT_TRUE(MeasureOneRow(TwoRowManifest("105 39142", "alike 2 0 1\n"), LiberationRecipes(),
                              out, error))
        << error;
    const AOCharRecord& first = out.groups[2][0];
    const AOCharRecord& second = out.groups[2][1];
    // The codes stay each row's own; only measured values and bounds are shared.
    EXPECT_EQ(first.code, 0x42);
    EXPECT_EQ(second.code, 0x38);
    EXPECT_EQ(std::memcmp(first.ft, second.ft, sizeof first.ft), 0);
    EXPECT_EQ(std::memcmp(first.curve, second.curve, sizeof first.curve), 0);
    EXPECT_EQ(first.residualLimit, second.residualLimit);
    EXPECT_EQ(first.l1Limit, second.l1Limit);
    EXPECT_EQ(first.curveLimit, second.curveLimit);
    // Measured from the 8: B's own sample has another profile.
    const Measured b = MeasureLiberation(U'B', 2, 1);
    ASSERT_FALSE(b.records.empty());
    // B's own measurement differs, so the shared values come from the 8.
    EXPECT_NE(std::memcmp(first.ft, b.records[0].ft, sizeof first.ft), 0);
}

// --- Half turns ---------------------------------------------------------------

// Group 2 of two full rows, B and 8, the half-turn tightening on, and the
// least bounds 250 and 70; B's bounds as given.
std::string HalfTurnManifest(int64_t residualLimit, int64_t l1Limit)
{
    // Both full rows share the profile and curve; ft[1] is 100 + position so the two differ.
    const auto full = [](int32_t p, int64_t residual, int64_t l1) {
        std::string distanceFn = "distanceFn", curve = "curve";
        for (int i = 0; i < 128; ++i)
            distanceFn += " " + std::to_string(128 - i);
        for (int i = 0; i < 64; ++i)
            curve += " " + std::to_string(i);
        // Only B's bounds come from the arguments; the 8 always gets 4000 and 150.
        return "full 2 " + std::to_string(p) + "\nft 10000 " + std::to_string(100 + p) +
               " 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nftNorm2 100000000\nresidualLimit " +
               std::to_string(residual) + "\nl1Limit " + std::to_string(l1) +
               "\nwhRatioMin 5636\nwhRatioMax 10954\n" + distanceFn + "\n" + curve +
               "\ncurveLimit 2147483647\nend\n";
    };
    // The least bounds are the bottoms of the ranges: 250 for residualLimit, 70 for l1Limit. No
    // row has recipes; both rows are full rows.
    return "table latin\ngroups 0 0 2 0 0 0 0 0 0 0 0 0\nhalfturn tighten\n"
           "range residualLimit 250 857288\nrange l1Limit 70 2589\n"
           "row 2 0 U+0042 417269616c 1\nrow 2 1 U+0038 417269616c 1\n" +
           full(0, residualLimit, l1Limit) + full(1, 4000, 150);
}

// Votes given here in place of drawn text: B votes upright more often on
// the turned text until its bounds have moved from where they started, 8
// never does.
aot::HalfTurnVotes VotesUntilMoved(int64_t residualLimit, int64_t l1Limit)
{
    // Called with the current records; B's last count drops from 60 to 10 once either of its
    // bounds differs from the starting values, while the 8's stays 0.
    return [=](const aot::GroupRecords& groups) {
        const AOCharRecord& b = groups[2][0];
        const bool moved = b.residualLimit != residualLimit || b.l1Limit != l1Limit;
        return std::vector<aot::HalfTurnCount>{{2, 0, 40, moved ? 10 : 60}, {2, 1, 30, 0}};
    };
}

// A record whose one bound stands at its least still has the other
// tightened a step; both at their least stop the run.
TEST(AotablesRun, HalfTurnTighteningLowersTheBoundNotAtItsLeast)
{
    struct Case {
        int64_t residual, l1;
        bool done;
        int64_t residualAfter, l1After;
    };
    // The l1 bands use the residual's: for 500, ceil(sqrt(2200)) = 47 and floor(sqrt(5400)) = 73;
    // for 250, ceil(sqrt(1100)) = 34 and floor(sqrt(2700)) = 51.
    const Case cases[] = {
        // 1000 halved; 70 / sqrt 2 = 49, in the band of 500 (47..73),
        // raised to the least 70.
        {1000, 70, true, 500, 70},
        // 250 at its least; 100 / sqrt 2 = 70, held in the band of 250
        // (34..51) at 51, raised to 70.
        {250, 100, true, 250, 70},
        {250, 70, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.residual) + " " + std::to_string(c.l1));
        const std::string manifest = HalfTurnManifest(c.residual, c.l1);
        aot::MeasureInput in;
        in.file = aot::FindTableFile("latin");
        in.manifestBytes = manifest;
        std::istringstream m(manifest);
        std::string error;
        ASSERT_TRUE(aot::ReadManifest(m, "m.txt", in.manifest, error)) << error;
        // Votes come from this function instead of drawn text, so no recipes are needed.
        in.halfTurnVotes = VotesUntilMoved(c.residual, c.l1);
        aot::MeasureOutput out;
        const bool done = aot::MeasureTable(in, out, error);
        EXPECT_EQ(done, c.done) << error;
        // When both bounds already stand at their least, the run stops with this exact message.
        if (!c.done) {
            EXPECT_EQ(error, "row 2 0 U+0042 Arial: votes more often on text turned half a turn "
                             "even at its least bounds");
            continue;
        }
        // Skips reading the output of a run that failed against expectation.
        if (!done)
            continue;
        EXPECT_EQ(out.groups[2][0].residualLimit, double(c.residualAfter));
        EXPECT_EQ(out.groups[2][0].l1Limit, c.l1After);
        // The 8 never votes for the turned text, so its bounds stay as given.
        EXPECT_EQ(out.groups[2][1].residualLimit, 4000.0);
        EXPECT_EQ(out.groups[2][1].l1Limit, 150);
        std::string head;
        for (const std::string& line : out.headLines)
            head += line + "\n";
        // The head records each full row's origin and how often its bounds were halved.
        EXPECT_NE(head.find("  2 0 U+0042 Arial: full row of the manifest, bounds halved 1 time "
                            "against half-turn votes\n"),
                  std::string::npos)
            << head;
        EXPECT_NE(head.find("  2 1 U+0038 Arial: full row of the manifest\n"), std::string::npos)
            << head;
    }
}

}  // namespace

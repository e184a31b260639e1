// Punch-hole removal on the fixture kit's punched pages: how much of each
// hole comes back as the hole-free page, and that nothing changes away
// from the holes. Figures are printed per family.
#include "PunchedPageCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using qtxtest::PunchEdge;
using qtxtest::PunchedPageSpec;
using qtxtest::PunchPattern;

// 3 patterns × 2 backings × 2 component counts × 2 dpi values give 24 pages with seeds 9101 to
// 9124, plus one narrow 600 dpi page.
std::vector<PunchedPageSpec> QualityPages()
{
    std::vector<PunchedPageSpec> pages;
    uint64_t seed = 9100;
    int turn = 0;
    for (PunchPattern pattern :
         {PunchPattern::TwoRound, PunchPattern::FourRound, PunchPattern::SquareRow})
        for (bool dark : {true, false})
            for (int components : {1, 3})
                for (int dpi : {200, 300}) {
                    PunchedPageSpec s;
                    s.pattern = pattern;
                    s.darkBacking = dark;
                    s.components = components;
                    s.dpi = dpi;
                    s.widthMm = 148.0;  // A4 narrowed, to keep the run short
                    s.seed = ++seed;
                    // Four round holes 80 mm apart need the long edge.
                    const PunchEdge edges[] = {PunchEdge::Left, PunchEdge::Top, PunchEdge::Right,
                                               PunchEdge::Bottom};
                    // The turn counter advances on every page, so four-round pages take Left or
                    // Right by the global turn's parity, and the other patterns cycle through all
                    // four edges.
                    s.edge = pattern == PunchPattern::FourRound
                                 ? (turn % 2 == 0 ? PunchEdge::Left : PunchEdge::Right)
                                 : edges[turn % 4];
                    ++turn;
                    pages.push_back(s);
                }
    // Every field not set here keeps the PunchedPageSpec default.
    PunchedPageSpec narrow;  // 600 dpi, narrowed to bound memory
    narrow.pattern = PunchPattern::FourRound;
    narrow.dpi = 600;
    narrow.widthMm = 105.0;
    narrow.seed = 9199;
    pages.push_back(narrow);
    return pages;
}

// The name is picked by the pattern's integer value, so the table's order must follow the enum's
// order.
std::string Family(const PunchedPageSpec& s)
{
    static const char* const kPatterns[] = {"two round", "four round", "square row"};
    return std::string(kPatterns[static_cast<int>(s.pattern)]) + ", " +
           (s.darkBacking ? "dark" : "light") + " backing";
}

// Each page must run with result 0 and change nothing outside the mapped area. Repair rate and
// total changes outside are then checked only on the sums for each family: at least 95 % repaired
// and zero changed.
TEST(PhrQuality, PunchedPagesAreRepairedAndNothingElseChanges)
{
    std::map<std::string, phrtest::RunFigures> families;
    for (const PunchedPageSpec& spec : QualityPages()) {
        SCOPED_TRACE(spec.Describe());
        const qtxtest::PunchedPage page = qtxtest::DrawPunchedPage(spec);
        // Starting at -1 means a run that never writes the result fails the assertion.
        int32_t result = -1;
        const phrtest::RunFigures f = phrtest::RunOnPunchedPage(spec, page, &result);
        ASSERT_EQ(result, 0);
        std::printf("%-75s holes %zu found %d repaired %6.2f %% changed outside %lld\n",
                    spec.Describe().c_str(), page.holes.size(), f.holesFound,
                    100.0 * f.repairedPixels / double(f.holePixels),
                    static_cast<long long>(f.changedOutside));
        EXPECT_EQ(f.changedOutsideMapped, 0);
        phrtest::RunFigures& sum = families[Family(spec)];
        sum.holePixels += f.holePixels;
        sum.repairedPixels += f.repairedPixels;
        sum.changedOutside += f.changedOutside;
        sum.holesFound += f.holesFound;
    }
    for (const auto& [family, f] : families) {
        const double repaired = 100.0 * f.repairedPixels / double(f.holePixels);
        std::printf("family %-28s repaired %6.2f %% changed outside %lld\n", family.c_str(),
                    repaired, static_cast<long long>(f.changedOutside));
        EXPECT_GE(repaired, 95.0) << family;
        EXPECT_EQ(f.changedOutside, 0) << family;
    }
}

}  // namespace

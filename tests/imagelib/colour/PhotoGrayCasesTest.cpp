// The fourteen cases of the photo grey analysis, each reached from a
// hand-made histogram and level values on a small work image, and
// recognised by the case name in the log; the tables of the cases that
// choose their last stretch by the dark share.
#include "colour/photogray/PhotoGray.h"

#include "DebugFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace photogray;

constexpr uint32_t kWork = 40;

struct Hist {
    uint32_t nr[kLevels] = {};
    Hist& Set(int level, uint32_t count)
    {
        nr[level] = count;
        return *this;
    }
    Hist& Fill(int from, int to, uint32_t count)
    {
        for (int i = from; i <= to; ++i)
            nr[i] = count;
        return *this;
    }
};

// A narrow hill at 200 (so no wide-hill case) of height 10000.
Hist HillAt200()
{
    return Hist().Fill(195, 205, 5000).Set(200, 10000);
}

// A marked peak at 240: rising from 230, falling to 250, a taller level
// at 229 ending its left span.
Hist WithPeakAt240(Hist h)
{
    h.Set(229, 3000);
    for (int i = 0; i <= 10; ++i)
        h.Set(230 + i, 1000 + 100 * i).Set(250 - i, 1000 + 100 * i);
    return h;
}

// A marked valley at 239: falling from a peak at 236, rising to 245.
Hist WithValleyAt239(Hist h)
{
    h.Set(236, 1600).Set(237, 1500).Set(238, 1400).Set(239, 1000);
    for (int i = 1; i <= 6; ++i)
        h.Set(239 + i, 1000 + 100 * i);
    return h;
}

struct Row {
    Case expected;
    Hist hist;
    uint8_t top;
    uint8_t top_highlight;
    uint8_t LevelBeg;
    uint8_t LevelEnd;
    bool textLike;  // a striped work image, which CheckWord takes for text
};

class PhotoGrayCases : public DebugFolderTest {
protected:
    // The last "Case ..." line of the log, without its end.
    std::string LastCase() const
    {
        const std::string log = Text("DebugLog.Log");
        const std::string key = "] Case ";
        const size_t at = log.rfind(key);
        if (at == std::string::npos)
            return "";
        const size_t end = log.find('\n', at);
        return log.substr(at + key.size(), end - at - key.size());
    }

    Case Run(const Row& row, std::vector<uint8_t>& picture)
    {
        std::vector<uint8_t> work(kWork * kWork, 128);
        if (row.textLike) {
            for (uint32_t y = 0; y < kWork; y += 2)
                std::memset(work.data() + y * kWork, 20, kWork);
        }
        return Run(row, picture, work);
    }

    // The same on a work image of the caller's (kWork x kWork).
    Case Run(const Row& row, std::vector<uint8_t>& picture, std::vector<uint8_t>& work)
    {
        State s;
        for (int i = 0; i < kLevels; ++i)
            s.table[i] = static_cast<uint8_t>(i);
        std::memcpy(s.nr, row.hist.nr, sizeof s.nr);
        s.levels.top = s.levels.OriTop = row.top;
        s.levels.top_highlight = s.levels.OriTopHigh = row.top_highlight;
        s.levels.LevelBeg = row.LevelBeg;
        s.levels.LevelEnd = row.LevelEnd;
        s.work = work.data();
        s.new_w = s.new_h = kWork;
        s.picture = picture.data();
        s.size = picture.size();
        return AnalyseCases(s);
    }
};

TEST_F(PhotoGrayCases, EachCaseFromItsHistogram)
{
    nDebugLevel = kLvCase;
    const Row rows[] = {
        {Case::B1, Hist().Set(200, 1000).Set(255, 600), 200, 200, 50, 240, false},
        {Case::B21, Hist().Fill(100, 220, 900).Set(200, 1000), 200, 200, 50, 240, false},
        {Case::B221a, WithPeakAt240(HillAt200()), 200, 200, 50, 240, false},
        {Case::B221b, WithPeakAt240(HillAt200()), 200, 200, 50, 240, true},
        {Case::B222A, HillAt200().Set(255, 1500), 200, 200, 50, 240, false},
        {Case::B222B, HillAt200(), 200, 200, 50, 240, false},
        {Case::C1, Hist().Set(60, 10000).Set(200, 5000).Set(255, 6000), 60, 200, 50, 240, false},
        {Case::C1, Hist().Set(125, 10000).Set(130, 5000), 125, 130, 100, 150, false},
        {Case::C2, WithValleyAt239(Hist().Set(60, 10000).Set(200, 5000)), 60, 200, 50, 240, false},
        {Case::C3, WithPeakAt240(HillAt200().Set(60, 20000)), 60, 200, 50, 240, false},
        {Case::C4, Hist().Set(60, 10000).Set(210, 5000), 60, 210, 50, 240, false},
        {Case::C5, Hist().Set(60, 10000).Set(200, 5000), 60, 200, 50, 240, false},
        {Case::A1, Hist().Set(60, 10000).Set(190, 1000).Set(255, 6000), 60, 190, 50, 240, false},
        {Case::A21, WithPeakAt240(HillAt200().Set(60, 50000)), 60, 200, 50, 240, false},
        {Case::A22, Hist().Set(60, 50000).Set(200, 10000), 60, 200, 50, 240, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CaseName(row.expected));
        std::vector<uint8_t> picture(kLevels);
        for (int i = 0; i < kLevels; ++i)
            picture[i] = static_cast<uint8_t>(i);
        EXPECT_EQ(Run(row, picture), row.expected);
        EXPECT_EQ(LastCase(), CaseName(row.expected));
    }
}

// A work image of 1600 pixels at 200 with `dark` pixels at 60, eight a
// row from row 16 on in columns 10 to 17: text-like to CheckWord (weight
// 21 each) from 39 of them on.
std::vector<uint8_t> WorkWithDark(uint32_t dark)
{
    std::vector<uint8_t> work(kWork * kWork, 200);
    for (uint32_t i = 0; i < dark; ++i)
        work[(16 + i / 8) * kWork + 10 + i % 8] = 60;
    return work;
}

// The cases that choose their last stretch by the re-measured dark share
// (B21: above 3 %, 2 else 0; C3: above 5 %; B222B: above 3 % 1, else -c,
// here 0). Re-measured and smoothed, 40 dark pixels give dark 56 of 2264,
// 64 give 90 of 2265 and 96 give 135 of 2263; level(0) then finds no mass
// (Beg 199, End 201) and leaves the table, level(2) clips at lo 199, hi 201
// (up to 199 to 0, 200 to 127, the rest 255), level(1) stretches the
// shadows from OriBeg 59 to OriEnd 204 ((v - 59) x 204 / 145 below 204).
// Before that: B21's level(0) stretches lo 100 to hi 220 (level 194 gives
// 199, 195 gives 201); C3 lifts 240 to white (i + 15) and level(1)
// stretches lo 75 to hi 255 ((i - 60) x 255 / 180 up to 239); B222B lifts
// 200 to white (i + 55), where level(1) finds too narrow a range.
TEST_F(PhotoGrayCases, DarkShareChoosesTheLastStretch)
{
    const auto b21 = [](int i) { return i <= 100 ? 0 : i >= 220 ? 255 : (i - 100) * 255 / 120; };
    const auto c3 = [](int i) { return i <= 60 ? 0 : i >= 240 ? 255 : (i - 60) * 255 / 180; };
    const auto b222b = [](int i) { return i <= 200 ? i + 55 : 255; };
    const Row rowB21{Case::B21, Hist().Fill(100, 220, 900).Set(200, 1000), 200, 200, 50, 240,
                     false};
    const Row rowC3{Case::C3, WithPeakAt240(HillAt200().Set(60, 20000)), 60, 200, 50, 240, false};
    const Row rowB222B{Case::B222B, HillAt200(), 200, 200, 50, 240, false};
    const struct {
        const char* what;
        const Row& row;
        uint32_t dark;
        std::function<int(int)> expected;
    } cases[] = {
        {"B21, 2 %", rowB21, 32, b21},
        {"B21, 4 %", rowB21, 64, [](int i) { return i <= 194 ? 0 : 255; }},
        {"C3, 4 %", rowC3, 64, c3},
        {"C3, 6 %", rowC3, 96, [](int i) { return i <= 201 ? 0 : 255; }},
        {"B222B, 2.5 %", rowB222B, 40, b222b},
        {"B222B, 4 %", rowB222B, 64,
         [](int i) {
             return i <= 4 ? 0 : i <= 148 ? (i - 4) * 204 / 145 : i <= 200 ? i + 55 : 255;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> work = WorkWithDark(c.dark);
        std::vector<uint8_t> picture(kLevels);
        for (int i = 0; i < kLevels; ++i)
            picture[i] = static_cast<uint8_t>(i);
        ASSERT_EQ(Run(c.row, picture, work), c.row.expected);
        for (int i = 0; i < kLevels; ++i)
            EXPECT_EQ(picture[i], c.expected(i)) << i;
    }
}

TEST_F(PhotoGrayCases, MarkedPeakIsLiftedToWhite)
{
    // B221a lifts the marked level 240 to white and applies that table
    // alone: level i <= 240 becomes i + 15, anything above 255.
    const Row row{Case::B221a, WithPeakAt240(HillAt200()), 200, 200, 50, 240, false};
    std::vector<uint8_t> picture(kLevels);
    for (int i = 0; i < kLevels; ++i)
        picture[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(Run(row, picture), Case::B221a);
    for (int i = 0; i < kLevels; ++i)
        EXPECT_EQ(picture[i], i <= 240 ? i + 15 : 255) << i;
}

}  // namespace

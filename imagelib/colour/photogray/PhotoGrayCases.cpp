// PhotoGrayCases - the fourteen-case analysis of the measured histogram.
//
//   AnalyseCases(state)   classifies and maps the picture; the case reached
//   CaseName(case)        "A1", "B221a", ... as logged
//
// Branch B: the most frequent level is the highlight (top = top_highlight);
// branch C: a highlight peak at least a quarter as high as the top; branch
// A: a weaker highlight. Each case builds tone tables with auto_level and
// highlight_up and applies them to the picture (s.picture, in place); a
// case may apply twice, the second table acting on the mapped picture.
// Re-measuring recomputes the histogram on the unchanged work image.
#include "colour/photogray/PhotoGray.h"

#include "frame/debug.h"

#include <cstdlib>

namespace photogray {

namespace {

constexpr uint32_t kDarkBelow = 50;  // B222B counts work pixels below this

class Analysis {
public:
    explicit Analysis(State& s) : s_(s), H(s.nr), lv(s.levels) {}

    // Branch choice uses integer division: with H[top] = 1000 the quarter is 250, so a highlight
    // count of 300 leads to branch C and one of 200 leads to branch A. A top equal to
    // top_highlight always leads to B first.
    Case Run()
    {
        if (lv.top == lv.top_highlight)
            return BranchB();
        if (H[lv.top_highlight] >= H[lv.top] / 4)
            return BranchC();
        return BranchA();
    }

private:
    // Signed difference of the level range ends. Cases compare it against thresholds such as 126,
    // 127, 170 and 189.
    int32_t Spread() const { return static_cast<int32_t>(lv.LevelEnd) - lv.LevelBeg; }

    // Done passes flag 1 for the final apply. FirstStretch and CaseB21 pass 0 for a first apply
    // whose result is then re-measured.
    void Apply(int32_t flag)
    {
        FinalColor(s_.picture, s_.picture, s_.work, s_.table, s_.size, s_.new_size(), flag);
    }
    void Remeasure() { Initial(s_, 1); }
    void Level(int32_t option)
    {
        // Builds the tone table from H and the original and current top levels. The option selects
        // the stretch variant that the dark-share tests choose.
        auto_level(s_.new_size(), s_.table, H, lv.OriTop, lv.OriTopHigh, lv.top, lv.top_highlight,
                   option, s_.displacement);
    }
    void Lift(int32_t v, uint8_t option) { highlight_up(s_.table, H, v, option); }
    // Lift reshapes H in place, so top and top_highlight must be searched again before later steps
    // read them.
    void Find()
    {
        FindMax(H, &lv.top, &lv.top_highlight);
        MDBG(kLvCase, "", kLogPrefix, "[%s:%d] top=%d,top_highlight=%d\n", kUnitGrayQuality,
             __LINE__, lv.top, lv.top_highlight);
    }
    void LiftAndFind(int32_t v, uint8_t option)
    {
        Lift(v, option);
        Find();
    }
    // The cases treat the result as three-valued: -1 leads to Fallback, 0 and 1 choose between the
    // branches of a case.
    int32_t Words(uint8_t v)
    {
        return CheckWord(s_.work, s_.new_w, s_.new_h, s_.insert_h, v, s_.resolution_option);
    }
    int32_t Mark()
    {
        const int32_t m =
            MarkOnIt(H, &s_.MarkLow, &s_.MarkTop, &s_.WhiteMark, lv.top_highlight, lv.top);
        MDBG(kLvCase, "", kLogPrefix, "[%s:%d] MarkLow=%d,MarkTop=%d,WhiteMark=%d\n",
             kUnitGrayQuality, __LINE__, static_cast<int>(s_.MarkLow), static_cast<int>(s_.MarkTop),
             static_cast<int>(s_.WhiteMark));
        return m;
    }
    void Sums(uint32_t* dark, uint32_t* total) const { ScaleSum(H, dark, total); }

    // Every non-fallback case ends here, so each one applies the table exactly once with flag 1,
    // whatever it changed before.
    Case Done(Case c)
    {
        Apply(1);
        MDBG(kLvCase, "", kLogPrefix, "[%s:%d] Case %s\n", kUnitGrayQuality, __LINE__, CaseName(c));
        return c;
    }
    // Returns without applying any table, leaving s.picture as it was. Only the two end strings
    // are recorded in the state.
    Case Fallback(const char* outEnd, const char* timeEnd)
    {
        s_.fallbackOutEnd = outEnd;
        s_.fallbackTimeEnd = timeEnd;
        return Case::Fallback;
    }

    // More dark counts (levels 0..128) than this share of all, compared
    // in floating point.
    bool DarkAbove(double share) const
    {
        uint32_t dark = 0;
        uint32_t total = 0;
        Sums(&dark, &total);
        return dark > share * total;
    }

    // Option by the dark share after a re-measure: 2 above a tenth, 1
    // above 3 %, else 0.
    int32_t DarkShareOption()
    {
        uint32_t dark = 0;
        uint32_t total = 0;
        Sums(&dark, &total);
        if (10ull * dark > total)
            return 2;
        if (100ull * dark > 3ull * total)
            return 1;
        return 0;
    }

    // The first apply of a two-step case: level(1), apply, re-measure.
    void FirstStretch()
    {
        Level(1);
        Apply(0);
        Remeasure();
    }

    Case BranchB()
    {
        if (H[255] > H[lv.top] / 2)
            return CaseB1();
        // The hill around the top level ends where a count drops below an eighth of H[top],
        // searching outward on each side.
        const uint32_t eighth = H[lv.top] / 8;
        int32_t rightOfHill = 0;
        for (int j = lv.top + 1; j <= 255; ++j) {
            if (H[j] < eighth) {
                // One past the first low level, capped at 255. It stays 0 when no level right of
                // top is low.
                rightOfHill = j + 1 > 255 ? 255 : j + 1;
                break;
            }
        }
        int32_t leftOfHill = 255;
        for (int j = lv.top - 1; j >= 1; --j) {
            if (H[j] < eighth) {
                leftOfHill = j - 1;
                break;
            }
        }
        MDBG(kLvCase, "", kLogPrefix, "[%s:%d] LeftofHill=%d\n", kUnitGrayQuality, __LINE__,
             static_cast<int>(leftOfHill));
        const uint32_t width = static_cast<uint32_t>(rightOfHill - leftOfHill);
        const uint32_t spread = static_cast<uint32_t>(Spread());
        // Example: spread = 160 and width = 90 gives 90 ≥ 80 and 161 > 127, so the wide-hill case
        // B21.
        if (width >= (spread >> 1) && spread + 1 > 127)
            return CaseB21();
        const int32_t m = Mark();
        if (m != 0)
            return CaseB221(m);
        // B222A is taken when H[255] exceeds a tenth of H[top].
        if (10ull * H[255] > H[lv.top])
            return CaseB222A();
        return CaseB222B();
    }

    Case CaseB1()
    {
        const int32_t r = Words(lv.top);
        if (r == -1)
            return Fallback(" \n", " \n");
        // When r is 0 no new table is built, and Done applies the table as it stands.
        if (r == 1) {
            uint32_t dark = 0;
            uint32_t total = 0;
            Sums(&dark, &total);
            MDBG(kLvCase, "", kLogPrefix, "[%s:%d] tmp=%d,tmp2=%d\n", kUnitGrayQuality, __LINE__,
                 static_cast<int>(dark), static_cast<int>(total));
            int32_t option = 0;
            // A zero dark count also yields option 1, not 0.
            if (10ull * dark > total)
                option = 2;
            else if (100ull * dark > 3ull * total || dark == 0)
                option = 1;
            MDBG(kLvCase, "", kLogPrefix, "[%s:%d] option=%d\n", kUnitGrayQuality, __LINE__,
                 static_cast<int>(option));
            Level(option);
        }
        return Done(Case::B1);
    }

    Case CaseB21()
    {
        Level(0);
        Apply(0);
        Remeasure();
        // The dark share is taken from the re-measured histogram: more than 3 % gives option 2,
        // otherwise 0.
        Level(DarkAbove(0.03) ? 2 : 0);
        return Done(Case::B21);
    }

    Case CaseB221(int32_t m)
    {
        // When the white count is over a third of H[m], the lift point moves halfway to white.
        // Example: m = 201 becomes 228.
        if (3ull * H[255] > H[m])
            m = (m + 255) / 2;
        LiftAndFind(m, 0);
        const int32_t r = Words(lv.top_highlight);
        if (r == -1)
            return Fallback("\n", "\n");
        if (r == 0)
            return Done(Case::B221a);
        FirstStretch();
        Level(DarkShareOption());
        return Done(Case::B221b);
    }

    Case CaseB222A()
    {
        const int32_t r = Words(lv.top_highlight);
        if (r == -1)
            return Fallback(" \n\n", "\n");
        if (r == 0)
            Lift(lv.top_highlight, 0);
        else
            Level(Spread() <= 127 ? 1 : 0);
        return Done(Case::B222A);
    }

    Case CaseB222B()
    {
        // p: the first most frequent level from top_highlight + 10 to 254.
        int32_t p = 0;
        uint32_t best = 0;
        // Starting ten levels above the highlight keeps its own peak out of the search. A strict >
        // keeps the first of equal maxima, and p stays 0 when every count in the range is 0.
        for (int j = lv.top_highlight + 10; j <= 254; ++j) {
            if (H[j] > best) {
                best = H[j];
                p = j;
            }
        }
        const int64_t tmp3 = std::llabs(static_cast<int64_t>(H[lv.top_highlight]) - H[p]);
        MDBG(kLvCase, "", kLogPrefix, "[%s:%d] tmp3=%d\n", kUnitGrayQuality, __LINE__,
             static_cast<int>(tmp3));
        // Example: H[top] = 1000 and tmp3 = 150 gives 750 < 1000. With a spread of 200 and p at
        // least 15 above the highlight, a single stretch ends the case.
        if (5 * tmp3 < H[lv.top] && Spread() + 1 > 190 && p >= lv.top_highlight + 15) {
            Level(0);
            return Done(Case::B222B);
        }
        // Adding 30 only up to 170 keeps the result at 200 or below, inside uint8_t.
        if (lv.top_highlight <= 170)
            lv.top_highlight = static_cast<uint8_t>(lv.top_highlight + 30);
        LiftAndFind(lv.top_highlight, 0);
        const int32_t r = Words(lv.top_highlight);
        MDBG(kLvCase, "", kLogPrefix, "[%s:%d] Return of CheckWord=%d,top=%d,top_highlight=%d\n",
             kUnitGrayQuality, __LINE__, static_cast<int>(r), lv.top, lv.top_highlight);
        if (r == -1)
            return Fallback("\n", "\n");
        if (r == 1) {
            FirstStretch();
            uint32_t c = 0;
            for (uint64_t i = 0; i < s_.new_size(); ++i)
                c += s_.work[i] < kDarkBelow ? 1 : 0;
            MDBG(kLvCase, "", kLogPrefix, "[%s:%d] option before ScaleSum=%d\n", kUnitGrayQuality,
                 __LINE__, static_cast<int>(c));
            // The negative dark-pixel count is kept only when neither share test passes. Both
            // tests read the histogram re-measured by FirstStretch.
            int32_t option = -static_cast<int32_t>(c);
            if (DarkAbove(0.1))
                option = 2;
            else if (DarkAbove(0.03))
                option = 1;
            MDBG(kLvCase, "", kLogPrefix, "[%s:%d] option after ScaleSum=%d\n", kUnitGrayQuality,
                 __LINE__, static_cast<int>(option));
            Level(option);
        }
        return Done(Case::B222B);
    }

    Case BranchC()
    {
        const int32_t m = Mark();
        const int32_t gap = static_cast<int32_t>(lv.top_highlight) - lv.top;
        // Close top and highlight levels with a narrow spread end as C1 without any table change.
        if (!(gap > 9 || Spread() > 126))
            return Done(Case::C1);
        if (H[255] > H[lv.top] / 2) {
            if (Spread() > 189)
                Level(2);
            return Done(Case::C1);
        }
        // The MarkLow and MarkTop flags are set by the Mark call at the start of this branch.
        if (s_.MarkLow == 1) {
            LiftAndFind(m, 1);
            Level(0);
            return Done(Case::C2);
        }
        if (s_.MarkTop == 1) {
            Lift(m, 0);
            lv.top = static_cast<uint8_t>((lv.top + 255 - lv.top_highlight) % 256);
            Find();
            FirstStretch();
            Level(DarkAbove(0.05) ? 2 : 0);
            return Done(Case::C3);
        }
        if (Spread() > 170 && lv.top_highlight > 200) {
            LiftAndFind(lv.top_highlight, 0);
            Level(0);
            return Done(Case::C4);
        }
        Level(0);
        return Done(Case::C5);
    }

    Case BranchA()
    {
        // A strong white count or a highlight under a sixteenth of the top, with the highlight at
        // most 199, gives A1. There the stretch option depends only on the spread, and a spread
        // below 158 leaves the table unchanged.
        if ((H[255] > H[lv.top] / 2 || H[lv.top_highlight] < H[lv.top] / 16) &&
            lv.top_highlight <= 199) {
            if (Spread() > 189)
                Level(2);
            else if (Spread() >= 158)
                Level(0);
            return Done(Case::A1);
        }
        const int32_t m = Mark();
        if (m != 0) {
            LiftAndFind(m, 0);
            Level(0);
            return Done(Case::A21);
        }
        Level(0);
        return Done(Case::A22);
    }

    State& s_;
    // Points at s.nr. Lift rewrites these counts in place, so every lookup after it reads the
    // remapped histogram.
    uint32_t* const H;
    Levels& lv;
};

}  // namespace

// Fallback, and any value not listed in the switch, falls through to "fallback".
const char* CaseName(Case c)
{
    switch (c) {
    case Case::A1:
        return "A1";
    case Case::A21:
        return "A21";
    case Case::A22:
        return "A22";
    case Case::B1:
        return "B1";
    case Case::B21:
        return "B21";
    case Case::B221a:
        return "B221a";
    case Case::B221b:
        return "B221b";
    case Case::B222A:
        return "B222A";
    case Case::B222B:
        return "B222B";
    case Case::C1:
        return "C1";
    case Case::C2:
        return "C2";
    case Case::C3:
        return "C3";
    case Case::C4:
        return "C4";
    case Case::C5:
        return "C5";
    case Case::Fallback:
        break;
    }
    return "fallback";
}

Case AnalyseCases(State& s)
{
    // Builds a temporary Analysis bound to s. All table, histogram and level changes land in s
    // itself.
    return Analysis(s).Run();
}

}  // namespace photogray

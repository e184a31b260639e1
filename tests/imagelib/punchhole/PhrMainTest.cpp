// PHRMain and the exported PunchHoleRemoval on small pages: refusals,
// pages without holes, the caller's block, every allocation failing in
// turn, and the pixels away from the found holes.
#include "punchhole/PhrMain.h"
#include "punchhole/PunchHole.h"

#include "frame/Public.h"

#include "AllocatorHooks.h"
#include "PunchedPageCheck.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using qtxtest::PunchEdge;
using qtxtest::PunchedPage;
using qtxtest::PunchedPageSpec;
using qtxtest::PunchPattern;

// A 100 x 150 mm page with two round holes on its left edge.
PunchedPageSpec SmallPage(int components = 1, bool dark = true)
{
    PunchedPageSpec s;
    s.pattern = PunchPattern::TwoRound;
    s.components = components;
    s.darkBacking = dark;
    s.widthMm = 100.0;
    s.heightMm = 150.0;
    s.seed = 77;
    return s;
}

int32_t RunMain(const PunchedPageSpec& spec, const PunchedPage& p, void** out)
{
    return PHRMain(p.page.pixels.data(), p.page.width, p.page.height, uint16_t(spec.dpi),
                   spec.components == 1 ? 2 : 4, spec.darkBacking ? 20 : 250, 50, out);
}

// Every hole pixel (coverage at least one half) within 10 of the
// hole-free page.
bool HolesRepaired(const PunchedPage& p, const uint8_t* out)
{
    const int comps = p.page.components;
    for (size_t i = 0; i < p.coverage.size(); ++i)
        if (p.coverage[i] >= 8)
            for (int c = 0; c < comps; ++c)
                if (std::abs(out[i * comps + c] - p.clean.pixels[i * comps + c]) > 10)
                    return false;
    return true;
}

using PhrMainRefusals = FailingAllocator;

// Below 50 dpi the 200-dpi copy would outgrow the page more than 16 times
// (100 x 100 at 1 dpi: 20,000 x 20,000).
TEST_F(PhrMainRefusals, BadModeResolutionOrSizeAllocatesNothing)
{
    const std::vector<uint8_t> page(30 * 20 * 3, 200);
    const struct {
        int32_t w, h;
        uint16_t res;
        uint8_t mode;
    } cases[] = {{30, 20, 200, 1}, {30, 20, 200, 3}, {30, 20, 200, 0}, {30, 20, 0, 2},
                 {0, 20, 200, 2},  {30, -1, 200, 4}, {30, 20, 49, 4},  {100, 100, 1, 2}};
    for (const auto& c : cases) {
        void* marker = reinterpret_cast<void*>(uintptr_t{0x1234});
        void* out = marker;
        EXPECT_EQ(PHRMain(page.data(), c.w, c.h, c.res, c.mode, 20, 50, &out), ERR_BADVALUE)
            << int{c.mode} << " " << c.res << " " << c.w << "x" << c.h;
        EXPECT_EQ(out, marker);
    }
    EXPECT_EQ(Allocations(), 0);
}

// Without holes the output is a byte-for-byte copy; a page too small for
// a 200-dpi pixel is copied as well.
TEST(PhrMain, PageWithoutHolesIsCopiedUnchanged)
{
    for (int components : {1, 3}) {
        const PunchedPageSpec spec = SmallPage(components);
        const PunchedPage p = qtxtest::DrawPunchedPage(spec);
        void* out = nullptr;
        ASSERT_EQ(PHRMain(p.clean.pixels.data(), p.clean.width, p.clean.height, 200,
                          components == 1 ? 2 : 4, 20, 50, &out),
                  0);
        lftest::LibraryBlock block(static_cast<uint8_t*>(out));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::memcmp(out, p.clean.pixels.data(), p.clean.pixels.size()), 0);
    }
    const uint8_t tiny[] = {1, 2, 3, 4};
    void* out = nullptr;
    ASSERT_EQ(PHRMain(tiny, 2, 2, 600, 2, 20, 50, &out), 0);  // 0 x 0 at 200 dpi
    lftest::LibraryBlock block(static_cast<uint8_t*>(out));
    EXPECT_EQ(std::vector<uint8_t>(block.get(), block.get() + 4),
              std::vector<uint8_t>(tiny, tiny + 4));
}

// The caller's block, and the source block itself, are overwritten with
// the page and repaired in place.
TEST(PhrMain, CallersBlockIsOverwrittenAndRepairedInPlace)
{
    const PunchedPageSpec spec = SmallPage(3, false);
    const PunchedPage p = qtxtest::DrawPunchedPage(spec);
    std::vector<uint8_t> block(p.page.pixels.size(), 0x5A);
    void* out = block.data();
    ASSERT_EQ(RunMain(spec, p, &out), 0);
    EXPECT_EQ(out, block.data());
    EXPECT_TRUE(HolesRepaired(p, block.data()));

    std::vector<uint8_t> same = p.page.pixels;
    void* inPlace = same.data();
    ASSERT_EQ(PHRMain(same.data(), p.page.width, p.page.height, 200, 4, 250, 50, &inPlace), 0);
    EXPECT_EQ(same, block);
}

class PhrMainMemory : public FailingAllocator {};

// Each allocation of a run failing in turn: -4001 with everything
// released and the caller's block untouched, or (detection's and repair's
// own memory) 0 with the page as far as it got.
TEST_F(PhrMainMemory, EachAllocationFailingInTurn)
{
    const PunchedPageSpec spec = SmallPage();
    const PunchedPage p = qtxtest::DrawPunchedPage(spec);
    void* first = nullptr;
    ASSERT_EQ(RunMain(spec, p, &first), 0);
    FreeMemory(first);
    const int requests = Allocations();
    ASSERT_GT(requests, 15);  // the templates are one block of them
    int refused = 0;
    for (int n = 1; n <= requests; ++n) {
        SCOPED_TRACE(n);
        const size_t live = LiveBlocks();
        // Into the caller's block: untouched on -4001.
        std::vector<uint8_t> block(p.page.pixels.size(), 0x5A);
        void* out = block.data();
        FailAllocation(n);
        const int32_t result = RunMain(spec, p, &out);
        FailAllocation(0);
        ASSERT_TRUE(result == 0 || result == ERR_LOWMEMORY) << result;
        EXPECT_EQ(LiveBlocks(), live);
        if (result == ERR_LOWMEMORY) {
            ++refused;
            EXPECT_TRUE(
                std::all_of(block.begin(), block.end(), [](uint8_t v) { return v == 0x5A; }));
        }
        // A new block: none handed out on -4001.
        void* fresh = nullptr;
        FailAllocation(n);
        const int32_t again = RunMain(spec, p, &fresh);
        FailAllocation(0);
        if (again == ERR_LOWMEMORY) {
            EXPECT_EQ(fresh, nullptr);
            EXPECT_EQ(LiveBlocks(), live);
        } else {
            EXPECT_EQ(again, 0);
            FreeMemory(fresh);
        }
    }
    // Everything of the pipeline's own fails the call; detection's local
    // lists and the repair mask do not.
    EXPECT_GT(refused, requests / 2);
}

// On punched pages of every family and on pages without holes, nothing
// outside the found holes' coverage changes, and the holes are found.
TEST(PhrMain, NothingChangesOutsideTheMappedHoles)
{
    struct Case {
        PunchPattern pattern;
        PunchEdge edge;
        bool dark;
        int components, dpi;
    };
    const Case cases[] = {
        {PunchPattern::TwoRound, PunchEdge::Left, true, 1, 200},
        {PunchPattern::TwoRound, PunchEdge::Right, false, 3, 200},
        {PunchPattern::SquareRow, PunchEdge::Bottom, false, 3, 200},
        {PunchPattern::SquareRow, PunchEdge::Right, true, 3, 200},
        {PunchPattern::SquareRow, PunchEdge::Top, false, 1, 300},
    };
    for (const Case& c : cases) {
        PunchedPageSpec spec = SmallPage(c.components, c.dark);
        spec.pattern = c.pattern;
        spec.edge = c.edge;
        spec.dpi = c.dpi;
        SCOPED_TRACE(spec.Describe());
        PunchedPage p = qtxtest::DrawPunchedPage(spec);
        int32_t result = -1;
        phrtest::RunFigures f = phrtest::RunOnPunchedPage(spec, p, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(f.holesFound, int32_t(p.holes.size()));
        EXPECT_EQ(f.changedOutsideMapped, 0);
        EXPECT_EQ(f.repairedPixels, f.holePixels);
        // The same sheet without holes.
        p.page = p.clean;
        std::fill(p.coverage.begin(), p.coverage.end(), 0);
        f = phrtest::RunOnPunchedPage(spec, p, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(f.holesFound, 0);
        EXPECT_EQ(f.changedOutsideMapped, 0);
    }
}

// PunchHoleRemoval: its checks and codes, then a page through it.
TEST(PunchHoleRemoval, ChecksAndCodes)
{
    const std::vector<uint8_t> page(40 * 30 * 3, 200);
    void* src = const_cast<uint8_t*>(page.data());
    const struct {
        const char* name;
        uint8_t bits, mode;
        bool noSource;
        LF_MSG msg;
        LF_STATUS status;
    } cases[] = {
        {"black and white", 8, 1, false, ERR_BADVALUE, SS_BADSCANMODE},
        {"16 bits", 16, 2, false, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"no source", 8, 2, true, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"mode 3 refused by the module", 8, 3, false, ERR_BADVALUE, SS_PROCESSFAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NIDATA ni = lftest::MakePageRecord(c.bits, 40, 30);
        ni.InImage.ScanMode = c.mode;
        ni.OutImage.ImageWidth = 11;
        ni.OutImage.ImageHeight = 12;
        void* out = nullptr;
        LF_STATUS status = 1;
        EXPECT_EQ(PunchHoleRemoval(c.noSource ? nullptr : src, &out, &ni, nullptr, &status), c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 11u);
        EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, 12u);
    }

    NIDATA ni = lftest::MakePageRecord(24, 40, 30);
    const NIDATA before = ni;
    void* out = nullptr;
    LF_STATUS status = 1;
    EXPECT_EQ(PunchHoleRemoval(src, &out, nullptr, nullptr, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(PunchHoleRemoval(src, &out, &ni, nullptr, nullptr), ERR_BADVALUE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(std::memcmp(&ni, &before, sizeof ni), 0);

    EXPECT_EQ(PunchHoleRemoval(src, &out, &ni, nullptr, &status), ERR_SUCCESS);
    lftest::LibraryBlock block(static_cast<uint8_t*>(out));
    EXPECT_EQ(status, SS_SUCCESS);
    EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 40u);
    EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, 30u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out, page.data(), page.size()), 0);
}

TEST(PunchHoleRemoval, RepairsAPunchedPage)
{
    const PunchedPageSpec spec = SmallPage(1, true);
    const PunchedPage p = qtxtest::DrawPunchedPage(spec);
    NIDATA ni = lftest::MakePageRecord(8, uint32_t(p.page.width), uint32_t(p.page.height), 200);
    ni.InImage.BackgroundColor = 20;
    void* out = nullptr;
    LF_STATUS status = 1;
    ASSERT_EQ(
        PunchHoleRemoval(const_cast<uint8_t*>(p.page.pixels.data()), &out, &ni, nullptr, &status),
        ERR_SUCCESS);
    lftest::LibraryBlock block(static_cast<uint8_t*>(out));
    EXPECT_EQ(status, SS_SUCCESS);
    EXPECT_TRUE(HolesRepaired(p, block.get()));
}

}  // namespace

// Block layout: geometry and sampling step by resolution, the centre-out
// processing order on A4 pages, block states against the assigned and
// avoided areas, every allocation failure of the layout and the layouts
// that do not fit 32 bits; the second order by hole counts.
#include "orientation/preprocess/AOPreprocess.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Area {
    int32_t strX, strY, endX, endY;
};

struct Layout {
    int32_t result = 99;
    int32_t step = -7;
    int32_t blockWidth = -7;
    int32_t blockHeight = -7;
    int32_t count = -7;
    AOPBlock* blocks = nullptr;

    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout() { FreeMemory(blocks); }
};

void Lay(Layout& out, int32_t width, int32_t height, int32_t res, const Area& assigned,
         const Area& avoided)
{
    out.result = AOP_ProcessingBlocksOrder(width, height, res, assigned.strX, assigned.strY,
                                           assigned.endX, assigned.endY, avoided.strX, avoided.strY,
                                           avoided.endX, avoided.endY, &out.step, &out.blockWidth,
                                           &out.blockHeight, &out.blocks, &out.count);
}

// The whole page assigned and nothing avoided that lies on the page.
Area WholePage(int32_t width, int32_t height)
{
    return {0, 0, width - 1, height - 1};
}
constexpr Area kOffPage{-10, -10, -5, -5};

struct Cell {
    int32_t row, column;
    bool operator==(const Cell& o) const { return row == o.row && column == o.column; }
};

std::ostream& operator<<(std::ostream& os, const Cell& c)
{
    return os << "(" << c.row << "," << c.column << ")";
}

// The order worked by hand for a 5 x 6 block A4 page.
const std::vector<Cell> kA4Order = {{2, 2}, {0, 2}, {4, 2}, {2, 0}, {2, 3}, {0, 0}, {4, 3}, {0, 3},
                                    {4, 0}, {2, 1}, {1, 2}, {4, 1}, {3, 0}, {3, 3}, {1, 0}, {5, 3},
                                    {1, 3}, {5, 0}, {3, 2}, {0, 1}, {5, 2}, {3, 1}, {2, 4}, {1, 1},
                                    {4, 4}, {0, 4}, {5, 1}, {3, 4}, {1, 4}, {5, 4}};

TEST(AOPBlockLayout, A4PagesRunFromTheCentreOutInTheWorkedOrder)
{
    const struct {
        int32_t width, height, res, step, size;
    } pages[] = {{2480, 3508, 300, 1, 600}, {4960, 7016, 600, 2, 1200}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.res);
        Layout l;
        Lay(l, p.width, p.height, p.res, WholePage(p.width, p.height), kOffPage);
        ASSERT_EQ(l.result, 0);
        EXPECT_EQ(l.step, p.step);
        EXPECT_EQ(l.blockWidth, p.size);
        EXPECT_EQ(l.blockHeight, p.size);
        ASSERT_EQ(l.count, 30);
        ASSERT_NE(l.blocks, nullptr);

        std::vector<Cell> order;
        for (int32_t i = 0; i < l.count; ++i) {
            const AOPBlock& b = l.blocks[i];
            ASSERT_EQ(b.strX % p.size, 0);
            ASSERT_EQ(b.strY % p.size, 0);
            EXPECT_EQ(b.endX, b.strX + p.size - 1);
            EXPECT_EQ(b.endY, b.strY + p.size - 1);
            EXPECT_EQ(b.centreX, b.strX + p.size / 2);
            EXPECT_EQ(b.centreY, b.strY + p.size / 2);
            order.push_back({b.strY / p.size, b.strX / p.size});
        }
        EXPECT_EQ(order, kA4Order);

        // The last column and row reach past the page.
        const AOPBlock& corner = l.blocks[l.count - 1];  // (5, 4)
        EXPECT_EQ(corner.strX, 4 * p.size);
        EXPECT_EQ(corner.endX, 5 * p.size - 1);
        EXPECT_EQ(corner.strY, 5 * p.size);
        EXPECT_EQ(corner.endY, 6 * p.size - 1);
    }
    // At 300 dpi that is columns 2400..2999 and rows 3000..3599.
    Layout l;
    Lay(l, 2480, 3508, 300, WholePage(2480, 3508), kOffPage);
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.blocks[29].strX, 2400);
    EXPECT_EQ(l.blocks[29].endX, 2999);
    EXPECT_EQ(l.blocks[29].strY, 3000);
    EXPECT_EQ(l.blocks[29].endY, 3599);
}

TEST(AOPBlockLayout, EqualDistancesGoToTheLowestRasterIndex)
{
    // 2 x 2 blocks: all four centres are equally far from the page centre,
    // the two lower ones from the bottom point (600, 1000).
    Layout l;
    Lay(l, 1200, 1200, 300, WholePage(1200, 1200), kOffPage);
    ASSERT_EQ(l.result, 0);
    ASSERT_EQ(l.count, 4);
    std::vector<Cell> order;
    for (int32_t i = 0; i < l.count; ++i)
        order.push_back({l.blocks[i].strY / 600, l.blocks[i].strX / 600});
    EXPECT_EQ(order, (std::vector<Cell>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST(AOPBlockLayout, StepAndBlockSizeFollowTheResolution)
{
    const struct {
        int32_t res, step;
    } cases[] = {{0, 1},   {200, 1}, {300, 1}, {450, 1}, {599, 1},
                 {600, 2}, {899, 2}, {900, 3}, {1200, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.res);
        Layout l;
        // A page of two blocks across and one down at any step.
        const int32_t size = 600 * c.step;
        Lay(l, size + 1, size, c.res, WholePage(size + 1, size), kOffPage);
        ASSERT_EQ(l.result, 0);
        EXPECT_EQ(l.step, c.step);
        EXPECT_EQ(l.blockWidth, size);
        EXPECT_EQ(l.blockHeight, size);
        EXPECT_EQ(l.count, 2);
    }
}

// Expected states by (row, column), one string a row of blocks.
struct StateCase {
    const char* name;
    int32_t width, height;
    Area assigned, avoided;
    std::vector<std::string> states;
};

TEST(AOPBlockLayout, StatesFollowTheAssignedAndAvoidedAreas)
{
    const StateCase cases[] = {
        // The detector's whole-page modes avoid (0,0)-(0,0): the one block
        // holds that pixel.
        {"one block, avoided pixel (0,0)", 600, 600, {0, 0, 599, 599}, {0, 0, 0, 0}, {"1"}},
        {"one block, avoided area off it", 600, 600, {0, 0, 599, 599}, {800, 800, 900, 900}, {"0"}},
        // Blocks reaching past the right or bottom edge leave the assigned
        // page; the first block holds the avoided pixel.
        {"whole page",
         2480,
         3508,
         {0, 0, 2479, 3507},
         {0, 0, 0, 0},
         {"10001", "00001", "00001", "00001", "00001", "11111"}},
        // The left half assigned: column 2 (1200..1799) is cut by its
        // edge at 1239, columns 3 and 4 lie outside.
        {"left half",
         2480,
         3508,
         {0, 0, 1239, 3507},
         {-10, -10, -5, -5},
         {"00122", "00122", "00122", "00122", "00122", "11122"}},
        // Wholly inside both areas counts for nothing; touching the
        // avoided area is partial.
        {"inside both areas", 1800, 1200, {0, 0, 1799, 1199}, {0, 0, 599, 599}, {"200", "000"}},
        {"avoided area across blocks",
         1800,
         1200,
         {0, 0, 1799, 1199},
         {500, 500, 700, 700},
         {"110", "110"}},
        {"assigned area above the lower row",
         1800,
         1200,
         {0, 0, 1799, 599},
         {-10, -10, -5, -5},
         {"000", "222"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        Lay(l, c.width, c.height, 300, c.assigned, c.avoided);
        ASSERT_EQ(l.result, 0);
        const auto rows = static_cast<int32_t>(c.states.size());
        const auto columns = static_cast<int32_t>(c.states[0].size());
        ASSERT_EQ(l.count, rows * columns);
        std::vector<std::string> got(rows, std::string(columns, '?'));
        for (int32_t i = 0; i < l.count; ++i) {
            const AOPBlock& b = l.blocks[i];
            got[b.strY / 600][b.strX / 600] = static_cast<char>('0' + b.state);
        }
        EXPECT_EQ(got, c.states);
    }
}

// A debug folder of the test's own and the allocator hooks, one request
// failing.
class AOPBlockLayoutFailure : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        ASSERT_TRUE(lftest::AllocatorHooks::Install());
    }
    void TearDown() override
    {
        lftest::AllocatorHooks::Remove();
        DebugFolderTest::TearDown();
    }
    // The log's lines that report a crash (a new log also opens with a
    // start-time header).
    std::vector<std::string> CrashLines()
    {
        std::vector<std::string> lines;
        const std::string text = Text("AOP_Debug.txt");
        size_t from = 0;
        for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
            if (text.compare(from, 7, "Crashed") == 0)
                lines.push_back(text.substr(from, end + 1 - from));
        }
        return lines;
    }
};

TEST_F(AOPBlockLayoutFailure, EachFailedAllocationLogsOnceAndLeavesOnlyTheList)
{
    // Requests: 1 the block list, 2 the order, 3 the taken flags, 4..12
    // the nine distance arrays.
    nDebugLevel = 1;
    const std::regex crashed(R"(Crashed\. \[AOPreprocess, [0-9]+\]\n)");
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        std::remove(folder.file("AOP_Debug.txt").c_str());
        const int before = lftest::AllocatorHooks::Requests();
        lftest::AllocatorHooks::FailRequest(k);
        Layout l;
        Lay(l, 2480, 3508, 300, WholePage(2480, 3508), kOffPage);
        EXPECT_EQ(l.result, -1);
        EXPECT_EQ(l.step, 1);
        EXPECT_EQ(l.blockWidth, 600);
        EXPECT_EQ(l.blockHeight, 600);
        EXPECT_EQ(l.count, 30);
        EXPECT_EQ(lftest::AllocatorHooks::Requests() - before, k);
        if (k == 1) {
            EXPECT_EQ(l.blocks, nullptr);
            EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
        } else {
            EXPECT_NE(l.blocks, nullptr);
            EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 1u);
        }
        const auto lines = CrashLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(std::regex_match(lines[0], crashed)) << lines[0];
    }

    // Nothing failing: twelve requests, the list alone stays.
    std::remove(folder.file("AOP_Debug.txt").c_str());
    lftest::AllocatorHooks::FailRequest(0);
    const int before = lftest::AllocatorHooks::Requests();
    {
        Layout l;
        Lay(l, 2480, 3508, 300, WholePage(2480, 3508), kOffPage);
        EXPECT_EQ(l.result, 0);
        EXPECT_EQ(lftest::AllocatorHooks::Requests() - before, 12);
        EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 1u);
    }
    EXPECT_FALSE(Exists("AOP_Debug.txt"));
}

TEST_F(AOPBlockLayoutFailure, NothingIsLoggedAtLevelZero)
{
    nDebugLevel = 0;
    for (int k : {1, 2, 7}) {
        lftest::AllocatorHooks::FailRequest(k);
        Layout l;
        Lay(l, 2480, 3508, 300, WholePage(2480, 3508), kOffPage);
        EXPECT_EQ(l.result, -1);
    }
    EXPECT_FALSE(Exists("AOP_Debug.txt"));
}

TEST_F(AOPBlockLayoutFailure, LayoutsBeyondThirtyTwoBitsFailAsTheListDoes)
{
    nDebugLevel = 1;
    const struct {
        const char* name;
        int32_t width, height, res;
        int32_t step, size, count;
    } cases[] = {
        // 20,000 x 8,000 blocks fit int32, their 4.48 GB do not fit the
        // allocator's size.
        {"list beyond 4 GB", 12000000, 4800000, 300, 1, 600, 160000000},
        // 3,333,334 x 3,333,334 blocks: the count is written as 0.
        {"count beyond int32", 2000000000, 2000000000, 300, 1, 600, 0},
        // The last block would end past int32.
        {"block end beyond int32", 2147483647, 1, 300, 1, 600, 0},
        // 600 x 7,158,278 pixels a block.
        {"block size beyond int32", 1, 1, 2147483647, 7158278, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(folder.file("AOP_Debug.txt").c_str());
        const int before = lftest::AllocatorHooks::Requests();
        Layout l;
        Lay(l, c.width, c.height, c.res, WholePage(c.width, c.height), kOffPage);
        EXPECT_EQ(l.result, -1);
        EXPECT_EQ(l.step, c.step);
        EXPECT_EQ(l.blockWidth, c.size);
        EXPECT_EQ(l.blockHeight, c.size);
        EXPECT_EQ(l.count, c.count);
        EXPECT_EQ(l.blocks, nullptr);
        EXPECT_EQ(lftest::AllocatorHooks::Requests(), before);
        EXPECT_EQ(CrashLines().size(), 1u);
    }
}

TEST(AOPBlockLayout, NullOutputIsRefusedWithoutWriting)
{
    int32_t step = -7, width = -7, height = -7, count = -7;
    AOPBlock* blocks = nullptr;
    EXPECT_EQ(AOP_ProcessingBlocksOrder(600, 600, 300, 0, 0, 599, 599, 0, 0, 0, 0, &step, &width,
                                        &height, &blocks, nullptr),
              -1);
    EXPECT_EQ(step, -7);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(blocks, nullptr);
}

// --- The second order ------------------------------------------------------------

// A record whose every field tells which record it was.
AOPBlockInfo Record(int32_t id, int32_t inner, int32_t outer)
{
    return {id * 100 + 1, id * 100 + 2, id * 100 + 3, id * 100 + 4, id * 100 + 5, id * 100 + 6,
            id % 2,       outer,        inner,        id * 100 + 9, id * 100 + 10};
}

bool SameRecord(const AOPBlockInfo& a, const AOPBlockInfo& b)
{
    return a.strX == b.strX && a.endX == b.endX && a.strY == b.strY && a.endY == b.endY &&
           a.centreX == b.centreX && a.centreY == b.centreY && a.state == b.state &&
           a.outerCount == b.outerCount && a.innerCount == b.innerCount && a.inkLow == b.inkLow &&
           a.inkHigh == b.inkHigh;
}

TEST(AOPReorderBlocks, RecordsRichInHolesComeFirstWhole)
{
    const int32_t inner[] = {20, 60, 0, 200, 5, 400, 60};
    const int32_t outer[] = {10, 70, 0, 10, 1, 10, 10};
    std::vector<AOPBlockInfo> records;
    for (int32_t i = 0; i < 7; ++i)
        records.push_back(Record(i, inner[i], outer[i]));
    const std::vector<AOPBlockInfo> original = records;

    AOPBlockInfoTable table{records.data(), records.data() + 3, 7, 4};
    EXPECT_EQ(AOP_ReorderBlocksForBlackBackground(&table), 0);
    EXPECT_EQ(table.count, 6);
    EXPECT_EQ(table.entries, records.data());
    EXPECT_EQ(table.current, records.data() + 3);  // not touched
    EXPECT_EQ(table.processed, 4);

    // inner 60 (outer 10), 60 (outer 70), 20, 200, 400, 5
    const int32_t expected[] = {6, 1, 0, 3, 5, 4};
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameRecord(records[i], original[expected[i]]));
    }
    EXPECT_TRUE(SameRecord(records[6], original[2]));
}

// The class of a record as the second order ranks them, worked from the
// class table: 1..6, 7 for no hole.
int ClassOf(const AOPBlockInfo& r)
{
    const int32_t in = r.innerCount;
    if (in >= 49 && in <= 179)
        return in >= r.outerCount ? 1 : 2;
    if (in >= 17 && in <= 48)
        return 3;
    if (in >= 180 && in <= 384)
        return 4;
    if (in > 384)
        return 5;
    return in >= 1 ? 6 : 7;
}

TEST(AOPReorderBlocks, ClassBoundariesAndCounts)
{
    const struct {
        int32_t inner, outer;
    } mix[] = {{1, 0},     {16, 0},  {17, 0},  {48, 90}, {49, 50},   {49, 49}, {179, 0},
               {180, 999}, {384, 0}, {385, 0}, {0, 5},   {178, 179}, {0, 0},   {2, 1}};
    std::vector<AOPBlockInfo> records;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(mix)); ++i)
        records.push_back(Record(i, mix[i].inner, mix[i].outer));
    AOPBlockInfoTable table{records.data(), records.data(), static_cast<int32_t>(records.size()),
                            0};
    ASSERT_EQ(AOP_ReorderBlocksForBlackBackground(&table), 0);
    EXPECT_EQ(table.count, 12);
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_LE(ClassOf(records[i - 1]), ClassOf(records[i])) << i;
    EXPECT_EQ(ClassOf(records[0]), 1);
    EXPECT_EQ(ClassOf(records[11]), 6);
    EXPECT_EQ(ClassOf(records[12]), 7);
}

TEST(AOPReorderBlocks, NoHoleAnywherePlacesNothing)
{
    std::vector<AOPBlockInfo> records = {Record(0, 0, 12), Record(1, 0, 0), Record(2, 0, 400)};
    AOPBlockInfoTable table{records.data(), records.data(), 3, 3};
    EXPECT_EQ(AOP_ReorderBlocksForBlackBackground(&table), 0);
    EXPECT_EQ(table.count, 0);

    AOPBlockInfoTable empty{nullptr, nullptr, 0, 0};
    EXPECT_EQ(AOP_ReorderBlocksForBlackBackground(&empty), 0);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(AOP_ReorderBlocksForBlackBackground(nullptr), -1);
    AOPBlockInfoTable missing{nullptr, nullptr, 2, 0};
    EXPECT_EQ(AOP_ReorderBlocksForBlackBackground(&missing), -1);
    EXPECT_EQ(missing.count, 2);
}

}  // namespace

// The rows of the four built tables: code points, labels and names,
// start directions, each table's order recomputed from the stored rows,
// and the code points that stand in several groups. The expected values
// are listed here, apart from the manifests the tables are generated from.
#include "TableChecks.h"
#include "TableKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using aotest::BuiltLanguageTable;
using aotest::kChinese;
using aotest::kJapanese;
using aotest::kKorean;
using aotest::kLatin;

// One stored record flattened for comparison: its group, its position counted from 0 inside that
// group, its code point, its name as text and its start-direction flag as stored.
struct Row {
    int32_t group;
    int32_t position;
    int32_t code;
    std::string name;
    int32_t flag;
};

// Builds the table of slot and reads its rows in table order.
std::vector<Row> Rows(int32_t slot)
{
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; a failed build is recorded and the loop still reads whatever counts the slot holds.
    BuiltLanguageTable built(slot);
    EXPECT_EQ(built.answer(), 0) << slot;
    std::vector<Row> rows;
    // Groups are walked in index order and positions inside each, so the vector holds the whole
    // table in table order. With group 0 first, rows[i] is group 0, position i for any i below
    // group 0's count; Chinese rows[154] is group 1, position 0.
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
        for (int32_t p = 0; p < built.slot().count[g]; ++p) {
            const AOCharRecord& r = built.At(g, p);
            rows.push_back({g, p, r.code, aotest::NameBytes(r), r.startDirFlag});
        }
    return rows;
}

// Distinct code points, so a code standing in three groups counts once. The default of -1, or any
// negative group, takes the whole table.
std::set<int32_t> Codes(const std::vector<Row>& rows, int32_t group = -1)
{
    std::set<int32_t> codes;
    for (const Row& r : rows)
        if (group < 0 || r.group == group)
            codes.insert(r.code);
    return codes;
}

// Records per label and group.
using LabelCounts = std::map<std::string, std::map<int32_t, int32_t>>;

// A label absent from a group has no entry for that group rather than a zero, so expected tables
// must leave zero cells out for map equality to hold.
LabelCounts CountLabels(const std::vector<Row>& rows)
{
    LabelCounts counts;
    for (const Row& r : rows)
        ++counts[r.name][r.group];
    return counts;
}

// A typed table of labels by group columns; zero cells left out.
struct LabelLine {
    std::string label;
    std::vector<int32_t> counts;
};

// Cell i of each line belongs to groups[i], so every line needs at least as many counts as there
// are groups. For example, a line {0, 1, 2} under groups {0, 1, 2} gives {1: 1, 2: 2}. A line of
// all zeros adds no label at all.
LabelCounts Typed(const std::vector<int32_t>& groups, const std::vector<LabelLine>& lines)
{
    LabelCounts counts;
    for (const LabelLine& l : lines)
        for (size_t i = 0; i < groups.size(); ++i)
            if (l.counts[i] != 0)
                counts[l.label][groups[i]] = l.counts[i];
    return counts;
}

// (group, position) of every row whose flag is 0.
std::set<std::pair<int32_t, int32_t>> DownStarts(const std::vector<Row>& rows)
{
    // Only a flag of exactly 0 counts as a down start; any other value is left out. Positions are
    // within the group, as in Row.
    std::set<std::pair<int32_t, int32_t>> down;
    for (const Row& r : rows)
        if (r.flag == 0)
            down.insert({r.group, r.position});
    return down;
}

// Pairs one group with each listed position; repeated positions collapse in the set.
std::set<std::pair<int32_t, int32_t>> InGroup(int32_t g, std::vector<int32_t> positions)
{
    std::set<std::pair<int32_t, int32_t>> s;
    for (const int32_t p : positions)
        s.insert({g, p});
    return s;
}

// Both ends are included, so Span(142, 149) yields 8 positions; first greater than last yields
// none.
std::vector<int32_t> Span(int32_t first, int32_t last)
{
    std::vector<int32_t> v;
    for (int32_t p = first; p <= last; ++p)
        v.push_back(p);
    return v;
}

// The groups of each code point that stands in more than one.
std::map<int32_t, std::set<int32_t>> SharedCodes(const std::vector<Row>& rows)
{
    // All codes are collected first and those seen in a single group are dropped afterwards. erase
    // returns the next iterator, so the loop never advances twice over a removed entry.
    std::map<int32_t, std::set<int32_t>> groups;
    for (const Row& r : rows)
        groups[r.code].insert(r.group);
    for (auto it = groups.begin(); it != groups.end();)
        it = it->second.size() > 1 ? std::next(it) : groups.erase(it);
    return groups;
}

// Rows of one group sharing code and name: (group, first, second).
std::set<std::tuple<int32_t, int32_t, int32_t>> RepeatedPairs(const std::vector<Row>& rows)
{
    // Compares every pair across the whole vector but keeps only pairs in one group. The flag is
    // ignored, and the first position is always the earlier row. Three equal rows would give three
    // pairs.
    std::set<std::tuple<int32_t, int32_t, int32_t>> pairs;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].group == rows[j].group && rows[i].code == rows[j].code &&
                rows[i].name == rows[j].name)
                pairs.insert({rows[i].group, rows[i].position, rows[j].position});
    return pairs;
}

// Names compared as unsigned bytes.
bool ByteLess(const std::string& a, const std::string& b)
{
    // Plain char may be signed, which would sort bytes from 0x80 up before the ASCII letters; the
    // casts put such a byte after 'z'. A name that is a prefix of another sorts first.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// The Chinese name order: letters without case, a name's end after "-"
// and before the digits, as if each name ended in a full stop.
std::string ChineseKey(const std::string& name)
{
    // tolower gets an unsigned char, since passing a negative char is undefined. The appended '.'
    // (0x2E) falls between '-' (0x2D) and '0' (0x30). A lowercased name ending at position 8
    // therefore sorts after the same stem followed by "-2" and before the stem followed by "2".
    std::string k;
    for (const char c : name)
        k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k + ".";
}

bool AllAscii(const std::string& s)
{
    // The range 0x21 to 0x7E rejects space, control bytes and every byte from 0x80 up; an empty
    // name passes.
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x21 && c < 0x7F; });
}

// The names by length; every one printable ASCII.
std::map<size_t, std::set<std::string>> AsciiNamesByLength(const std::vector<Row>& rows)
{
    // A non-ASCII name is reported but still filed under its length, so one bad row does not stop
    // the length checks that follow.
    std::map<size_t, std::set<std::string>> byLength;
    for (const Row& r : rows) {
        EXPECT_TRUE(AllAscii(r.name)) << r.name;
        byLength[r.name.size()].insert(r.name);
    }
    return byLength;
}

// Only positions below each group's count are read, so groups with a count of 0 contribute no
// rows.
TEST(AOTableRows, EveryNameIsZeroBehindItsNul)
{
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
        BuiltLanguageTable built(s);
        for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
            for (int32_t p = 0; p < built.slot().count[g]; ++p)
                EXPECT_TRUE(aotest::NameFaults(built.At(g, p)).empty())
                    << "slot " << s << " group " << g << " row " << p;
    }
}

// --- Chinese ------------------------------------------------------------------

TEST(AOTableRows, ChineseCodePointsAndLabels)
{
    // The Chinese table has 221 rows over 7 non-empty groups but only 84 distinct codes, because
    // each code appears once per label.
    const std::vector<Row> rows = Rows(kChinese);
    const std::set<int32_t> codes = Codes(rows);
    EXPECT_EQ(codes.size(), 84u);
    // codes is an ordered set, so begin and rbegin give the smallest and the largest code.
    EXPECT_EQ(*codes.begin(), 0x4E01);
    // Group 6 is empty, so the expected table below skips its column. Each column sums to its
    // group's count, for example 154 for group 0 and 1 for group 7.
    EXPECT_EQ(*codes.rbegin(), 0x961D);
    // clang-format off
    const LabelCounts expected = Typed({0, 1, 2, 3, 4, 5, 7}, {
        {"BankLike", {7, 2, 2, 0, 2, 0, 1}},
        {"BankLike2", {13, 7, 2, 0, 1, 0, 0}},
        {"BankLike3", {3, 3, 0, 0, 0, 0, 0}},
        {"BankLike4", {3, 0, 0, 0, 0, 0, 0}},
        {"BankLike5", {2, 0, 0, 0, 0, 0, 0}},
        {"BankLike6", {2, 0, 0, 0, 0, 0, 0}},
        {"BankLike7", {1, 0, 0, 0, 0, 0, 0}},
        {"BankLike-2", {0, 1, 2, 0, 0, 0, 0}},
        {"BankLike2-2", {0, 1, 0, 0, 0, 0, 0}},
        {"Bkai", {8, 0, 6, 2, 0, 1, 0}},
        {"Bkai2", {16, 2, 3, 0, 0, 0, 0}},
        {"Bkai3", {4, 0, 3, 0, 0, 0, 0}},
        {"Bkai4", {3, 0, 0, 0, 0, 0, 0}},
        {"Bkai5", {1, 0, 0, 0, 0, 0, 0}},
        {"Bkai6", {1, 0, 0, 0, 0, 0, 0}},
        {"MSJhbd", {10, 0, 2, 1, 0, 0, 0}},
        {"MSJhbd2", {22, 1, 6, 0, 1, 0, 0}},
        {"MSJhbd3", {5, 0, 2, 0, 0, 0, 0}},
        {"MSJhbd4", {6, 0, 0, 0, 0, 0, 0}},
        {"MSJhbd5", {1, 0, 0, 0, 0, 0, 0}},
        {"NewMingLiU", {7, 0, 1, 0, 0, 0, 0}},
        {"NewMingLiU2", {24, 1, 6, 0, 0, 0, 0}},
        {"NewMingLiU3", {8, 0, 3, 0, 0, 0, 0}},
        {"NewMingLiU4", {5, 0, 1, 0, 0, 0, 0}},
        {"NewMingLiU5", {1, 0, 1, 0, 0, 0, 0}},
        {"Magazine", {1, 0, 0, 0, 0, 0, 0}},
    });
    // clang-format on
    EXPECT_EQ(CountLabels(rows), expected);
}

TEST(AOTableRows, ChineseNames)
{
    const std::vector<Row> rows = Rows(kChinese);
    std::map<size_t, std::set<std::string>> byLength = AsciiNamesByLength(rows);
    // The map is ordered by length, so begin is the shortest name and rbegin the longest.
    EXPECT_EQ(byLength.begin()->first, 4u);
    EXPECT_EQ(byLength.rbegin()->first, 11u);
    EXPECT_EQ(byLength[4], std::set<std::string>{"Bkai"});
    EXPECT_EQ(byLength[11], (std::set<std::string>{"BankLike2-2", "NewMingLiU2", "NewMingLiU3",
                                                   "NewMingLiU4", "NewMingLiU5"}));

    // Built again to read the raw record. The aggregate initialiser zero-fills the rest of the
    // AO_NAME_SIZE array, so the memcmp also checks that every byte after the name is 0.
    BuiltLanguageTable built(kChinese);
    const AOCharRecord& bkai6 = built.At(0, 46);
    EXPECT_EQ(bkai6.code, 0x4EBB);
    const char expected[AO_NAME_SIZE] = {'B', 'k', 'a', 'i', '6'};
    EXPECT_EQ(std::memcmp(bkai6.name, expected, sizeof expected), 0);
}

// U+4EBA and U+4EBB: 18 rows each in group 0 with their label runs; "-2"
// on exactly four rows.
TEST(AOTableRows, ChineseVariantsOfOneCharacter)
{
    const std::vector<Row> rows = Rows(kChinese);
    // Names are gathered in table order, so the vector comparisons also check the order of each
    // code's run; the group check runs on every matching row.
    auto labels = [&](int32_t code) {
        std::vector<std::string> v;
        for (const Row& r : rows)
            if (r.code == code) {
                EXPECT_EQ(r.group, 0) << r.name;
                v.push_back(r.name);
            }
        return v;
    };
    EXPECT_EQ(labels(0x4EBA),
              (std::vector<std::string>{
                  "BankLike", "BankLike2", "BankLike3", "BankLike4", "BankLike5", "BankLike6",
                  "BankLike7", "Bkai", "Bkai2", "Bkai3", "MSJhbd", "MSJhbd2", "MSJhbd3", "MSJhbd4",
                  "NewMingLiU", "NewMingLiU2", "NewMingLiU3", "NewMingLiU4"}));
    EXPECT_EQ(labels(0x4EBB),
              (std::vector<std::string>{"BankLike2", "BankLike3", "BankLike4", "BankLike5",
                                        "BankLike6", "Bkai2", "Bkai3", "Bkai4", "Bkai5", "Bkai6",
                                        "MSJhbd2", "MSJhbd3", "MSJhbd4", "MSJhbd5", "NewMingLiU2",
                                        "NewMingLiU3", "NewMingLiU4", "NewMingLiU5"}));

    // Substring search, so a "-2" anywhere in the name counts. The four expected rows match the
    // "-2" cells of the label table: one in group 1, two in group 2, plus the one "2-2" row in
    // group 1.
    std::set<std::tuple<int32_t, int32_t, std::string>> dashTwo;
    for (const Row& r : rows)
        if (r.name.find("-2") != std::string::npos)
            dashTwo.insert({r.group, r.code, r.name});
    EXPECT_EQ(dashTwo,
              (std::set<std::tuple<int32_t, int32_t, std::string>>{{1, 0x5151, "BankLike2-2"},
                                                                   {1, 0x5973, "BankLike-2"},
                                                                   {2, 0x65E5, "BankLike-2"},
                                                                   {2, 0x7535, "BankLike-2"}}));
}

// Radical forms: the nine that stand for radicals inside characters (47
// rows), the 38 that are Kangxi radicals themselves (108 rows), the other
// 37 code points (66 rows). The 38 are the compatibility decompositions of
// U+2F00..U+2FD5 that the table holds.
TEST(AOTableRows, ChineseRadicalForms)
{
    const std::set<int32_t> inside = {0x4E5A, 0x4EBB, 0x5140, 0x624C, 0x793B,
                                      0x8980, 0x8BA0, 0x8FB6, 0x961D};
    const std::set<int32_t> kangxi = {
        0x4E85, 0x4EA0, 0x4EBA, 0x5182, 0x5196, 0x529B, 0x52F9, 0x5315, 0x531A, 0x53C8,
        0x53E3, 0x571F, 0x58EB, 0x5915, 0x5927, 0x5973, 0x5B50, 0x5B80, 0x5BF8, 0x5C38,
        0x5DF1, 0x5E7A, 0x5E7F, 0x6236, 0x65B9, 0x65E5, 0x6708, 0x723F, 0x751F, 0x7530,
        0x758B, 0x767D, 0x79BE, 0x7ACB, 0x7AF9, 0x826E, 0x8EAB, 0x9580};
    // Guards the typed list before the row counts depend on it.
    ASSERT_EQ(kangxi.size(), 38u);
    const std::vector<Row> rows = Rows(kChinese);
    const std::set<int32_t> codes = Codes(rows);
    int32_t insideRows = 0, kangxiRows = 0, otherRows = 0;
    // The inner conditional picks the counter to increment. Membership in inside is tested first;
    // the two sets share no code. The three counts, 47 + 108 + 66, add up to all 221 rows.
    for (const Row& r : rows)
        (inside.count(r.code) ? insideRows : kangxi.count(r.code) ? kangxiRows : otherRows)++;
    for (const int32_t c : inside)
        EXPECT_TRUE(codes.count(c)) << std::hex << c;
    for (const int32_t c : kangxi)
        EXPECT_TRUE(codes.count(c)) << std::hex << c;
    // 84 distinct codes, less 9 and 38, leaves 37.
    EXPECT_EQ(codes.size() - inside.size() - kangxi.size(), 37u);
    EXPECT_EQ(insideRows, 47);
    EXPECT_EQ(kangxiRows, 108);
    EXPECT_EQ(otherRows, 66);
}

// --- Japanese, Korean -------------------------------------------------------

TEST(AOTableRows, JapaneseCodePointsAndLabels)
{
    const std::vector<Row> rows = Rows(kJapanese);
    // The per-group sizes 32, 11 and 1 add up to 44, three more than the 41 distinct codes,
    // because three codes stand in both group 0 and group 1.
    EXPECT_EQ(Codes(rows).size(), 41u);
    const size_t perGroup[] = {32, 11, 1};
    for (int32_t g = 0; g < 3; ++g)
        EXPECT_EQ(Codes(rows, g).size(), perGroup[g]) << g;
    for (const Row& r : rows) {
        const int32_t c = r.code;
        // The allowed code range is chosen by the row's group. Any group other than 0 or 1, which
        // here means group 2, allows a single code.
        const bool inRange = r.group == 0
                                 ? (c >= 0x3044 && c <= 0x3092) || (c >= 0x30A2 && c <= 0x30F3) ||
                                       c == 0x4EBA || (c >= 0xFF76 && c <= 0xFF8C)
                             : r.group == 1 ? (c >= 0x3059 && c <= 0x308C) || c == 0x30E5
                                            : c == 0x3042;
        EXPECT_TRUE(inRange) << "group " << r.group << " row " << r.position;
    }
    // A label whose last two bytes lie above 0x7F; it is kept as raw bytes so the map comparison
    // matches the stored name.
    const std::string pGothicTwo = "PGothic\xA2\xB1";
    // clang-format off
    const LabelCounts expected = Typed({0, 1, 2}, {
        {"Magazine", {9, 6, 0}},
        {"Magazine2", {2, 2, 0}},
        {"Newspaper", {4, 1, 0}},
        {"Newspaper1", {1, 0, 0}},
        {"PGothic", {15, 4, 1}},
        {"PGothic2", {7, 1, 0}},
        {"PGothic3", {2, 0, 0}},
        {"PGothic4", {1, 0, 0}},
        {pGothicTwo, {1, 0, 0}},
        {"PMincho", {14, 7, 1}},
        {"PMincho2", {16, 3, 0}},
        {"PMincho3", {5, 0, 0}},
        {"PMincho4", {2, 0, 0}},
        {"TestTeam", {3, 1, 0}},
        {"TestTeam2", {1, 1, 0}},
    });
    // clang-format on
    EXPECT_EQ(CountLabels(rows), expected);

    for (const Row& r : rows) {
        // Group 0, position 11 is the single row carrying the two high bytes; every other name
        // must be printable ASCII.
        if (!(r.group == 0 && r.position == 11)) {
            EXPECT_TRUE(AllAscii(r.name)) << r.position;
        }
    }
    BuiltLanguageTable built(kJapanese);
    // Declared as unsigned char because 0xA2 and 0xB1 would be narrowing in a braced char
    // initialiser. The trailing elements are zero, so the padding is checked too.
    const unsigned char eleven[AO_NAME_SIZE] = {'P', 'G', 'o', 't', 'h', 'i', 'c', 0xA2, 0xB1};
    EXPECT_EQ(std::memcmp(built.At(0, 11).name, eleven, sizeof eleven), 0);
}

TEST(AOTableRows, KoreanCodePointsAndLabels)
{
    const std::vector<Row> rows = Rows(kKorean);
    // Group sizes 31 + 12 + 3 = 46 against 40 distinct codes, leaving the six codes listed as
    // shared further down.
    EXPECT_EQ(Codes(rows).size(), 40u);
    auto letter = [](int32_t c) { return c >= 0x3131 && c <= 0x315B; };
    // Counts distinct codes of one group that fall inside an inclusive range; std::count_if
    // returns a difference type.
    auto count = [&](int32_t g, int32_t low, int32_t high) {
        const std::set<int32_t> codes = Codes(rows, g);
        return std::count_if(codes.begin(), codes.end(),
                             [&](int32_t c) { return c >= low && c <= high; });
    };
    EXPECT_EQ(Codes(rows, 0).size(), 31u);
    // 11 letter codes plus 20 syllable codes make up all 31 of group 0, so group 0 holds nothing
    // outside these two ranges.
    EXPECT_EQ(count(0, 0x3131, 0x315B), 11);
    EXPECT_EQ(count(0, 0xAC70, 0xD1A0), 20);
    EXPECT_EQ(Codes(rows, 1).size(), 12u);
    // 10 syllables plus the two single letters cover all 12 codes of group 1.
    EXPECT_EQ(count(1, 0xACA8, 0xD638), 10);
    EXPECT_EQ(count(1, 0x3142, 0x3142) + count(1, 0x3147, 0x3147), 2);
    EXPECT_EQ(Codes(rows, 2), (std::set<int32_t>{0xBA70, 0xBCBC, 0xC5EC}));
    for (const Row& r : rows)
        EXPECT_TRUE(letter(r.code) || (r.code >= 0xAC70 && r.code <= 0xD638)) << r.position;
    // clang-format off
    const LabelCounts expected = Typed({0, 1, 2}, {
        {"batangche", {19, 5, 3}},
        {"batangche2", {8, 2, 0}},
        {"batangche3", {2, 0, 0}},
        {"batangche4", {2, 0, 0}},
        {"btangche2", {2, 1, 0}},
        {"btangche3", {0, 1, 0}},
        {"btangche4", {0, 1, 0}},
        {"btangche5", {1, 1, 0}},
        {"btangche6", {0, 1, 0}},
        {"btangche7", {0, 1, 0}},
        {"btangche8", {0, 1, 0}},
        {"btangche9", {0, 1, 0}},
        {"gulimche", {9, 2, 1}},
        {"gulimche2", {11, 4, 1}},
        {"gulimche3", {5, 0, 0}},
        {"gulimche4", {2, 0, 0}},
        {"gungsuhche", {19, 2, 1}},
        {"gungsuhche2", {8, 3, 0}},
        {"gungsuhche3", {3, 0, 0}},
        {"manual", {1, 0, 0}},
        {"sans", {11, 4, 2}},
        {"sans2", {7, 2, 0}},
        {"sans3", {2, 0, 0}},
        {"sans4", {1, 0, 0}},
    });
    // clang-format on
    EXPECT_EQ(CountLabels(rows), expected);

    // Ordered by length: begin gives the shortest name and rbegin the longest.
    std::map<size_t, std::set<std::string>> byLength = AsciiNamesByLength(rows);
    EXPECT_EQ(byLength.begin()->first, 4u);
    EXPECT_EQ(byLength.rbegin()->first, 11u);
    EXPECT_EQ(byLength[4], std::set<std::string>{"sans"});
    EXPECT_EQ(byLength[11], (std::set<std::string>{"gungsuhche2", "gungsuhche3"}));

    // U+3147, the ring: only in group 1, records 4 to 11, btangche2 to
    // btangche9; btangche3, 4 and 6 to 9 nowhere else.
    std::vector<std::pair<int32_t, std::string>> ring;
    // Ring rows are collected in table order and compared with positions 4 to 11 in ascending
    // order, so both the positions and their sequence are checked.
    for (const Row& r : rows) {
        if (r.code == 0x3147) {
            EXPECT_EQ(r.group, 1);
            ring.push_back({r.position, r.name});
        } else {
            // Each of these six labels has a single group-1 cell of 1 in the label table, so that
            // one row must be its ring row.
            for (const char* only :
                 {"btangche3", "btangche4", "btangche6", "btangche7", "btangche8", "btangche9"})
                EXPECT_NE(r.name, only) << r.group << "/" << r.position;
        }
    }
    std::vector<std::pair<int32_t, std::string>> expectedRing;
    // The suffix is the position minus 2: position 4 expects suffix 2, position 11 expects suffix
    // 9.
    for (int32_t p = 4; p <= 11; ++p)
        expectedRing.push_back({p, "btangche" + std::to_string(p - 2)});
    EXPECT_EQ(ring, expectedRing);
}

// --- Latin --------------------------------------------------------------------

TEST(AOTableRows, LatinLettersAndSets)
{
    const std::vector<Row> rows = Rows(kLatin);
    // Turns each character of the literal into its code; these tables store ASCII letters as their
    // byte values.
    auto letters = [](const char* s) {
        std::set<int32_t> v;
        for (; *s; ++s)
            v.insert(*s);
        return v;
    };
    EXPECT_EQ(Codes(rows, 0), letters("cCEfFGhjJkKLmMnNrtTuUvVwWyz"));
    EXPECT_EQ(Codes(rows, 1), letters("aAbDegPR"));
    EXPECT_EQ(Codes(rows, 2), letters("Bg"));
    // 27 + 8 + 2 = 37 letters over the groups but 36 distinct, because 'g' stands in both group 1
    // and group 2.
    EXPECT_EQ(Codes(rows).size(), 36u);
    std::map<std::string, int32_t> perSet;
    // The five per-label totals add up to 143, the sum of the three group counts 104, 32 and 7.
    for (const Row& r : rows)
        ++perSet[r.name];
    EXPECT_EQ(perSet, (std::map<std::string, int32_t>{{"Arial", 31},
                                                      {"Impact", 23},
                                                      {"MSGothic", 27},
                                                      {"MSSansSerif", 31},
                                                      {"TimesNewRoman", 31}}));

    // Returns code 0 and an empty name when no row matches, so a missing position fails the
    // comparison instead of crashing.
    auto at = [&](int32_t g, int32_t p) {
        for (const Row& r : rows)
            if (r.group == g && r.position == p)
                return std::make_pair(r.code, r.name);
        return std::make_pair(0, std::string());
    };
    EXPECT_EQ(at(0, 0), std::make_pair(int32_t{'c'}, std::string("Arial")));
    EXPECT_EQ(at(0, 71), std::make_pair(int32_t{'u'}, std::string("Arial")));  // record 72 from 1
    EXPECT_EQ(at(2, 6), std::make_pair(int32_t{'g'}, std::string("TimesNewRoman")));
    // The names of each group's 'g' rows, in table order: three in group 1 and two in group 2.
    std::map<int32_t, std::vector<std::string>> g;
    for (const Row& r : rows)
        if (r.code == 'g')
            g[r.group].push_back(r.name);
    EXPECT_EQ(g, (std::map<int32_t, std::vector<std::string>>{
                     {1, {"Arial", "Impact", "MSSansSerif"}}, {2, {"MSGothic", "TimesNewRoman"}}}));
}

// --- Start directions ---------------------------------------------------------

TEST(AOTableRows, StartBelowTheCentreExactlyWhereListed)
{
    // Eight positions from Span plus positions 9 and 96 give 10 down starts, all in group 0.
    std::set<std::pair<int32_t, int32_t>> chinese = InGroup(0, Span(142, 149));
    chinese.insert({0, 9});
    chinese.insert({0, 96});
    EXPECT_EQ(DownStarts(Rows(kChinese)), chinese);

    EXPECT_EQ(DownStarts(Rows(kJapanese)), InGroup(0, {0, 2, 10, 12, 13, 20, 21, 66, 80}));

    // Twelve group-0 positions plus group 1, position 18 give 13 Korean down starts.
    std::set<std::pair<int32_t, int32_t>> korean =
        InGroup(0, {33, 57, 58, 59, 60, 62, 81, 84, 85, 87, 88, 95});
    korean.insert({1, 18});
    EXPECT_EQ(DownStarts(Rows(kKorean)), korean);

    std::set<std::pair<int32_t, std::string>> latin;
    // Latin down starts are identified by letter and label rather than by position. The list holds
    // 2 + 4 + 5 + 2 + 5 + 2 + 3 = 23 pairs, which the ASSERT below guards.
    const std::vector<std::pair<char, std::vector<std::string>>> down = {
        {'J', {"Arial", "MSSansSerif"}},
        {'M', {"Arial", "MSGothic", "MSSansSerif", "TimesNewRoman"}},
        {'u', {"Arial", "Impact", "MSGothic", "MSSansSerif", "TimesNewRoman"}},
        {'U', {"Arial", "MSSansSerif"}},
        {'v', {"Arial", "Impact", "MSGothic", "MSSansSerif", "TimesNewRoman"}},
        {'V', {"Arial", "MSSansSerif"}},
        {'y', {"Arial", "MSGothic", "MSSansSerif"}}};
    for (const auto& letter : down)
        for (const std::string& set : letter.second)
            latin.insert({letter.first, set});
    ASSERT_EQ(latin.size(), 23u);
    std::set<std::pair<int32_t, std::string>> stored;
    for (const Row& r : Rows(kLatin))
        if (r.flag == 0)
            stored.insert({r.code, r.name});
    EXPECT_EQ(stored, latin);

    // Chinese: one start direction a character, in every group.
    std::map<int32_t, std::set<int32_t>> flags;
    // Collects every flag each code carries across all its rows and groups. A set of size 1 means
    // every row of that code agrees.
    for (const Row& r : Rows(kChinese))
        flags[r.code].insert(r.flag);
    for (const auto& f : flags)
        EXPECT_EQ(f.second.size(), 1u) << std::hex << f.first;
}

// --- Order ------------------------------------------------------------------

// Chinese: by code, then by name without case with the name's end between
// "-" and the digits; byte order of the names would differ in three runs.
TEST(AOTableRows, ChineseOrder)
{
    const std::vector<Row> rows = Rows(kChinese);
    // Only neighbours in the same group are compared, so the step from one group's last row to the
    // next group's first is skipped. EXPECT_LT is strict, so an equal code and key would fail as
    // well.
    for (size_t i = 1; i < rows.size(); ++i) {
        const Row &a = rows[i - 1], &b = rows[i];
        if (a.group != b.group)
            continue;
        EXPECT_LT(std::make_tuple(a.code, ChineseKey(a.name)),
                  std::make_tuple(b.code, ChineseKey(b.name)))
            << "group " << b.group << " row " << b.position;
    }
    // Runs of one code whose byte order differs from the table's.
    std::set<std::tuple<int32_t, int32_t, int32_t>> differing;
    // Extends each run while the next row has the same group and code. The set stores positions,
    // not vector indexes, and compares the table's names with a byte sort of them. Byte order puts
    // uppercase before lowercase and a name's end before "-".
    for (size_t first = 0; first < rows.size();) {
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1].group == rows[first].group &&
               rows[last + 1].code == rows[first].code)
            ++last;
        std::vector<std::string> names, sorted;
        for (size_t i = first; i <= last; ++i)
            names.push_back(rows[i].name);
        sorted = names;
        std::sort(sorted.begin(), sorted.end(), ByteLess);
        if (sorted != names)
            differing.insert({rows[first].group, rows[first].position, rows[last].position});
        first = last + 1;
    }
    EXPECT_EQ(differing, (std::set<std::tuple<int32_t, int32_t, int32_t>>{
                             {0, 120, 123}, {1, 1, 3}, {2, 7, 17}}));
}

// Japanese: by code, then by name in unsigned bytes, except the U+3068
// run (Newspaper, PGothic, PMincho, Newspaper); two repeated pairs.
TEST(AOTableRows, JapaneseOrder)
{
    const std::vector<Row> rows = Rows(kJapanese);
    // A row counts as out of order only if it is strictly less than the row before it, so equal
    // neighbours such as a repeated pair pass.
    std::set<std::pair<int32_t, int32_t>> outOfOrder;
    for (size_t i = 1; i < rows.size(); ++i) {
        const Row &a = rows[i - 1], &b = rows[i];
        if (a.group == b.group &&
            (b.code < a.code || (b.code == a.code && ByteLess(b.name, a.name))))
            outOfOrder.insert({b.group, b.position});
    }
    EXPECT_EQ(outOfOrder, (std::set<std::pair<int32_t, int32_t>>{{0, 32}}));
    std::vector<std::string> run;
    for (const Row& r : rows)
        if (r.code == 0x3068)
            run.push_back(r.name);
    EXPECT_EQ(run, (std::vector<std::string>{"Newspaper", "PGothic", "PMincho", "Newspaper"}));
    // Since group 0 comes first and holds 83 rows, rows[29] is group 0, position 29. It is the
    // first row of the U+3068 run, whose fourth row at position 32 is the one flagged above.
    EXPECT_EQ(rows[29].code, 0x3068);
    // (0, 29, 32) pairs the two equal-named rows at the ends of that run; (0, 34, 35) are two
    // adjacent identical rows at U+306B.
    EXPECT_EQ(RepeatedPairs(rows),
              (std::set<std::tuple<int32_t, int32_t, int32_t>>{{0, 29, 32}, {0, 34, 35}}));
    EXPECT_EQ(rows[34].code, 0x306B);
    EXPECT_EQ(rows[34].name, "PMincho2");
}

// Korean: by code, then by name in bytes, without exception; no (code,
// label) twice in the whole table.
TEST(AOTableRows, KoreanOrder)
{
    const std::vector<Row> rows = Rows(kKorean);
    // seen spans the whole table, so a code and label repeated in another group also fails. This
    // is stricter than RepeatedPairs, which only looks inside one group.
    std::set<std::pair<int32_t, std::string>> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(seen.insert({rows[i].code, rows[i].name}).second)
            << "group " << rows[i].group << " row " << rows[i].position;
        // The first row of each group has no predecessor to compare with, but it still goes into
        // seen above.
        if (i == 0 || rows[i - 1].group != rows[i].group)
            continue;
        const Row &a = rows[i - 1], &b = rows[i];
        EXPECT_TRUE(a.code < b.code || (a.code == b.code && ByteLess(a.name, b.name)))
            << "group " << b.group << " row " << b.position;
    }
}

// Latin: by letter, the small letter before its capital, then Arial,
// Impact, MSGothic, MSSansSerif, TimesNewRoman.
TEST(AOTableRows, LatinOrder)
{
    const std::vector<std::string> sets = {"Arial", "Impact", "MSGothic", "MSSansSerif",
                                           "TimesNewRoman"};
    // Key: the lowercased letter, then whether the letter is uppercase (false sorts before true),
    // then the label's index in sets. A label outside the list gets index 5. For example, 'c' with
    // the first label gives (99, false, 0), which sorts before 'C' with the same label at (99,
    // true, 0).
    auto key = [&](const Row& r) {
        const auto set = std::find(sets.begin(), sets.end(), r.name) - sets.begin();
        return std::make_tuple(std::tolower(r.code), std::isupper(r.code) != 0, set);
    };
    const std::vector<Row> rows = Rows(kLatin);
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i - 1].group == rows[i].group) {
            // Strict comparison, so two rows with the same letter, case and label in one group
            // fail here as well as in the RepeatedPairs check below.
            EXPECT_LT(key(rows[i - 1]), key(rows[i]))
                << "group " << rows[i].group << " row " << rows[i].position;
        }
    }
    EXPECT_TRUE(RepeatedPairs(rows).empty());
}

TEST(AOTableRows, ChineseAndKoreanHoldNoRepeatedPair)
{
    // Each call rebuilds its table through Rows.
    EXPECT_TRUE(RepeatedPairs(Rows(kChinese)).empty());
    EXPECT_TRUE(RepeatedPairs(Rows(kKorean)).empty());
}

// --- Code points in several groups ---------------------------------------------

TEST(AOTableRows, CodePointsInSeveralGroups)
{
    using Groups = std::map<int32_t, std::set<int32_t>>;
    const std::vector<Row> chinese = Rows(kChinese);
    // Four Chinese codes stand in more than one group; 0x4F86 is the only one found in three.
    EXPECT_EQ(SharedCodes(chinese),
              (Groups{{0x4F86, {0, 1, 2}}, {0x6708, {0, 2}}, {0x826E, {0, 2}}, {0x7535, {2, 4}}}));
    std::set<std::pair<int32_t, int32_t>> gen, yao, qi;
    for (const Row& r : chinese) {
        if (r.code == 0x826E)
            gen.insert({r.group, r.position});
        if (r.code == 0x8981)
            yao.insert({r.group, r.position});
        if (r.code == 0x671F)
            qi.insert({r.group, r.position});
    }
    // 0x826E has two rows in each of its groups: positions 129 and 130 in group 0, and 31 and 32
    // in group 2.
    EXPECT_EQ(gen, (std::set<std::pair<int32_t, int32_t>>{{0, 129}, {0, 130}, {2, 31}, {2, 32}}));
    // Groups 5 and 7 each hold a count of 1, so these codes are the whole of those groups.
    EXPECT_EQ(yao, (std::set<std::pair<int32_t, int32_t>>{{5, 0}}));
    EXPECT_EQ(qi, (std::set<std::pair<int32_t, int32_t>>{{7, 0}}));

    EXPECT_EQ(SharedCodes(Rows(kJapanese)),
              (Groups{{0x3082, {0, 1}}, {0x308C, {0, 1}}, {0x30E5, {0, 1}}}));

    // Shared Korean codes are checked label by label as well as by group.
    const std::vector<Row> korean = Rows(kKorean);
    const Groups koreanShared = {{0x3142, {0, 1}}, {0xACA8, {0, 1}}, {0xBC84, {0, 1}},
                                 {0xBCF4, {0, 1}}, {0xCF1C, {0, 1}}, {0xBCBC, {1, 2}}};
    EXPECT_EQ(SharedCodes(korean), koreanShared);
    // For each shared code, every label appears in only one of the code's groups, so the rows a
    // code has in two groups always carry different labels.
    for (const auto& shared : koreanShared) {
        std::map<std::string, std::set<int32_t>> groupsOfLabel;
        for (const Row& r : korean)
            if (r.code == shared.first)
                groupsOfLabel[r.name].insert(r.group);
        for (const auto& label : groupsOfLabel)
            EXPECT_EQ(label.second.size(), 1u) << std::hex << shared.first << " " << label.first;
    }
}

}  // namespace

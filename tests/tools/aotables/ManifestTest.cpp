// The manifest reader and the emitter of aotables on small manifests
// written here: a good one read and emitted, and one fault a line that the
// reader must name.
#include "Emit.h"
#include "Manifest.h"
#include "Rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// A table of two groups: group 0 with three rows (the second a full row),
// group 2 with one whose name is not ASCII; group 1 empty.
const char kGood[] = R"(# a comment line
table latin
groups 3 0 1 0 0 0 0 0 0 0 0 0
range ft 1 3327
range curveLimit 105 39142 group 2
pin 0 1 ft[14] 0 ftNorm2 100000000
uncompared 0 U+0063 U+0043
duplicate 0 0 1
row 0 0 U+0063 417269616c 1   # c Arial
row 0 1 U+0063 417269616c 0
row 0 2 U+0043 496d70616374 1
row 2 0 U+0042 41a2b1 1
full 0 1
ft 10000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
ftNorm2 100000000
residualLimit 95582
l1Limit 837
whRatioMin 5636
whRatioMax 10954
distanceFn 128 127 126 125 124 123 122 121 120 119 118 117 116 115 114 113 112 111 110 109 108 107 106 105 104 103 102 101 100 99 98 97 96 95 94 93 92 91 90 89 88 87 86 85 84 83 82 81 80 79 78 77 76 75 74 73 72 71 70 69 68 67 66 65 64 63 62 61 60 59 58 57 56 55 54 53 52 51 50 49 48 47 46 45 44 43 42 41 40 39 38 37 36 35 34 33 32 31 30 29 28 27 26 25 24 23 22 21 20 19 18 17 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1
curve 32 -1 2 -3 4 -5 6 -7 8 -9 10 -11 12 -13 14 -15 16 -17 18 -19 20 -21 22 -23 24 -25 26 -27 28 -29 30 -31 32 -33 34 -35 36 -37 38 -39 40 -41 42 -43 44 -45 46 -47 48 -49 50 -51 52 -53 54 -55 56 -57 58 -59 60 -61 62 -63
curveLimit 2147483647
end
)";

// Wraps the text in a stream and reads it under the name test.txt, so every fault the reader
// reports begins with "test.txt:" and the line number; the result and error come straight from
// ReadManifest.
bool Read(const std::string& text, aot::Manifest& m, std::string& error)
{
    std::istringstream in(text);
    return aot::ReadManifest(in, "test.txt", m, error);
}

// A change to a good record, the row it is checked in, the rules it breaks.
struct RuleCase {
    // Label printed with a failing expectation, so the case can be found among the others.
    const char* what;
    // Applied to a copy of the good record, so each case starts from the same values.
    void (*change)(AOCharRecord&);
    // Position within group 0; ExpectBrokenRules always checks against group 0.
    int32_t row;
    // Exact messages in order, compared as a whole vector; empty means the changed record keeps
    // every rule.
    std::vector<std::string> broken;
};

// Runs each case on its own copy of `good` and compares BrokenRules for group 0 and the case's row
// with the expected list, so an extra, missing or reordered message fails the case.
template <size_t N>
void ExpectBrokenRules(const aot::Manifest& m, const AOCharRecord& good, const RuleCase (&cases)[N])
{
    for (const RuleCase& c : cases) {
        AOCharRecord changed = good;
        c.change(changed);
        EXPECT_EQ(aot::BrokenRules(m, 0, c.row, changed), c.broken) << c.what;
    }
}

// A line added to the good manifest and the fault the reader names.
struct LineFault {
    // Appended after the closing end of kGood with its own newline, so it is read as a line
    // outside the full row.
    const char* line;
    // Only has to appear somewhere in the reader's message, so the line number is not checked
    // here.
    const char* error;
};

// Unlike NamesEachFault, only a substring is matched: these faults are checked for their wording,
// not for where they are reported.
template <size_t N>
void ExpectLineFaults(const LineFault (&faults)[N])
{
    for (const LineFault& f : faults) {
        aot::Manifest bad;
        std::string why;
        EXPECT_FALSE(Read(std::string(kGood) + f.line + "\n", bad, why)) << f.line;
        EXPECT_NE(why.find(f.error), std::string::npos) << f.line << ": " << why;
    }
}

TEST(AotablesManifest, ReadsEveryLineForm)
{
    aot::Manifest m;
    std::string error;
    ASSERT_TRUE(Read(kGood, m, error)) << error;
    EXPECT_EQ(m.table, "latin");
    EXPECT_EQ(m.groups[0], 3);
    EXPECT_EQ(m.groups[2], 1);
    // Rows are kept in file order, so index 3 is group 2 row 0, the last row line.
    ASSERT_EQ(m.rows.size(), 4u);
    // The hex field 41a2b1 is read byte for byte, bytes above 0x7F included.
    EXPECT_EQ(m.rows[3].name, "A\xA2\xB1");
    EXPECT_EQ(m.rows[3].code, 0x42);
    // Row 0 1 ends with 0, its start direction flag.
    EXPECT_EQ(m.rows[1].startDirFlag, 0);
    ASSERT_EQ(m.ranges.size(), 2u);
    // The second range line carries the optional group 2; the first, with no group, applies to all
    // groups.
    EXPECT_EQ(m.ranges[1].group, 2);
    EXPECT_EQ(m.ranges[1].high, 39142);
    ASSERT_EQ(m.pins.size(), 1u);
    // Each pin line gives a group, a position, then name and value pairs: ft[14] 0 and ftNorm2
    // 100000000 make two.
    EXPECT_EQ(m.pins[0].values.size(), 2u);
    EXPECT_EQ(m.uncompared[0].second, 0x43);
    // No "curveLimit strict" line is in kGood; the curveLimit inside the full row is a field, not
    // the mode, so the default clamp holds.
    EXPECT_FALSE(m.curveLimitStrict);
    ASSERT_EQ(m.fullRows.size(), 1u);
    // Full row 0 1 takes its name, code and startDirFlag from the row line of the same place; its
    // block gives the rest.
    const AOCharRecord& r = m.fullRows[0].record;
    EXPECT_STREQ(r.name, "Arial");
    EXPECT_EQ(r.code, 0x63);
    EXPECT_EQ(r.startDirFlag, 0);
    EXPECT_EQ(r.residualLimit, 95582.0);
    // The distanceFn line counts down from 128, so entry 127 holds 1.
    EXPECT_EQ(r.distanceFn[127], 1);
    // The curve line is 32 then k with sign (-1)^k for k from 1, so entry 63 is -63.
    EXPECT_EQ(r.curve[63], -63);
    // The largest int32 value is accepted as a field value.
    EXPECT_EQ(r.curveLimit, 2147483647);
}

// The emitted text: the head, one array a used group in order with the
// full row spelt out, the other row one line, octal escapes for
// bytes outside ASCII, NULL for the empty groups; the same bytes again.
TEST(AotablesManifest, EmitsTheSkeleton)
{
    aot::Manifest m;
    std::string error;
    ASSERT_TRUE(Read(kGood, m, error)) << error;
    // The table named by the manifest must be a known table file.
    const aot::TableFile* file = aot::FindTableFile(m.table);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(aot::RecordsFileName(*file), "AOdatabase_en_records.inc");
    // Only row 0 1 has a full block; the skeleton gives the other rows their name and code with
    // every other field zero except startDirFlag. "note" is a head line, emitted as a // comment.
    const std::string text = aot::EmitRecords(*file, aot::SkeletonRecords(m), {"note"});
    // A second emission from a second SkeletonRecords call gives byte-identical text.
    EXPECT_EQ(text, aot::EmitRecords(*file, aot::SkeletonRecords(m), {"note"}));
    // rfind at position 0 only matches a prefix, so the text must begin with this line.
    EXPECT_EQ(text.rfind("// clang-format off\n", 0), 0u);
    EXPECT_NE(text.find("\n// note\n"), std::string::npos);
    // The array is sized by the groups count (3) and each row ends with its position as a comment;
    // row 0 shows the skeleton form, with zero fields spelt {} or 0, and startDirFlag 1 after
    // curveLimit 0.
    EXPECT_NE(text.find("static const AOCharRecord kAOLatinGroup0[3] = {\n"
                        "    {\"Arial\", 0x0063, {}, 0.0, 0.0, 0, 0, 0, {}, {}, 0, 1, {}},  // 0\n"
                        "    {\"Arial\", 0x0063, {10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                        "0}, 100000000.0, 95582.0, 837, 5636, 10954,"),
              std::string::npos)
        << text;
    // The full row ends with curveLimit 2147483647 and its own startDirFlag 0; row 2 is a skeleton
    // row named from its hex field.
    EXPECT_NE(text.find("     2147483647, 0, {}},\n    {\"Impact\", 0x0043, {}, 0.0, 0.0, 0, 0, 0, "
                        "{}, {}, 0, 1, {}},  // 2\n};\n"),
              std::string::npos)
        << text;
    // Bytes 0xA2 and 0xB1 come out as the octal escapes \242 and \261 (162 and 177 in decimal).
    EXPECT_NE(text.find("{\"A\\242\\261\", 0x0042,"), std::string::npos) << text;
    // Group 1 has no rows, so no array is emitted for it.
    EXPECT_EQ(text.find("kAOLatinGroup1"), std::string::npos);
    // The table of group pointers names each used group's array and gives nullptr for each empty
    // one.
    EXPECT_NE(text.find("{kAOLatinGroup0,\n     nullptr,\n     kAOLatinGroup2,\n     nullptr,"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("{3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}};\n// clang-format on\n"),
              std::string::npos)
        << text;
}

// One fault each, named with its line (0: the file as a whole).
TEST(AotablesManifest, NamesEachFault)
{
    struct Case {
        const char* replace;  // a line of kGood
        const char* with;
        const char* error;
    };
    // When a replacement removes a line, later lines move up: without the ftNorm2 line, end falls
    // on 22, where the missing field is reported.
    const Case cases[] = {
        {"row 0 1 U+0063 417269616c 0", "row 0 2 U+0063 417269616c 0",
         "10: row out of table order"},
        {"row 2 0 U+0042 41a2b1 1", "row 1 0 U+0042 41a2b1 1",
         "0: the rows do not match the groups"},
        {"row 2 0 U+0042 41a2b1 1", "row 2 0 U+0042 41A2B1 1", "12: name: not lower-case hex"},
        {"row 2 0 U+0042 41a2b1 1", "row 2 0 U+0042 4100b1 1", "12: name: a zero byte"},
        {"row 2 0 U+0042 41a2b1 1", "row 2 0 U+0042 41414141414141414141414141414141 1",
         "12: name: 1 to 15 bytes"},
        {"row 2 0 U+0042 41a2b1 1", "row 2 0 U+0042 41a2b1 2", "12: startDirFlag 2 outside 0..1"},
        {"row 2 0 U+0042 41a2b1 1", "row 2 0 0x42 41a2b1 1", "12: code point: 0x42"},
        {"row 2 0 U+0042 41a2b1 1", "row 2 0 U+0042 41a2b1", "12: row: 5 fields expected"},
        {"table latin", "tables latin", "2: unknown line: tables"},
        {"groups 3 0 1 0 0 0 0 0 0 0 0 0", "groups 3 0 1", "3: groups: 12 fields expected"},
        {"range ft 1 3327", "range ft 3327 1", "4: range: low above high"},
        {"range ft 1 3327", "range width 1 3327", "4: no such field: width"},
        {"range curveLimit 105 39142 group 2", "range curveLimit 105 39142 group 12",
         "5: group 12 outside 0..11"},
        {"pin 0 1 ft[14] 0 ftNorm2 100000000", "pin 0 1 ft[16] 0", "6: entry 16 outside 0..15"},
        {"pin 0 1 ft[14] 0 ftNorm2 100000000", "pin 0 5 ft[14] 0", "0: pin: no row 0 5"},
        {"uncompared 0 U+0063 U+0043", "uncompared 2 U+0063 U+0043",
         "0: uncompared: no such code point in group 2"},
        {"duplicate 0 0 1", "", "0: rows 0 and 1 of group 0 share code and name undeclared"},
        {"full 0 1", "full 2 1", "0: full: no row 2 1"},
        {"ftNorm2 100000000\nresidualLimit", "residualLimit", "22: full row: every field once"},
        {"l1Limit 837", "l1Limit 837\nl1Limit 838", "18: full row: a second l1Limit"},
        {"curve 32 -1 2", "curve 32 -1 200", "21: curve 200 outside -128..127"},
        {"curveLimit 2147483647\nend\n", "curveLimit 2147483647\n",
         "0: a full row without its end"},
        {"residualLimit 95582", "residualLimit 95582.5", "16: residualLimit: not a whole number"},
    };
    // Each case edits a fresh copy of kGood, so faults never combine.
    for (const Case& c : cases) {
        std::string text = kGood;
        // Only the first occurrence is replaced; "ftNorm2 100000000\nresidualLimit" needs the
        // following line because the pin line also holds "ftNorm2 100000000".
        const size_t at = text.find(c.replace);
        ASSERT_NE(at, std::string::npos) << c.replace;
        text.replace(at, std::string(c.replace).size(), c.with);
        aot::Manifest m;
        std::string error;
        EXPECT_FALSE(Read(text, m, error)) << c.with;
        // Prefix match: the message must begin with the file name, the line and the expected text.
        EXPECT_EQ(error.rfind(std::string("test.txt:") + c.error, 0), 0u)
            << c.with << " gave: " << error;
    }
}

// The curve rule's mode, a line of its own outside the full rows
// (where curveLimit is a field): clamp by default, strict when asked.
TEST(AotablesManifest, ReadsTheCurveLimitMode)
{
    // ok is whether the read succeeds; strict is only checked when it does.
    const struct {
        const char* line;
        bool ok;
        bool strict;
    } cases[] = {
        {"curveLimit strict\n", true, true},
        {"curveLimit clamp\n", true, false},
        {"curveLimit sometimes\n", false, false},
        {"curveLimit\n", false, false},
    };
    // Each mode line is appended after the end of kGood, outside any full row.
    for (const auto& c : cases) {
        aot::Manifest m;
        std::string error;
        // The stream text also goes into the failure message so the case is visible.
        EXPECT_EQ(Read(std::string(kGood) + c.line, m, error), c.ok) << c.line << error;
        if (c.ok)
            EXPECT_EQ(m.curveLimitStrict, c.strict) << c.line;
        else
            EXPECT_NE(error.find("test.txt:" +
                                 std::to_string(std::count(kGood, kGood + sizeof kGood, '\n') + 1) +
                                 ": curveLimit"),
                      std::string::npos)
                << error;
    }
}

}  // namespace

// The per-row rules: a range over some rows of a group, a preferred entry
// standing outside its range, a rising angle function, rows whose parts
// ink may join; each read (the rules applied to a record), each fault
// named with its line.
TEST(AotablesManifest, PerRowRulesHoldWhereTheyAreGiven)
{
    // The range applies only to rows 1 to 2 of group 0; prefer lets ft[14] of row 2 stand at 0
    // outside the ft range; rising asks row 2's curve never to fall; joined covers rows 1 to 2 of
    // group 0.
    const std::string rules = std::string(kGood) + "range distanceFn 86 128 group 0 rows 1 2\n"
                                                   "prefer 0 2 ft[14] 0\n"
                                                   "rising 0 2 curve\n"
                                                   "joined 0 1 2\n";
    aot::Manifest m;
    std::string error;
    ASSERT_TRUE(Read(rules, m, error)) << error;
    // The two ranges of kGood come first, so the new one is index 2.
    ASSERT_EQ(m.ranges.size(), 3u);
    EXPECT_EQ(m.ranges[2].first, 1);
    EXPECT_EQ(m.ranges[2].last, 2);
    ASSERT_EQ(m.preferred.size(), 1u);
    // A preferred value is kept as an entry name and value pair.
    EXPECT_EQ(m.preferred[0].values[0], std::make_pair(std::string("ft[14]"), int64_t{0}));
    ASSERT_EQ(m.rising.size(), 1u);
    ASSERT_EQ(m.joined.size(), 1u);
    // Holds is false for (0, 0) and true for (0, 2), matching rows 1 to 2 of group 0.
    EXPECT_FALSE(m.joined[0].Holds(0, 0));
    EXPECT_TRUE(m.joined[0].Holds(0, 2));

    // A record keeping every rule of row 2: ft 1..3327, profile 86..128,
    // curve rising by one a step.
    AOCharRecord r{};
    // ft[1] to ft[15] at 100 lie inside the ft range 1..3327.
    for (int k = 0; k < 16; ++k)
        r.ft[k] = k == 0 ? 10000 : 100;
    // k % 43 runs 0..42, so the profile stays in 86..128: k = 42 gives 128, k = 43 gives 86 again.
    for (int k = 0; k < 128; ++k)
        r.distanceFn[k] = static_cast<uint8_t>(86 + k % 43);
    // Rising by one each step keeps the rising rule. The record's curveLimit of 0 passes although
    // below 105, because that range is given for group 2 only.
    for (int k = 0; k < 64; ++k)
        r.curve[k] = static_cast<int8_t>(k);
    // An empty list means no rule is broken.
    EXPECT_TRUE(aot::BrokenRules(m, 0, 2, r).empty());

    // Each change is checked in a row where its rule applies and one where it does not: the
    // preferred zero only at ft[14] of row 2, the profile range only in rows 1 to 2, rising only
    // in row 2.
    const RuleCase cases[] = {
        {"the preferred zero", [](AOCharRecord& x) { x.ft[14] = 0; }, 2, {}},
        {"a zero elsewhere in the preferred row",
         [](AOCharRecord& x) { x.ft[13] = 0; },
         2,
         {"ft[13] 0 outside 1..3327"}},
        {"the zero in another row",
         [](AOCharRecord& x) { x.ft[14] = 0; },
         0,
         {"ft[14] 0 outside 1..3327"}},
        {"a low profile sample in a ranged row",
         [](AOCharRecord& x) { x.distanceFn[5] = 85; },
         2,
         {"distanceFn[5] 85 outside 86..128"}},
        {"a low profile sample outside the rows",
         [](AOCharRecord& x) { x.distanceFn[5] = 85; },
         0,
         {}},
        {"a falling curve in the rising row",
         [](AOCharRecord& x) { x.curve[40] = 38; },
         2,
         {"curve falls at entry 40"}},
        {"a falling curve elsewhere", [](AOCharRecord& x) { x.curve[40] = 38; }, 0, {}},
    };
    // curve[40] = 38 after curve[39] = 39 is the one fall, so a single message names entry 40.
    ExpectBrokenRules(m, r, cases);

    // Matched as substrings after the reader's file and line prefix; a bad keyword such as "row"
    // for "rows" draws the line's usage text.
    const LineFault faults[] = {
        {"range distanceFn 86 128 group 0 rows 2 1", "range: first row after last"},
        {"range distanceFn 86 128 group 0 rows 1 5", "range: no row 0 5"},
        {"range distanceFn 86 128 group 0 row 1 2",
         "range FIELD LOW HIGH [group G [rows FIRST LAST]]"},
        {"prefer 0 2 ftNorm2 0", "prefer: an entry of ft, distanceFn or curve"},
        {"prefer 0 2 ft[16] 0", "entry 16 outside 0..15"},
        {"prefer 0 7 ft[14] 0", "prefer: no row 0 7"},
        {"rising 0 2 distanceFn", "rising G P curve"},
        {"rising 0 9 curve", "rising: no row 0 9"},
        {"joined 0 2 1", "joined: first row after last"},
        {"joined 0 1 5", "joined: no row 0 5"},
        {"joined 0 1", "joined: 3 fields expected"},
    };
    // Each fault line is added to kGood alone, without the rule lines above.
    ExpectLineFaults(faults);
}

// The shape rules of profiles and angle functions (entry ranges, steps
// between neighbours, local maxima, curve endings by start direction) and
// the share of ftNorm2 a pinned residualLimit asks: each applied to a
// record, the faults of their lines named.
TEST(AotablesManifest, ShapeRulesHoldForEveryRecord)
{
    // entry bounds one element, optionally only for a start flag; steps bounds differences between
    // neighbours; maxima counts local maxima; ending gives where a curve of each flag may end,
    // optionally within a range of values, and several endings of one flag are alternatives; the
    // pin sets row 2's residualLimit.
    const std::string rules = std::string(kGood) + "entry distanceFn[0] 11 128\n"
                                                   "steps distanceFn -17 17\n"
                                                   "maxima distanceFn 3 16\n"
                                                   "entry curve[1] 0 5 flag 1\n"
                                                   "entry curve[1] 25 29 flag 0\n"
                                                   "steps curve -43 36\n"
                                                   "ending 1 60 64 within -40 127\n"
                                                   "ending 1 -5 0\n"
                                                   "ending 0 35 41 within 4 62\n"
                                                   "pin 0 2 residualLimit 1700000\n";
    aot::Manifest m;
    std::string error;
    ASSERT_TRUE(Read(rules, m, error)) << error;
    // Counts follow the rule lines: three entry lines, two steps, one maxima, three ending lines.
    EXPECT_EQ(m.entries.size(), 3u);
    EXPECT_EQ(m.steps.size(), 2u);
    EXPECT_EQ(m.maxima.size(), 1u);
    EXPECT_EQ(m.endings.size(), 3u);

    // The record starts one way (flag 1); the other way's rules apply when
    // its flag says so. The profile is four teeth, 20 at entry 0 up to 100
    // in steps of 5; the angle function rises by one a step from 0 to 63.
    // 1.7 % of ftNorm2 is just above row 2's pinned residualLimit.
    AOCharRecord r{};
    r.ft[0] = 10000;
    for (int k = 1; k < 16; ++k)
        r.ft[k] = 100;
    // 1.7 % of 100000001 is 1700000.017, just above the pinned 1700000; the pin is only on row 2.
    r.ftNorm2 = 100000001.0;
    // 100 - 5 |k % 32 - 16| gives 20 at k % 32 = 0 and 100 at 16, so four maxima, at 16, 48, 80
    // and 112, and steps of 5; entry 0 is 20, inside 11..128.
    for (int k = 0; k < 128; ++k)
        r.distanceFn[k] = static_cast<uint8_t>(100 - 5 * std::abs(k % 32 - 16));
    // With flag 1, curve[1] = 1 lies in 0..5, and the curve ends at 63 with values 0..63, which
    // fits the 60..64 within -40..127 ending.
    for (int k = 0; k < 64; ++k)
        r.curve[k] = static_cast<int8_t>(k);
    r.startDirFlag = 1;
    // Row 0 has no pin, row 2 has one; both must be clean before the cases.
    ASSERT_TRUE(aot::BrokenRules(m, 0, 0, r).empty());
    ASSERT_TRUE(aot::BrokenRules(m, 0, 2, r).empty());

    // The expected messages show the profile treated as a cycle: the step from entry 127 back to
    // entry 0 is checked too.
    const RuleCase cases[] = {
        {"a low first profile entry",
         [](AOCharRecord& x) {
             // Subtracting 10 moves entry 0 from 20 to 10, below 11, while the steps and maxima
             // stay as they were.
             for (uint8_t& d : x.distanceFn)
                 d = static_cast<uint8_t>(d - 10);
         },
         0,
         {"distanceFn[0] 10 outside 11..128"}},
        {"a jump in the profile",
         [](AOCharRecord& x) { x.distanceFn[40] = 80; },
         0,
         {"distanceFn steps by 25 after entry 39, outside -17..17"}},
        {"a ramp: one maximum, a drop from the last entry to the first",
         [](AOCharRecord& x) {
             // 20 + k / 2 climbs to 83 at entry 127, so the wrap to entry 0 drops by 63 and there
             // is one maximum.
             for (int k = 0; k < 128; ++k)
                 x.distanceFn[k] = static_cast<uint8_t>(20 + k / 2);
         },
         0,
         {"distanceFn steps by -63 after entry 127, outside -17..17",
          "distanceFn local maxima 1 outside 3..16"}},
        {"a comb of 64 maxima",
         [](AOCharRecord& x) {
             // Odd entries at 30 give 64 maxima, with steps of ±10 inside the bounds.
             for (int k = 0; k < 128; ++k)
                 x.distanceFn[k] = static_cast<uint8_t>(k % 2 == 0 ? 20 : 30);
         },
         0,
         {"distanceFn local maxima 64 outside 3..16"}},
        {"a late first curve step",
         [](AOCharRecord& x) { x.curve[1] = 6; },
         0,
         {"curve[1] 6 outside 0..5"}},
        {"the other start direction",
         [](AOCharRecord& x) { x.startDirFlag = 0; },
         0,
         {"curve[1] 1 outside 25..29",
          "curve ends at 63 within 0..63, not at 35..41 within 4..62"}},
        {"a full turn dipping below -40",
         [](AOCharRecord& x) {
             // Falls by 3 to -45 at entry 15, then climbs back to 63 at entry 63, since (63 - 15)
             // * 108 / 48 = 108; the minimum -45 is below -40 and the end misses -5..0, whose
             // omitted within shows as -128..127.
             for (int k = 0; k < 64; ++k)
                 x.curve[k] = static_cast<int8_t>(k <= 15 ? -3 * k : -45 + (k - 15) * 108 / 48);
         },
         0,
         {"curve[1] -3 outside 0..5", "curve ends at 63 within -45..63, not at 60..64 within "
                                      "-40..127 or -5..0 within -128..127"}},
        {"a dip, then back near the start",
         [](AOCharRecord& x) {
             // Climbs only by 42 after the dip, ending at -3 inside -5..0; curve[1] is reset to 0
             // so the entry rule for flag 1 holds.
             for (int k = 0; k < 64; ++k)
                 x.curve[k] = static_cast<int8_t>(k <= 15 ? -3 * k : -45 + (k - 15) * 42 / 48);
             x.curve[1] = 0;
         },
         0,
         {}},
        {"a curve step of 41",
         [](AOCharRecord& x) { x.curve[20] = 60; },
         0,
         {"curve steps by 41 after entry 19, outside -43..36"}},
        {"ftNorm2 at the pinned residualLimit's share",
         [](AOCharRecord& x) { x.ftNorm2 = 100000000.0; },
         2,
         {"ftNorm2 100000000 too small for pinned residualLimit 1700000"}},
        {"the same ftNorm2 in a row without the pin",
         [](AOCharRecord& x) { x.ftNorm2 = 100000000.0; },
         0,
         {}},
    };
    ExpectBrokenRules(m, r, cases);

    // entry takes only an indexed element of distanceFn or curve, with a curve index in 0..63;
    // group is not one of its options; steps and maxima only accept fields the rule supports;
    // within needs two values.
    const LineFault faults[] = {
        {"entry ft[1] 0 5", "entry: an entry of distanceFn or curve"},
        {"entry curve 0 5", "entry: an entry of distanceFn or curve"},
        {"entry curve[64] 0 5", "entry 64 outside 0..63"},
        {"entry curve[1] 5 0", "entry: low above high"},
        {"entry curve[1] 0 5 flag 2", "flag 2 outside 0..1"},
        {"entry curve[1] 0 5 group 0", "entry FIELD[K] LOW HIGH [flag F]"},
        {"steps ft -17 17", "steps: no such field: ft"},
        {"steps distanceFn 17 -17", "steps: low above high"},
        {"maxima curve 3 16", "maxima: no such field: curve"},
        {"ending 1 60 64 within 4", "ending F LOW HIGH [within A B]"},
        {"ending 0 41 35", "ending: low above high"},
        {"ending 2 35 41", "flag 2 outside 0..1"},
    };
    ExpectLineFaults(faults);
}

// The option-value check as SANE front-ends expect it.
#include "sanei/SaneiConstrain.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds an integer option constrained by the given range; a size larger than one word turns it
// into a word array, which the array test uses to pass all 256 entries at once.
SANE_Option_Descriptor RangeOption(const SANE_Range *range, SANE_Int size = sizeof(SANE_Word))
{
    SANE_Option_Descriptor opt = {};
    opt.type = SANE_TYPE_INT;
    opt.size = size;
    opt.constraint_type = SANE_CONSTRAINT_RANGE;
    opt.constraint.range = range;
    return opt;
}

// One range case: the range as {min, max, quant}, the value written, the value expected back, and
// whether SANE_INFO_INEXACT should be set.
struct RangeCase {
    SANE_Range range;
    SANE_Word in;
    SANE_Word out;
    bool inexact;
};

class RangeClamp : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeClamp, ClampsAndReportsInexact)
{
    const RangeCase &c = GetParam();
    SANE_Option_Descriptor opt = RangeOption(&c.range);
    SANE_Word value = c.in;
    SANE_Word info = 0;
    EXPECT_EQ(qtxsanei_constrain_value(&opt, &value, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(value, c.out);
    EXPECT_EQ((info & SANE_INFO_INEXACT) != 0, c.inexact);
}

// A quant of 0 only clamps. With a step of 10, 44 goes down to 40 and 45 goes up to 50. Against
// {0, 95, 10}, 94 becomes 90 because the step above, 100, is past the maximum. Against {5, 100,
// 10}, 96 becomes 95, the last step counted from 5 that fits. A value already at the minimum comes
// back exact.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeClamp,
    ::testing::Values(RangeCase{{75, 600, 1}, 50, 75, true}, RangeCase{{75, 600, 1}, 601, 600, true},
                      RangeCase{{75, 600, 1}, 300, 300, false}, RangeCase{{0, 255, 0}, -3, 0, true},
                      RangeCase{{0, 100, 10}, 44, 40, true}, RangeCase{{0, 100, 10}, 45, 50, true},
                      RangeCase{{0, 95, 10}, 94, 90, true}, RangeCase{{5, 100, 10}, 96, 95, true},
                      RangeCase{{-100 * 65536, 100 * 65536, 65536}, -100 * 65536, -100 * 65536, false}));

TEST(ConstrainValue, WordArrayIsCheckedElementByElement)
{
    static const SANE_Range u8 = {0, 255, 0};
    SANE_Word table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = i;
    // Only the first and last entries are out of range, so the test can tell that every element is
    // checked, not just the first.
    table[0] = -5;
    table[255] = 1000;
    SANE_Option_Descriptor opt = RangeOption(&u8, sizeof table);
    SANE_Word info = 0;
    EXPECT_EQ(qtxsanei_constrain_value(&opt, table, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[128], 128);
    EXPECT_EQ(table[255], 255);
    EXPECT_TRUE(info & SANE_INFO_INEXACT);

    // Exact arrays stay untouched and report nothing.
    info = 0;
    EXPECT_EQ(qtxsanei_constrain_value(&opt, table, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, 0);
}

TEST(ConstrainValue, WordListTakesTheNearestValue)
{
    // The first word is the entry count, so the candidates are 75, 150 and 300; 140 is 10 from 150
    // and 65 from 75, so it becomes 150.
    static const SANE_Word list[] = {3, 75, 150, 300};
    SANE_Option_Descriptor opt = {};
    opt.type = SANE_TYPE_INT;
    opt.size = sizeof(SANE_Word);
    opt.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    opt.constraint.word_list = list;
    SANE_Word value = 140;
    SANE_Word info = 0;
    EXPECT_EQ(qtxsanei_constrain_value(&opt, &value, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(value, 150);
    EXPECT_TRUE(info & SANE_INFO_INEXACT);
}

struct StringCase {
    const char *in;
    SANE_Status status;
    // Null when the status is SANE_STATUS_INVAL, since the value is then not compared.
    const char *out; // the list's spelling on success
};

class StringList : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringList, MatchesExactlyOrByUniquePrefix)
{
    // Matching ignores case and takes exact names or unique prefixes: "ADF" starts three entries
    // and is rejected, and "Flatbedx" is longer than any entry.
    static const SANE_String_Const sources[] = {"Flatbed", "ADF Duplex", "ADF Front", "ADF Rear", nullptr};
    SANE_Option_Descriptor opt = {};
    opt.type = SANE_TYPE_STRING;
    opt.size = 11;  // longest entry + 1
    opt.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    opt.constraint.string_list = sources;

    char value[11] = {};
    // The zeroed buffer and the size minus one keep a terminator after the copy.
    std::strncpy(value, GetParam().in, sizeof value - 1);
    // A null info pointer is accepted.
    EXPECT_EQ(qtxsanei_constrain_value(&opt, value, nullptr), GetParam().status);
    if (GetParam().status == SANE_STATUS_GOOD) {
        EXPECT_STREQ(value, GetParam().out);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StringList,
                         ::testing::Values(StringCase{"ADF Front", SANE_STATUS_GOOD, "ADF Front"},
                                           StringCase{"adf front", SANE_STATUS_GOOD, "ADF Front"},
                                           StringCase{"flat", SANE_STATUS_GOOD, "Flatbed"},
                                           StringCase{"ADF R", SANE_STATUS_GOOD, "ADF Rear"},
                                           StringCase{"ADF", SANE_STATUS_INVAL, nullptr},
                                           StringCase{"Glass", SANE_STATUS_INVAL, nullptr},
                                           StringCase{"Flatbedx", SANE_STATUS_INVAL, nullptr}));

TEST(ConstrainValue, StringWithoutTerminatorWithinTheOptionSizeIsNotOverread)
{
    static const SANE_String_Const modes[] = {"LineArt", "Gray", "Color", nullptr};
    SANE_Option_Descriptor opt = {};
    opt.type = SANE_TYPE_STRING;
    opt.size = 8;
    opt.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    opt.constraint.string_list = modes;
    char value[8];
    // The eight bytes fill the whole option size, so a correct check must stop at the size and
    // reject the value.
    std::memset(value, 'x', sizeof value);  // no NUL within the size
    EXPECT_EQ(qtxsanei_constrain_value(&opt, value, nullptr), SANE_STATUS_INVAL);
}

TEST(ConstrainValue, BooleansAreOnlyTrueOrFalse)
{
    SANE_Option_Descriptor opt = {};
    opt.type = SANE_TYPE_BOOL;
    opt.size = sizeof(SANE_Word);
    opt.constraint_type = SANE_CONSTRAINT_NONE;
    for (SANE_Word ok : {SANE_TRUE, SANE_FALSE})
        EXPECT_EQ(qtxsanei_constrain_value(&opt, &ok, nullptr), SANE_STATUS_GOOD);
    // Words other than SANE_TRUE and SANE_FALSE are rejected, not clamped into range.
    for (SANE_Word bad : {2, -1})
        EXPECT_EQ(qtxsanei_constrain_value(&opt, &bad, nullptr), SANE_STATUS_INVAL);
}

}  // namespace

// The option table of an opened device and sane_control_option.
#include "OpenFixture.h"
#include "Options.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test opens the one feeder-double device on the bus; s_ is the scanner behind handle_, and
// every helper goes through BackendControlOption on that handle.
class Options : public OpenTest {
protected:
    void SetUp() override
    {
        OpenTest::SetUp();
        usb_.Add("001", "005", kVendor, kMockProduct);
        ListDevices();
        s_ = OpenOrFail();
        ASSERT_NE(s_, nullptr);
    }

    // The backend may write into `value` (a clamped number comes back in the caller's buffer), and
    // `info` carries its reload and inexact flags.
    SANE_Status Set(int option, void *value, SANE_Int *info = nullptr)
    {
        return BackendControlOption(handle_, option, SANE_ACTION_SET_VALUE, value, info);
    }
    SANE_Status Get(int option, void *value)
    {
        return BackendControlOption(handle_, option, SANE_ACTION_GET_VALUE, value, nullptr);
    }
    // Unlike OpenTest::SetString, this returns the status instead of asserting GOOD, and its
    // buffer is 64 bytes, always terminated.
    SANE_Status SetString(int option, const char *text, SANE_Int *info = nullptr)
    {
        char value[64] = {};
        std::strncpy(value, text, sizeof value - 1);
        return Set(option, value, info);
    }
    std::string GetString(int option)
    {
        char value[64] = {};
        EXPECT_EQ(Get(option, value), SANE_STATUS_GOOD);
        return value;
    }
    SANE_Word GetWord(int option)
    {
        // The sentinel stays in place if Get writes nothing, so such a failure shows as a wrong
        // value as well as a failed EXPECT.
        SANE_Word w = -12345;
        EXPECT_EQ(Get(option, &w), SANE_STATUS_GOOD);
        return w;
    }
    const SANE_Option_Descriptor *Descriptor(int option) { return BackendGetOptionDescriptor(handle_, option); }

    Kwellan_Scanner *s_ = nullptr;
};

// Converts a size in 1/300 inch to millimetres in SANE_Fixed form (scaled by 65536, truncated).
// For example, 2550 gives 215.9 mm, which scales to about 14149222.4 and is truncated to 14149222.
SANE_Word MaxMillimetres(uint32_t size)
{
    return static_cast<SANE_Word>(size * 25.4 / 300 * 65536.0);
}

TEST_F(Options, DescriptorsOutsideTheTableAreNull)
{
    // -1 and NUM_OPTIONS lie just outside the table, and 0 and NUM_OPTIONS - 1 are its two ends; a
    // null handle also gets no descriptor.
    EXPECT_EQ(Descriptor(-1), nullptr);
    EXPECT_EQ(Descriptor(NUM_OPTIONS), nullptr);
    EXPECT_NE(Descriptor(0), nullptr);
    EXPECT_NE(Descriptor(NUM_OPTIONS - 1), nullptr);
    EXPECT_EQ(BackendGetOptionDescriptor(nullptr, 0), nullptr);
}

TEST_F(Options, TableNamesGroupsAndDefaults)
{
    // Option 0 answers the size of the table.
    EXPECT_EQ(GetWord(OPT_NUM_OPTS), NUM_OPTIONS);
    struct Row {
        int option;
        const char *name;
        const char *title;
        SANE_Value_Type type;
        SANE_Unit unit;
    };
    const Row rows[] = {
        {OPT_MODE, "mode", "Scan mode", SANE_TYPE_STRING, SANE_UNIT_NONE},
        {OPT_RESOLUTION, "resolution", "Scan resolution", SANE_TYPE_INT, SANE_UNIT_DPI},
        {OPT_PREVIEW, "preview", "Preview", SANE_TYPE_BOOL, SANE_UNIT_NONE},
        {OPT_SOURCE, "source", "Scan source", SANE_TYPE_STRING, SANE_UNIT_NONE},
        {OPT_TL_X, "tl-x", "Top-left x", SANE_TYPE_FIXED, SANE_UNIT_MM},
        {OPT_BR_Y, "br-y", "Bottom-right y", SANE_TYPE_FIXED, SANE_UNIT_MM},
        {OPT_ULTRASONIC, "ultrasonic", "Ultrasonic Detection", SANE_TYPE_STRING, SANE_UNIT_NONE},
        {OPT_BRIGHTNESS, "brightness", "Brightness", SANE_TYPE_FIXED, SANE_UNIT_PERCENT},
        {OPT_CONTRAST, "contrast", "Contrast", SANE_TYPE_FIXED, SANE_UNIT_PERCENT},
        {OPT_GAMMA_VECTOR, "gamma-table", "Image intensity", SANE_TYPE_INT, SANE_UNIT_NONE},
        {OPT_GAMMA_VECTOR_B, "blue-gamma-table", "Blue intensity", SANE_TYPE_INT, SANE_UNIT_NONE},
    };
    for (const Row &row : rows) {
        const SANE_Option_Descriptor *d = Descriptor(row.option);
        EXPECT_STREQ(d->name, row.name);
        EXPECT_STREQ(d->title, row.title);
        EXPECT_EQ(d->type, row.type) << row.name;
        EXPECT_EQ(d->unit, row.unit) << row.name;
    }
    const char *groups[][2] = {{"Scan mode", nullptr}, {"Geometry", nullptr}, {"MultiFeed Detection", nullptr},
                               {"Enhancement", nullptr}};
    int groupOptions[] = {OPT_MODE_GROUP, OPT_GEOMETRY_GROUP, OPT_MULTIFEED_GROUP, OPT_ENHANCEMENT_GROUP};
    for (int i = 0; i < 4; ++i) {
        // Group entries carry a title but an empty name.
        EXPECT_EQ(Descriptor(groupOptions[i])->type, SANE_TYPE_GROUP);
        EXPECT_STREQ(Descriptor(groupOptions[i])->title, groups[i][0]);
        EXPECT_STREQ(Descriptor(groupOptions[i])->name, "");
    }
    EXPECT_EQ(Descriptor(OPT_MODE)->size, 8);  // "LineArt" + 1
    // 256 SANE_Word entries of 4 bytes each.
    EXPECT_EQ(Descriptor(OPT_GAMMA_VECTOR)->size, 1024);
    EXPECT_TRUE(Descriptor(OPT_TL_X)->cap & SANE_CAP_ADVANCED);

    EXPECT_EQ(GetString(OPT_MODE), "Color");
    EXPECT_EQ(GetWord(OPT_RESOLUTION), 300);
    EXPECT_EQ(GetWord(OPT_PREVIEW), SANE_FALSE);
    EXPECT_EQ(GetString(OPT_SOURCE), "Flatbed");
    EXPECT_EQ(GetString(OPT_ULTRASONIC), "Disable");
    EXPECT_EQ(GetWord(OPT_TL_X), 0);
    // The area starts at the flatbed maxima of TypicalAbility, 2550 by 3508.
    EXPECT_EQ(GetWord(OPT_BR_X), MaxMillimetres(2550));
    EXPECT_EQ(GetWord(OPT_BR_Y), MaxMillimetres(3508));
    EXPECT_EQ(Descriptor(OPT_RESOLUTION)->constraint.range->min, 75);
    // The maximum equals OpticalRes (600).
    EXPECT_EQ(Descriptor(OPT_RESOLUTION)->constraint.range->max, 600);
    // Colour mode at open: the three colour vectors, not the intensity one.
    EXPECT_FALSE(SANE_OPTION_IS_ACTIVE(Descriptor(OPT_GAMMA_VECTOR)->cap));
    for (int option : {OPT_GAMMA_VECTOR_R, OPT_GAMMA_VECTOR_G, OPT_GAMMA_VECTOR_B})
        EXPECT_TRUE(SANE_OPTION_IS_ACTIVE(Descriptor(option)->cap));
}

TEST_F(Options, GrayKeepsTheVectorsOfTheOpen)
{
    SANE_Int info = 0;
    ASSERT_EQ(SetString(OPT_MODE, "Gray", &info), SANE_STATUS_GOOD);
    // A mode change reloads both the options and the parameters. After the switch to Gray, the
    // intensity vector stays inactive, so both get and set are refused, while the three colour
    // vectors still take a value.
    EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS);
    EXPECT_EQ(s_->c_mode, KW_GRAYSCALE);
    SANE_Word table[256] = {};
    EXPECT_EQ(Get(OPT_GAMMA_VECTOR, table), SANE_STATUS_INVAL);
    EXPECT_EQ(Set(OPT_GAMMA_VECTOR, table), SANE_STATUS_INVAL);
    for (int option : {OPT_GAMMA_VECTOR_R, OPT_GAMMA_VECTOR_G, OPT_GAMMA_VECTOR_B})
        EXPECT_EQ(Set(option, table), SANE_STATUS_GOOD);
}

TEST_F(Options, SourceChangeMovesTheMaximaButNotTheArea)
{
    SANE_Word brx = GetWord(OPT_BR_X);
    SANE_Word bry = GetWord(OPT_BR_Y);
    SANE_Int info = 0;
    ASSERT_EQ(SetString(OPT_SOURCE, "ADF Front", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS);
    EXPECT_EQ(s_->source_mode, KW_ADF);
    // ADF Front takes its maxima from the ADF sizes: the width stays 2550 and the length becomes
    // 4200. The current corner is unchanged because it fits the new range.
    EXPECT_EQ(Descriptor(OPT_BR_X)->constraint.range->max, MaxMillimetres(2550));
    EXPECT_EQ(Descriptor(OPT_TL_Y)->constraint.range->max, MaxMillimetres(4200));
    EXPECT_EQ(Descriptor(OPT_BR_Y)->constraint.range->max, MaxMillimetres(4200));
    EXPECT_EQ(GetWord(OPT_BR_X), brx);
    EXPECT_EQ(GetWord(OPT_BR_Y), bry);

    // A unique prefix in any case selects the list's spelling.
    ASSERT_EQ(SetString(OPT_SOURCE, "adf d"), SANE_STATUS_GOOD);
    EXPECT_EQ(GetString(OPT_SOURCE), "ADF Duplex");
    // "ADF" is a prefix of more than one entry, so it is refused and the value stays as it was.
    EXPECT_EQ(SetString(OPT_SOURCE, "ADF"), SANE_STATUS_INVAL);
    EXPECT_EQ(GetString(OPT_SOURCE), "ADF Duplex");
}

TEST_F(Options, ValuesAreClampedToTheirRange)
{
    SANE_Word dpi = 50;
    SANE_Int info = 0;
    ASSERT_EQ(Set(OPT_RESOLUTION, &dpi, &info), SANE_STATUS_GOOD);
    // 50 lies below the range minimum of 75, so it is raised to 75 in the caller's word.
    // Resolution changes the parameters, so RELOAD_PARAMS joins INEXACT.
    EXPECT_EQ(dpi, 75);
    EXPECT_EQ(info, SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS);
    EXPECT_EQ(GetWord(OPT_RESOLUTION), 75);

    SANE_Word brightness = SANE_FIX(150.0);
    info = 0;
    ASSERT_EQ(Set(OPT_BRIGHTNESS, &brightness, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(GetWord(OPT_BRIGHTNESS), SANE_FIX(100.0));
    // Brightness is clamped to 100% but, unlike resolution, reports only INEXACT.
    EXPECT_EQ(info, SANE_INFO_INEXACT);

    SANE_Word preview = 2;
    // A boolean takes only SANE_FALSE or SANE_TRUE. "Halftone" is not in the mode list, so it is
    // refused and the mode stays Color.
    EXPECT_EQ(Set(OPT_PREVIEW, &preview), SANE_STATUS_INVAL);
    EXPECT_EQ(SetString(OPT_MODE, "Halftone"), SANE_STATUS_INVAL);
    EXPECT_EQ(GetString(OPT_MODE), "Color");
}

TEST_F(Options, GammaVectorRoundTripsItsWords)
{
    SANE_Word table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = 255 - i;
    SANE_Int info = 0;
    ASSERT_EQ(Set(OPT_GAMMA_VECTOR_G, table, &info), SANE_STATUS_GOOD);
    // An exact set reports no flags and marks the tables as set by the front-end. The green vector
    // lands in gamma_table[2].
    EXPECT_EQ(info, 0);
    EXPECT_TRUE(s_->apset_gamma_table);
    SANE_Word back[256] = {};
    ASSERT_EQ(Get(OPT_GAMMA_VECTOR_G, back), SANE_STATUS_GOOD);
    EXPECT_EQ(std::memcmp(back, table, sizeof table), 0);
    EXPECT_EQ(back[0], 255);
    EXPECT_EQ(s_->gamma_table[2][0], 255);
    EXPECT_EQ(s_->gamma_table[1][0], 0);  // the red vector is untouched

    table[7] = 300;  // clamped to the 8-bit range, in the caller's buffer too
    ASSERT_EQ(Set(OPT_GAMMA_VECTOR_G, table, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(table[7], 255);
    EXPECT_EQ(s_->gamma_table[2][7], 255);
    EXPECT_EQ(info, SANE_INFO_INEXACT);
}

// Front-ends read options between pages; only setting one is refused.
TEST_F(Options, NothingChangesWhileAPageIsHandedOut)
{
    // Setting `scanning` directly stands in for a page being handed out. Setting and automatic
    // setting answer DEVICE_BUSY, while getting still works and the value stays 300.
    s_->scanning = SANE_TRUE;
    SANE_Word dpi = 150;
    EXPECT_EQ(Set(OPT_RESOLUTION, &dpi), SANE_STATUS_DEVICE_BUSY);
    EXPECT_EQ(BackendControlOption(handle_, OPT_RESOLUTION, SANE_ACTION_SET_AUTO, nullptr, nullptr),
              SANE_STATUS_DEVICE_BUSY);
    SANE_Word value = 0;
    EXPECT_EQ(Get(OPT_RESOLUTION, &value), SANE_STATUS_GOOD);
    EXPECT_EQ(value, 300);
    s_->scanning = SANE_FALSE;
    EXPECT_EQ(GetWord(OPT_RESOLUTION), 300);
}

TEST_F(Options, RefusedRequests)
{
    SANE_Word value = 0;
    // SET_AUTO is refused even when no page is out.
    EXPECT_EQ(BackendControlOption(handle_, OPT_RESOLUTION, SANE_ACTION_SET_AUTO, nullptr, nullptr),
              SANE_STATUS_INVAL);
    EXPECT_EQ(Set(OPT_NUM_OPTS, &value), SANE_STATUS_INVAL);      // detect only
    EXPECT_EQ(Set(OPT_GEOMETRY_GROUP, &value), SANE_STATUS_INVAL);
    EXPECT_EQ(Get(OPT_MODE_GROUP, &value), SANE_STATUS_GOOD);      // nothing to copy
    // An index outside the table or a null value buffer is refused.
    EXPECT_EQ(Get(-1, &value), SANE_STATUS_INVAL);
    EXPECT_EQ(Get(NUM_OPTIONS, &value), SANE_STATUS_INVAL);
    EXPECT_EQ(Get(OPT_RESOLUTION, nullptr), SANE_STATUS_INVAL);
    // The address of a local int was never returned by BackendOpen, so the backend refuses it as a
    // handle.
    int stale = 0;
    EXPECT_EQ(BackendControlOption(&stale, OPT_RESOLUTION, SANE_ACTION_GET_VALUE, &value, nullptr),
              SANE_STATUS_INVAL);
}

TEST_F(Options, ListsAreMatchedExactly)
{
    Kwellan_Device *dev = s_->hw;
    // Matching is exact: a string not in the list gives KW_GRAYSCALE for the mode and KW_NORMAL
    // for the source.
    EXPECT_EQ(match_color_mode(dev, "LineArt"), KW_THRESHOLDED);
    EXPECT_EQ(match_color_mode(dev, "Colour"), KW_GRAYSCALE);
    EXPECT_EQ(match_source_mode(dev, "ADF Rear"), KW_ADF_REAR);
    EXPECT_EQ(match_source_mode(dev, "Glass"), KW_NORMAL);
    // The colour list is full after open.
    EXPECT_EQ(add_color_mode(dev, KW_GRAYSCALE, "More"), SANE_STATUS_NO_MEM);
    const SANE_String_Const list[] = {"a", "abcd", "ab", nullptr};
    // The longest entry, "abcd", has 4 characters, plus 1 for the terminator gives 5.
    EXPECT_EQ(max_string_size(list), 5u);
}

}  // namespace

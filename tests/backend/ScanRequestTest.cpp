// The SANE parameters, the scan request and the output kinds of an opened
// device's options.
#include "OpenFixture.h"
#include "ScanRequest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fixture for one opened mock device: Open stores the scanner in s_, and Build and Parameters read
// the two outputs the backend derives from the current options, the driver request and the
// front-end parameters.
class ScanRequest : public OpenTest {
protected:
    // The ability is given to the mock driver before the device is added and listed, so the opened
    // device reports it; an ASSERT here ends only Open, not the calling test.
    void Open(const DEVICEABILITY_VER200 &ability = TypicalAbility())
    {
        mockdrv::SetAbility(ability);
        usb_.Add("001", "005", kVendor, kMockProduct);
        ListDevices();
        s_ = OpenOrFail();
        ASSERT_NE(s_, nullptr);
    }
    // Values are in millimetres, as SANE_FIX words; the top-left corner is set before the
    // bottom-right one, so an area can pass through a state where one corner lies beyond the
    // other.
    void SetArea(double tlx, double tly, double brx, double bry)
    {
        SetWord(OPT_TL_X, SANE_FIX(tlx));
        SetWord(OPT_TL_Y, SANE_FIX(tly));
        SetWord(OPT_BR_X, SANE_FIX(brx));
        SetWord(OPT_BR_Y, SANE_FIX(bry));
    }
    SCANPARAMETER_VER200 Build()
    {
        SCANPARAMETER_VER200 p;
        // Filling with 0xEE makes any byte the builder leaves unwritten differ from Expected's
        // zeros in the byte-for-byte compare.
        std::memset(&p, 0xEE, sizeof p);
        // Starting from IO_ERROR proves the builder itself wrote GOOD on success.
        SANE_Status status = SANE_STATUS_IO_ERROR;
        // The builder returns 1 on success and 0 when it refuses the options.
        EXPECT_EQ(BuildNewScanParameter(s_, &p, s_->c_mode, &status), 1);
        EXPECT_EQ(status, SANE_STATUS_GOOD);
        return p;
    }
    SANE_Parameters Parameters()
    {
        SANE_Parameters p = {};
        // handle_ and s_ are the same opened device, reached through the SANE entry point here.
        EXPECT_EQ(BackendGetParameters(handle_, &p), SANE_STATUS_GOOD);
        return p;
    }

    // Null until Open succeeds.
    Kwellan_Scanner *s_ = nullptr;
};

// The request with every field named; the rest of the 116 bytes zero.
SCANPARAMETER_VER200 Expected()
{
    // Value-initialised, so every reserved byte is zero for the memcmp in ExpectSameRecord.
    SCANPARAMETER_VER200 p = {};
    p.Version = 200;
    p.Size = 116;
    p.BaseRes = 300;
    p.Compression = 0x84;
    p.Highlight = 255;
    p.CtrlMode = 3;  // page mode: a sheet is fed only when its page starts
    p.Threshold = 128;
    return p;
}

// Packed fields are compared by value, never bound by reference.
template <typename T>
long long Value(T field)
{
    // Widening to long long lets fields of any integer width and sign be compared against each
    // other and against plain literals.
    return static_cast<long long>(field);
}

// The named fields are checked first so a failure names the wrong field; the memcmp then catches
// any field not listed.
void ExpectSameRecord(const SCANPARAMETER_VER200 &actual, const SCANPARAMETER_VER200 &expected)
{
    EXPECT_EQ(Value(actual.Left), Value(expected.Left));
    EXPECT_EQ(Value(actual.Top), Value(expected.Top));
    EXPECT_EQ(Value(actual.Width), Value(expected.Width));
    EXPECT_EQ(Value(actual.Length), Value(expected.Length));
    EXPECT_EQ(Value(actual.XRes), Value(expected.XRes));
    EXPECT_EQ(Value(actual.PixelNum), Value(expected.PixelNum));
    EXPECT_EQ(Value(actual.LineNum), Value(expected.LineNum));
    EXPECT_EQ(Value(actual.BytesPerLine), Value(expected.BytesPerLine));
    EXPECT_EQ(Value(actual.ScanMode), Value(expected.ScanMode));
    EXPECT_EQ(Value(actual.ScanMethod), Value(expected.ScanMethod));
    EXPECT_EQ(Value(actual.CtrlMode), Value(expected.CtrlMode));
    EXPECT_EQ(Value(actual.ExtParam0), Value(expected.ExtParam0));
    // And byte for byte, reserved fields included.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0);
}

// Default options give a 300 dpi colour scan of the whole glass, 2550 × 3508 in base units, with
// three bytes per pixel: 3 × 2550 = 7650.
TEST_F(ScanRequest, FlatbedFullArea)
{
    Open();
    SCANPARAMETER_VER200 e = Expected();
    e.XRes = e.YRes = 300;
    e.Width = 2550;
    e.Length = 3508;
    e.PixelNum = 2550;
    e.LineNum = 3508;
    e.BytesPerLine = 3 * 2550;
    e.ScanMode = 0x05000004;
    e.ScanMethod = 0;
    e.BitsPerPixel = 24;
    ExpectSameRecord(Build(), e);

    // The front-end sees the same page as one 8-bit RGB frame.
    SANE_Parameters p = Parameters();
    EXPECT_EQ(p.format, SANE_FRAME_RGB);
    EXPECT_EQ(p.depth, 8);
    EXPECT_EQ(p.pixels_per_line, 2550);
    EXPECT_EQ(p.bytes_per_line, 7650);
    EXPECT_EQ(p.lines, 3508);
    EXPECT_TRUE(p.last_frame);
}

// 100 mm at 200 dpi gives 787 pixels, which is 787 × 300 ÷ 200 = 1180 (rounded down) in base
// units; since the area starts at the left edge, it is centred on the 2550 feeder width: (2550 −
// 1180) ÷ 2 = 685.
TEST_F(ScanRequest, FeederAreaAtTheLeftEdgeIsCentred)
{
    Open();
    SetString(OPT_SOURCE, "ADF Front");
    SetString(OPT_MODE, "Gray");
    SetWord(OPT_RESOLUTION, 200);
    SetArea(0, 10, 100, 150);
    SCANPARAMETER_VER200 e = Expected();
    e.XRes = e.YRes = 200;
    e.PixelNum = 787;        // 200 × 100 ÷ 25.4
    e.Width = 787 * 300 / 200;
    e.Left = (2550 - 1180) / 2;
    e.Top = 118;             // 10 × 300 ÷ 25.4
    // Top and bottom are each converted before subtracting, so the line count is 1103, and the
    // length in base units is 1103 × 300 ÷ 200 = 1654.
    e.LineNum = 1181 - 78;   // 200 × 150 ÷ 25.4 − 200 × 10 ÷ 25.4
    e.Length = 1103 * 300 / 200;
    e.BytesPerLine = 787;
    e.ScanMode = 0x06000002;
    e.ScanMethod = 1;
    e.BitsPerPixel = 8;
    ExpectSameRecord(Build(), e);

    // The same area on the glass is not centred.
    SetString(OPT_SOURCE, "Flatbed");
    // Only the source changes, and the left edge drops to 0.
    EXPECT_EQ(Value(Build().Left), 0);
}

// 100 dpi is below the ability's minimum of 150, so the request goes out at 150 while the
// front-end is still told about a 100 dpi page.
TEST_F(ScanRequest, BelowTheMinimumResolutionScansAtTheMinimum)
{
    DEVICEABILITY_VER200 a = TypicalAbility();
    a.MinimumRes = 150;
    Open(a);
    SetString(OPT_SOURCE, "ADF Duplex");
    SetString(OPT_MODE, "LineArt");
    SetString(OPT_ULTRASONIC, "Enable");
    SetWord(OPT_PREVIEW, SANE_TRUE);
    SetWord(OPT_RESOLUTION, 100);
    SetArea(20, 0, 120, 100);
    SCANPARAMETER_VER200 e = Expected();
    e.XRes = e.YRes = 150;
    e.Left = 236;            // 20 × 300 ÷ 25.4: not at the edge, not centred
    e.Width = 590 * 300 / 150;
    // Width keeps the unrounded 590 pixels: 590 × 300 ÷ 150 = 1180.
    e.PixelNum = 584;        // 708 − 118 = 590, down to the line-art bound 8
    e.LineNum = 590;
    e.Length = 590 * 300 / 150;
    e.BytesPerLine = 584;    // line-art is scanned as grey
    e.ScanMode = 0x06000002;
    e.ScanMethod = 4;
    e.BitsPerPixel = 8;
    e.ExtParam0 = 0x08;
    ExpectSameRecord(Build(), e);

    // The front-end is told about the page at 100 dpi.
    SANE_Parameters p = Parameters();
    // At 100 dpi the bottom is 100 mm, giving 393 lines, and 392 pixels pack into 392 ÷ 8 = 49
    // bytes at depth 1.
    EXPECT_EQ(p.format, SANE_FRAME_GRAY);
    EXPECT_EQ(p.depth, 1);
    EXPECT_EQ(p.pixels_per_line, 392);  // 472 − 78 = 394, down to 8
    EXPECT_EQ(p.bytes_per_line, 49);
    EXPECT_EQ(p.lines, 393);
}

// 84.76 mm at 300 dpi is 1001 pixels, cut down to the line-art bound of 8: 1000 pixels in 125
// bytes.
TEST_F(ScanRequest, LineArtLinesAreWholeBytes)
{
    DEVICEABILITY_VER200 a = TypicalAbility();
    a.LineartPixelBound = 8;
    Open(a);
    SetString(OPT_MODE, "LineArt");
    SetArea(0, 0, 84.76, 50);  // 1001 pixels at 300 dpi
    SANE_Parameters p = Parameters();
    EXPECT_EQ(p.pixels_per_line, 1000);
    EXPECT_EQ(p.bytes_per_line, 125);

    // A bound that is not a multiple of 8 still reports whole bytes.
    s_->newAbility.LineartPixelBound = 3;
    p = Parameters();
    EXPECT_EQ(p.bytes_per_line, 999 / 8);
    EXPECT_EQ(p.pixels_per_line, 8 * (999 / 8));
}

// A bound of 0 is treated as 1, so the 1001 pixels reach both outputs unrounded.
TEST_F(ScanRequest, PixelBoundOfZeroCountsAsOne)
{
    DEVICEABILITY_VER200 a = TypicalAbility();
    a.GrayPixelBound = 0;
    Open(a);
    SetString(OPT_MODE, "Gray");
    SetArea(0, 0, 84.76, 50);
    EXPECT_EQ(get_pixel_boundary(s_), 1);
    EXPECT_EQ(Parameters().pixels_per_line, 1001);
    EXPECT_EQ(Value(Build().PixelNum), 1001);
}

// Each refused area must return INVAL and leave the stored parameters at zero lines and zero
// bytes; the mode is set before the area in each case.
TEST_F(ScanRequest, EmptyOrInvertedAreaIsRefused)
{
    struct AreaCase {
        const char *mode;
        double tlx, tly, brx, bry;
    };
    // tl and br are set one by one, so any of them can pass the other.
    const AreaCase cases[] = {
        {"Gray", 100, 0, 50, 100},  // inverted width
        {"Gray", 0, 100, 50, 50},   // inverted height
        {"Color", 50, 0, 50, 100},  // no width
        {"Gray", 0, 50, 50, 50},    // no height
        {"LineArt", 0, 0, 0.5, 50}, // under eight pixels: no byte per line
    };
    Open();
    for (const AreaCase &c : cases) {
        // Names the failing case in every message, since all cases run in one test.
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.tlx << "," << c.tly << " " << c.brx << "," << c.bry);
        SetString(OPT_MODE, c.mode);
        SetArea(c.tlx, c.tly, c.brx, c.bry);
        SANE_Parameters p = {};
        EXPECT_EQ(BackendGetParameters(handle_, &p), SANE_STATUS_INVAL);
        EXPECT_EQ(s_->params.lines, 0);
        EXPECT_EQ(s_->params.bytes_per_line, 0);
    }
    // The builder also refuses, with 0 and INVAL, an inverted area, and separately a colour mode
    // past the last valid one even when the area is good.
    SetArea(100, 0, 50, 100);
    SCANPARAMETER_VER200 record;
    SANE_Status status = SANE_STATUS_GOOD;
    EXPECT_EQ(BuildNewScanParameter(s_, &record, s_->c_mode, &status), 0);
    EXPECT_EQ(status, SANE_STATUS_INVAL);
    SetArea(0, 0, 50, 100);
    EXPECT_EQ(BuildNewScanParameter(s_, &record, KW_COLOR_MODE_LAST, &status), 0);
    EXPECT_EQ(status, SANE_STATUS_INVAL);
}

TEST_F(ScanRequest, ParametersOfAPageHandedOutAreThoseOfTheConvertedPage)
{
    Open();
    // While a scan is under way, the parameters come from params_after_ip, the converted page, and
    // not from the options.
    s_->scanning = SANE_TRUE;
    // Fields in SANE_Parameters order: format, last_frame, bytes_per_line, pixels_per_line, lines,
    // depth.
    s_->params_after_ip = {SANE_FRAME_GRAY, SANE_TRUE, 10, 80, 7, 1};  // bytes, pixels, lines, depth
    SANE_Parameters p = Parameters();
    EXPECT_EQ(p.bytes_per_line, 10);
    EXPECT_EQ(p.pixels_per_line, 80);
    EXPECT_EQ(p.lines, 7);
    // Cleared before the test ends so the fixture's teardown finds no scan under way.
    s_->scanning = SANE_FALSE;
}

// One row of the table: the mode and source to set and the Multistream value InitMultiStreamMode
// must produce.
struct KindsCase {
    const char *mode;
    const char *source;
    uint8_t kinds;
};

class OutputKinds : public ScanRequest, public ::testing::WithParamInterface<KindsCase> {};

TEST_P(OutputKinds, FollowModeAndSource)
{
    DEVICEABILITY_VER200 a = TypicalAbility();
    a.DeviceType = 0x80 | 0x04;
    Open(a);
    SetString(OPT_MODE, GetParam().mode);
    SetString(OPT_SOURCE, GetParam().source);
    // Multistream is derived from the mode and source in place when this runs.
    InitMultiStreamMode(s_);
    EXPECT_EQ(s_->adv_setting.Multistream, GetParam().kinds);
}

// Each mode has a pair of bits, line-art 0x01/0x02, grey 0x04/0x08, colour 0x10/0x20; front and
// flatbed take the low bit, rear the high bit, duplex both.
INSTANTIATE_TEST_SUITE_P(Table, OutputKinds,
                         ::testing::Values(KindsCase{"LineArt", "ADF Rear", 0x02}, KindsCase{"LineArt", "ADF Duplex", 0x03},
                                           KindsCase{"LineArt", "Flatbed", 0x01}, KindsCase{"Gray", "ADF Rear", 0x08},
                                           KindsCase{"Gray", "ADF Duplex", 0x0C}, KindsCase{"Gray", "ADF Front", 0x04},
                                           KindsCase{"Color", "ADF Rear", 0x20}, KindsCase{"Color", "ADF Duplex", 0x30},
                                           KindsCase{"Color", "Flatbed", 0x10}));

// The legacy driver interface, with no helpers of the new-interface fixture.
class LegacyScanRequest : public OpenTest {};

TEST_F(LegacyScanRequest, UsesTheRequestedResolutionAndNativeLineArt)
{
    SCANNERABILITYEX ability = {};
    ability.FlatbedMaxWidth = 2550;
    ability.FlatbedMaxLength = 3508;
    ability.ADFMaxWidth = 2400;
    ability.ADFMaxLength = 4200;
    ability.OpticalRes = 600;
    ability.LineartPixelBound = 8;
    ability.ScanMethod = 0x80 | 0x04;
    ability.ScannerCapability2 = (1u << 26) | (1u << 22);
    mocklegacy::SetAbilityEx(ability);
    usb_.Add("001", "005", kVendor, kLegacyProduct);
    ListDevices();
    Kwellan_Scanner *s = OpenOrFail();
    ASSERT_NE(s, nullptr);
    char mode[] = "LineArt";
    char source[] = "ADF Front";
    char ultrasonic[] = "Enable";
    // Options are set through the SANE entry point, which takes a non-const pointer, hence the
    // char arrays and word variables.
    SANE_Word dpi = 100, preview = SANE_TRUE, zero = 0, right = SANE_FIX(100.0), bottom = SANE_FIX(50.0);
    for (auto [option, value] : {std::pair<int, void *>{OPT_MODE, mode}, {OPT_SOURCE, source},
                                 {OPT_ULTRASONIC, ultrasonic}, {OPT_RESOLUTION, &dpi}, {OPT_PREVIEW, &preview},
                                 {OPT_TL_X, &zero}, {OPT_BR_X, &right}, {OPT_BR_Y, &bottom}})
        ASSERT_EQ(BackendControlOption(handle_, option, SANE_ACTION_SET_VALUE, value, nullptr), SANE_STATUS_GOOD);
    // Clears the mock's call log so only the calls made while building the request are compared.
    mocklegacy::Reset();

    SANE_Status status = SANE_STATUS_IO_ERROR;
    // The legacy builder writes its result into s->scanParam.
    ASSERT_EQ(BuildScanParameter(s, &status), 1);
    EXPECT_EQ(status, SANE_STATUS_GOOD);
    const SCANPARAMETER &p = s->scanParam;
    EXPECT_EQ(Value(p.XRes), 100);  // no minimum with this interface
    EXPECT_EQ(Value(p.ScanMode), 0);
    EXPECT_EQ(Value(p.BitsPerPixel), 1);
    EXPECT_EQ(Value(p.ScanMethod), 1);
    EXPECT_EQ(Value(p.ScanSpeed), 4);
    EXPECT_EQ(Value(p.HTPatternNo), 1);
    EXPECT_EQ(Value(p.ExtScanParam), 0x9000 | 0x4000 | 0x0010);
    EXPECT_EQ(Value(p.RExposure), 100);
    EXPECT_EQ(Value(p.EnableBatchScan), 0);  // preview
    EXPECT_EQ(Value(p.PixelNum), 392);      // 100 × 100 ÷ 25.4 = 393, down to 8
    EXPECT_EQ(Value(p.Width), 393 * 300 / 100);  // in 1/300 inch
    // 393 pixels at 100 dpi is 1179 in base units, centred on the 2400 feeder width: 610.
    EXPECT_EQ(Value(p.Left), (2400 - 1179) / 2);  // centred on the feeder
    EXPECT_EQ(Value(p.LineNum), 196);       // 100 × 50 ÷ 25.4
    EXPECT_EQ(Value(p.Length), 196 * 300 / 100);
    // The builder calls TuneScanLength four times, in exactly this order.
    EXPECT_EQ(mocklegacy::Calls(), (std::vector<std::string>{"TuneScanLength(1,0,1)", "TuneScanLength(1,0,0)",
                                                             "TuneScanLength(1,0,2)", "TuneScanLength(1,0,3)"}));
}

}  // namespace

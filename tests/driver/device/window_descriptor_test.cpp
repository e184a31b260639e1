// The SET WINDOW descriptor: golden blocks for the backend's JPEG requests,
// checked field by field, and the flag bytes' rules.
#include "TestLine.h"
#include "device/WindowDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The control id that BuildWindowDescriptor writes at offset 0; CommonFields expects it most
// significant byte first, as 0x56 then 0x78.
constexpr uint16_t kCtrlID = 0x5678;

// A request as the backend builds it for a JPEG page (grey or colour).
SCANPARAMETER_VER200 BackendRequest(bool colour, uint16_t scanMethod)
{
    // Value-initialised, so every field not set below is zero; for example Contrast 0 and
    // Brightness 0 become 0x80 at offsets 50 and 51, and ExtParam0 0 leaves flags A at offset 62
    // clear.
    SCANPARAMETER_VER200 p{};
    p.Version = 200;
    p.Size = 116;
    p.BaseRes = 300;
    p.Left = 50;
    p.Top = 30;
    p.Width = 2480;
    p.Length = 3508;
    p.XRes = 300;
    p.YRes = 300;
    p.PixelNum = 2480;
    p.LineNum = 3508;
    // Colour gives 3 * 2480 = 7440 = 0x1D10 and grey gives 2480 = 0x09B0; the cases expect these
    // four bytes at offset 35.
    p.BytesPerLine = colour ? 3 * 2480 : 2480;
    // The cases expect these two ScanMode values to produce variant byte 3 (colour) and variant
    // byte 4 (grey) at offset 46.
    p.ScanMode = colour ? 0x05000004 : 0x06000002;
    p.ScanMethod = scanMethod;
    p.Compression = 0x84;
    p.BitsPerPixel = colour ? 24 : 8;
    p.Highlight = 255;
    // CtrlMode 2 has only bit 1 set, which the common fields expect as format byte 4 at offset 45
    // and as bit 0 set in flags B (0x05) at offset 63.
    p.CtrlMode = 2;
    p.Threshold = 128;
    return p;
}

// The bytes expected at one offset of the descriptor, with a name that labels a mismatch.
struct Field {
    size_t offset;
    std::vector<uint8_t> bytes;
    const char* name;
};

// The fields every backend JPEG request shares, most significant byte first.
std::vector<Field> CommonFields()
{
    // Each multi-byte value is big-endian at its offset: Width 2480 = 0x09B0 fills offsets 15 to
    // 18 as 0, 0, 0x09, 0xB0, and Length 3508 = 0x0DB4 fills offsets 19 to 22.
    return {
        {0, {0x56, 0x78}, "control id"},
        {2, {2}, "version"},
        {3, {0x00, 0x60}, "length 96"},
        {5, {0x01, 0x2C}, "unit 300"},
        {7, {0, 0, 0, 50}, "Left"},
        {11, {0, 0, 0, 30}, "Top"},
        {15, {0, 0, 0x09, 0xB0}, "Width 2480"},
        {19, {0, 0, 0x0D, 0xB4}, "Length 3508"},
        {23, {0x01, 0x2C}, "XRes"},
        {25, {0x01, 0x2C}, "YRes"},
        {27, {0, 0, 0x09, 0xB0}, "PixelNum"},
        {31, {0, 0, 0x0D, 0xB4}, "LineNum"},
        {45, {4}, "JPEG format, CtrlMode bit 1"},
        {47, {0x84}, "Compression"},
        {50, {0x80}, "Contrast 0 - 128"},
        {51, {0x80}, "Brightness 0 - 128"},
        {53, {0xFF}, "Highlight"},
        {56, {0x80}, "Threshold"},
        {63, {0x05}, "flags B: always bit 2, bit 0 for CtrlMode bits 0 and 2 clear"},
    };
}

// Checks the window twice: once per named field, then as a whole against a 96-byte image that is
// zero everywhere except the listed fields.
void ExpectWindow(const KW_WindowDataSet_VER2& w, const std::vector<Field>& fields)
{
    // Any offset that no field names must read as zero; where two fields overlap, the one later in
    // the list wins because its memcpy runs last.
    uint8_t expected[96] = {};
    for (const Field& f : fields)
        std::memcpy(expected + f.offset, f.bytes.data(), f.bytes.size());
    const uint8_t* actual = reinterpret_cast<const uint8_t*>(&w);
    // The per-field pass reports a mismatch under the field's name, which the plain byte index of
    // the second pass does not give.
    for (const Field& f : fields)
        EXPECT_EQ(std::vector<uint8_t>(actual + f.offset, actual + f.offset + f.bytes.size()), f.bytes) << f.name;
    // The full pass catches stray bytes outside every field, including 0xCC filler that the
    // builder left unwritten.
    for (size_t i = 0; i < sizeof w; ++i)
        EXPECT_EQ(actual[i], expected[i]) << "byte " << i;
}

TEST(WindowDescriptor, BackendJpegRequests)
{
    struct Case {
        const char* name;
        SCANPARAMETER_VER200 request;
        std::vector<Field> fields;
    };
    // ExtParam0 0x08 is expected to set only 0x10 in flags A at offset 62.
    SCANPARAMETER_VER200 ultrasonic = BackendRequest(false, 1);
    ultrasonic.ExtParam0 = 0x08;
    const std::vector<Case> cases = {
        {"grey from the feeder", BackendRequest(false, 1),
         {{35, {0, 0, 0x09, 0xB0}, "bytes per line 2480"},
          {39, {0, 0, 0, 0x10}, "image kind: grey 8 bits"},
          {43, {0, 1}, "ScanMethod feeder"},
          {46, {4}, "variant of 0x06000002"}}},
        {"colour on the flatbed", BackendRequest(true, 0),
         {{35, {0, 0, 0x1D, 0x10}, "bytes per line 7440"},
          {39, {0, 0, 0, 0x80}, "image kind: colour 24 bits"},
          {43, {0, 0}, "ScanMethod flatbed"},
          {46, {3}, "variant of 0x05000004"}}},
        {"colour from the feeder", BackendRequest(true, 1),
         {{35, {0, 0, 0x1D, 0x10}, "bytes per line 7440"},
          {39, {0, 0, 0, 0x80}, "image kind: colour 24 bits"},
          {43, {0, 1}, "ScanMethod feeder"},
          {46, {3}, "variant of 0x05000004"}}},
        {"grey from the feeder with ultrasonic detection", ultrasonic,
         {{35, {0, 0, 0x09, 0xB0}, "bytes per line 2480"},
          {39, {0, 0, 0, 0x10}, "image kind: grey 8 bits"},
          {43, {0, 1}, "ScanMethod feeder"},
          {46, {4}, "variant of 0x06000002"},
          {62, {0x10}, "flags A: ultrasonic only"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KW_WindowDataSet_VER2 w;
        // The 0xCC filler means a byte the builder never writes cannot pass as zero in
        // ExpectWindow's full comparison.
        std::memset(&w, 0xCC, sizeof w);
        BuildWindowDescriptor(kCtrlID, c.request, &w);
        std::vector<Field> fields = CommonFields();
        // Case fields are appended after the shared ones, so they add offsets such as 35, 39, 43
        // and 46, or override a shared offset if they name the same one.
        fields.insert(fields.end(), c.fields.begin(), c.fields.end());
        ExpectWindow(w, fields);
    }
}

// One byte (or word) of the window for a request changed from the grey
// feeder request.
TEST(WindowDescriptor, FieldRules)
{
    // Each case applies a change to the grey feeder request and checks only the bytes at its
    // offset.
    struct Case {
        const char* name;
        void (*change)(SCANPARAMETER_VER200&);
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Worked example for the tone bytes: they read as 128 plus the value, so Contrast -10 gives
    // 118 = 0x76 and Brightness 20 gives 148 = 0x94. Duplex (ScanMethod 4) with 3 pages expects 2
    // at offset 57, while simplex expects 3.
    const std::vector<Case> cases = {
        {"duplex counts sheets", [](SCANPARAMETER_VER200& p) { p.ScanMethod = 4; p.JobPages = 3; }, 57, {0, 2}},
        {"simplex counts pages", [](SCANPARAMETER_VER200& p) { p.JobPages = 3; }, 57, {0, 3}},
        {"feed-length margin", [](SCANPARAMETER_VER200& p) { p.DetectFeedLength = 3600; }, 60, {0, 92}},
        {"no feed detection, no margin", [](SCANPARAMETER_VER200& p) { p.DetectFeedLength = 0; }, 60, {0, 0}},
        {"skew action 1", [](SCANPARAMETER_VER200& p) { p.ExtParam0 = 1 << 6; }, 62, {0xA0}},
        {"skew action 2", [](SCANPARAMETER_VER200& p) { p.ExtParam0 = 2 << 6; }, 62, {0xE0}},
        {"skew action 3", [](SCANPARAMETER_VER200& p) { p.ExtParam0 = 3 << 6; }, 62, {0xC0}},
        {"skew action 6", [](SCANPARAMETER_VER200& p) { p.ExtParam0 = 6 << 6; }, 62, {0x80}},
        {"multifeed action 1", [](SCANPARAMETER_VER200& p) { p.ExtParam0 = 1 << 4; }, 62, {0x0C}},
        {"multifeed action 2", [](SCANPARAMETER_VER200& p) { p.ExtParam0 = 2 << 4; }, 62, {0x08}},
        {"multifeed action 3", [](SCANPARAMETER_VER200& p) { p.ExtParam0 = 3 << 4; }, 62, {0x00}},
        {"page mode with bit 3", [](SCANPARAMETER_VER200& p) { p.CtrlMode = 0x9; }, 62, {0x02}},
        {"bit 4 without page mode", [](SCANPARAMETER_VER200& p) { p.CtrlMode = 0x10; }, 62, {0x02}},
        {"continuous scan", [](SCANPARAMETER_VER200& p) { p.CtrlMode = 0x4; }, 62, {0x01}},
        {"CtrlMode 0", [](SCANPARAMETER_VER200& p) { p.CtrlMode = 0; }, 63, {0x05}},
        {"page mode clears B bit 0", [](SCANPARAMETER_VER200& p) { p.CtrlMode = 1; }, 63, {0x04}},
        {"ExtParam0 bits 0-2, 9, 10", [](SCANPARAMETER_VER200& p) { p.ExtParam0 = 0x605; }, 63, {0xBD}},
        {"ExtParam0 bits 11, 12", [](SCANPARAMETER_VER200& p) { p.ExtParam0 = 0x1800; }, 64, {0xC0}},
        {"speed, filter and invert", [](SCANPARAMETER_VER200& p) { p.SpeedMode = 5; p.ColorFilter = 0x13; p.Invert = 2; },
         55, {0xA7}},
        {"tone bytes", [](SCANPARAMETER_VER200& p) { p.Contrast = -10; p.Brightness = 20; }, 50, {0x76, 0x94}},
        {"mode 3", [](SCANPARAMETER_VER200& p) { p.ScanMode = 3; p.BitsPerPixel = 1; }, 70, {1}},
        {"mode 3 kind", [](SCANPARAMETER_VER200& p) { p.ScanMode = 3; p.BitsPerPixel = 1; }, 39, {0, 0, 0, 1}},
        {"half-tone kind", [](SCANPARAMETER_VER200& p) { p.ScanMode = 1; p.BitsPerPixel = 1; }, 39, {0, 0, 0, 2}},
        {"grey 4 bits kind", [](SCANPARAMETER_VER200& p) { p.ScanMode = 2; p.BitsPerPixel = 4; }, 39, {0, 0, 0, 8}},
        {"grey 12 bits kind", [](SCANPARAMETER_VER200& p) { p.ScanMode = 2; p.BitsPerPixel = 12; }, 39, {0, 0, 0, 0}},
        {"colour 48 bits kind", [](SCANPARAMETER_VER200& p) { p.ScanMode = 4; p.BitsPerPixel = 48; }, 39,
         {0, 0, 0x02, 0}},
        // The second line's window names no kind for modes 6 and 7.
        {"mode 7 kind", [](SCANPARAMETER_VER200& p) { p.ScanMode = 0x07000007; }, 39,
         ByLine<std::vector<uint8_t>>({0, 0, 0x08, 0}, {0, 0, 0, 0})},
        {"mode 6 kind", [](SCANPARAMETER_VER200& p) { p.ScanMode = 6; p.BitsPerPixel = 8; }, 39,
         ByLine<std::vector<uint8_t>>({0, 0, 0x04, 0}, {0, 0, 0, 0})},
        {"JPEG grey kind", [](SCANPARAMETER_VER200& p) { p.ScanMode = 0x06000002; p.BitsPerPixel = 8; },
         39, {0, 0, 0, 0x10}},
        {"plain mode: no format", [](SCANPARAMETER_VER200& p) { p.ScanMode = 2; }, 45, {0, 0, 0}},
        {"YCC 4:2:2", [](SCANPARAMETER_VER200& p) { p.ScanMode = 0x01000004; p.CtrlMode = 0; }, 45, {1, 1, 0}},
        {"YCC 4:2:0", [](SCANPARAMETER_VER200& p) { p.ScanMode = 0x02000004; }, 45, {2, 2, 0}},
        {"JPEG colour 3", [](SCANPARAMETER_VER200& p) { p.ScanMode = 0x03000004; p.Compression = 0x1234; }, 45,
         {4, 1, 0x34}},
        {"JBIG", [](SCANPARAMETER_VER200& p) { p.ScanMode = 0x07000000; p.CtrlMode = 0; }, 45, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh grey feeder request, so one case's change never carries
        // into the next.
        SCANPARAMETER_VER200 p = BackendRequest(false, 1);
        c.change(p);
        KW_WindowDataSet_VER2 w;
        // Unlike the golden test, the window is not pre-filled, since only the bytes at the case's
        // offset are compared.
        BuildWindowDescriptor(kCtrlID, p, &w);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&w);
        // Compares as many bytes as the case lists; for the ByLine cases, that is the vector
        // chosen for the line being tested.
        EXPECT_EQ(std::vector<uint8_t>(raw + c.offset, raw + c.offset + c.bytes.size()), c.bytes);
    }
}

}  // namespace

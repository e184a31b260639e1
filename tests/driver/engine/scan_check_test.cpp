// CheckScanParameter: every rule's accepting and refusing side, on a
// model whose INQUIRY data and features each case sets.
#include "TestLine.h"
#include "device/ScannerModels.h"
#include "engine/ScanChecks.h"
#include "engine/ScannerItem.h"
#include "support/ByteOrder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A device that takes flatbed, feeder and duplex scans up to 600 dpi from
// 100 dpi, JPEG in both colours, boundaries of 8, eject direction 3.
std::vector<uint8_t> BaseInquiry()
{
    // The buffer is zero-filled to inquiry::kKeptSize, so every capability not set below reads as
    // absent. The cases then patch single bytes by raw offset (i[51], i[52], i[55], i[60], i[62],
    // i[72], i[75], i[88], i[92], i[93]) before the model reads it.
    std::vector<uint8_t> d(inquiry::kKeptSize, 0);
    d[inquiry::kVersion] = 2;
    PutDeviceWORD(&d[inquiry::kLength], inquiry::kKeptSize);
    // Bits 12 and 16 are set here. The JPEG cases named "without V bit 16" and "without V bit 12"
    // clear whole bytes 51 and 52 to take those bits away.
    PutDevice24(&d[inquiry::kImageTypes], (1u << 12) | (1u << 16));
    // The base accepts "flatbed through bit 0x80", the default front feeder method and "rear with
    // 0x04" unchanged. The method cases overwrite byte 55 with other masks to reach the refusals.
    d[inquiry::kScanMethodBits] = 0x80 | 0x40 | 0x04;
    // Maximum and minimum resolutions bound the request. 600 dpi is accepted, 1200 is refused as
    // above the maximum and 75 as below the minimum. Feeder YRes is held against byte 60 and
    // flatbed YRes against byte 62.
    PutDeviceWORD(&d[inquiry::kOpticalRes], 600);
    PutDeviceWORD(&d[inquiry::kFeederMotorRes], 600);
    PutDeviceWORD(&d[inquiry::kFlatbedMotorRes], 600);
    PutDeviceWORD(&d[inquiry::kMinimumRes], 100);
    // All six boundary bytes are 8, so the base PixelNum of 2400 passes and 2401 fails in colour.
    // A boundary byte of 0 is taken as 1, which accepts 2401.
    for (uint32_t i = 0; i < 6; ++i)
        d[inquiry::kPixelBoundaryLineart + i] = 8;
    d[inquiry::kYccCapability] = 0x08; // JPEG
    // With this value ExtParam0 3 is accepted and ExtParam0 2 is refused. ExtParam0 8 passes even
    // with byte 92 cleared.
    d[inquiry::kEjectDirections] = 0x08;
    return d;
}

// This is an 8-bit grey front feeder scan at 300 by 300 dpi, 2400 pixels by 3000 lines. Every
// checked value lies inside BaseInquiry's limits, so the first case, which changes nothing, is
// accepted.
SCANPARAMETER_UNION BaseRequest()
{
    // Zeroing the union leaves Compression, ExtParam0 and the other unset fields at 0. The cases
    // that change them start from that.
    SCANPARAMETER_UNION u = {};
    SCANPARAMETER_VER200 &p = u.Ver200;
    p.Version = 200;
    p.Size = 116;
    p.XRes = 300;
    p.YRes = 300;
    p.PixelNum = 2400;
    p.LineNum = 3000;
    p.ScanMode = 2;
    p.BitsPerPixel = 8;
    p.ScanMethod = kScanMethodFeederFront;
    return u;
}

// Each case owns only its edits. `change` receives fresh copies of the inquiry data and the
// request, so no case sees another's changes.
struct Case {
    const char *name;
    const char *reason; // none: accepted
    std::function<void(std::vector<uint8_t> &, SCANPARAMETER_VER200 &)> change;
    const uint32_t *features = nullptr; // none: CFalk's list
};

// The reason of the refusal, "" when CheckScanParameter accepts.
std::string Check(const Case &c)
{
    std::vector<uint8_t> inq = BaseInquiry();
    SCANPARAMETER_UNION request = BaseRequest();
    // The edits run before the model is built, so SetInquiryData and SetAPScanParameter see the
    // patched values.
    c.change(inq, request.Ver200);
    // A case's own feature list replaces FalkFeatures entirely rather than adding to it.
    // kYccFeature cases therefore lack every Falk feature.
    CVelmor model(c.features ? c.features : FalkFeatures);
    // This is an EXPECT rather than an ASSERT, so a refused inquiry still lets the case run and
    // report its mismatch under its name.
    EXPECT_TRUE(model.SetInquiryData(inq.data(), static_cast<uint32_t>(inq.size())));
    model.SetAPScanParameter(request);
    CScannerManagerScannerItem item;
    item.pScanner = &model;
    const bool accepted = CheckScanParameter(&item);
    EXPECT_EQ(item.lStatus.load(), 0) << c.name; // the check changes nothing in the item
    // The reason is read back from the model after the check. Both the boolean result and the text
    // are compared, so they cannot disagree silently.
    const char *reason = ScanParameterFault(model);
    EXPECT_EQ(accepted, reason == nullptr) << c.name;
    return reason ? reason : "";
}

using Inq = std::vector<uint8_t>;
using Req = SCANPARAMETER_VER200;

// This feature list holds only 7; it is used by the cases whose names say "with feature 7".
const uint32_t kYccFeature[] = {7, 0};
// Accepted by the first line, unknown to the second.
const char *const kPlainOnly = ByLine<const char *>(nullptr, "Unknown scan mode");
// This feature list holds only 28. With it, 4-bit grey needs an even pixel count (101 is refused,
// 102 accepted), 8-bit grey is not checked and line art is checked by 8.
const uint32_t kAppBounds[] = {28, 0};

// Each entry is a name, the expected reason (nullptr for accepted), the edit and an optional
// feature list. Cases come in pairs across a rule's edge. Duplex LineNum 0xFFFFFFFF is accepted
// but 0xFFFFFFFE is refused, while a front scan accepts 0xFFFFFFFE. JPEG compression 0x81 and 4
// pass, while 0x80, 5 and 0x85 fail. Unequal X and Y resolutions pass only once byte 88 has 0x04.
const Case kCases[] = {
    {"grey feeder scan", nullptr, [](Inq &, Req &) {}},
    // Scan modes.
    // The second line takes the plain modes 0 to 5 only: 6, 7 and every
    // IR/UV mode are unknown there.
    {"mode 5", nullptr, [](Inq &, Req &r) { r.ScanMode = 5; r.BitsPerPixel = 1; }},
    {"mode 6", kPlainOnly, [](Inq &, Req &r) { r.ScanMode = 6; }},
    {"mode 7", kPlainOnly, [](Inq &, Req &r) { r.ScanMode = 7; }},
    {"IR grey", kPlainOnly, [](Inq &, Req &r) { r.ScanMode = 0x08000002; }},
    {"IR+UV", kPlainOnly, [](Inq &, Req &r) { r.ScanMode = 0x09000006; }},
    {"IR and UV colour", kPlainOnly, [](Inq &, Req &r) { r.ScanMode = 0x0A000004; r.BitsPerPixel = 24; }},
    {"0x7000002 is unknown", "Unknown scan mode", [](Inq &, Req &r) { r.ScanMode = 0x07000002; }},
    {"0x7000004 is unknown", "Unknown scan mode", [](Inq &, Req &r) { r.ScanMode = 0x07000004; }},
    {"0x0B000004 is unknown", "Unknown scan mode", [](Inq &, Req &r) { r.ScanMode = 0x0B000004; }},
    {"IR colour", kPlainOnly, [](Inq &, Req &r) { r.ScanMode = 0x08000004; r.BitsPerPixel = 24; }},
    {"UV and IR", kPlainOnly, [](Inq &, Req &r) { r.ScanMode = 0x08000007; }},
    {"JBIG 0 with V bit 13", nullptr, [](Inq &i, Req &r) { r.ScanMode = 0x07000000; i[52] |= 0x20; }},
    {"JBIG 3 without V bit 13", "Not supported JBIG", [](Inq &, Req &r) { r.ScanMode = 0x07000003; }},
    {"JBIG 1 with V bit 14", nullptr, [](Inq &i, Req &r) { r.ScanMode = 0x07000001; i[52] |= 0x40; }},
    {"JBIG 1 with only bit 13", "Not supported JBIG", [](Inq &i, Req &r) { r.ScanMode = 0x07000001; i[52] |= 0x20; }},
    {"JBIG 5 with V bit 15", nullptr, [](Inq &i, Req &r) { r.ScanMode = 0x07000005; i[52] |= 0x80; }},
    {"JBIG 5 without", "Not supported JBIG", [](Inq &, Req &r) { r.ScanMode = 0x07000005; }},
    {"YCC without any support", "Not support YCC", [](Inq &, Req &r) { r.ScanMode = 0x01000004; }},
    {"YCC 4:2:2 with feature 7 and byte 93 bit 6", nullptr,
     [](Inq &i, Req &r) { r.ScanMode = 0x01000004; i[93] |= 0x40; }, kYccFeature},
    {"YCC 4:2:2 with feature 7, no bit 6", "Not support YCC422", [](Inq &, Req &r) { r.ScanMode = 0x01000004; },
     kYccFeature},
    {"YCC 4:2:2 supported through V bit 10", nullptr,
     [](Inq &i, Req &r) { r.ScanMode = 0x01000004; i[52] |= 0x04; i[93] |= 0x40; }},
    {"YCC 4:2:0 with byte 93 bit 7", nullptr, [](Inq &i, Req &r) { r.ScanMode = 0x02000004; i[93] |= 0x80; }},
    {"YCC 4:2:0 with feature 7, no bit 7", "Not support YCC420",
     [](Inq &, Req &r) { r.ScanMode = 0x02000004; }, kYccFeature},
    {"YCC 4:2:0 with a compression", "Not support YCC compression argument",
     [](Inq &i, Req &r) { r.ScanMode = 0x02000004; i[93] |= 0x80; r.Compression = 0x84; }},
    {"JPEG without byte 93 bit 3", "Not support set 0 JPEG",
     [](Inq &i, Req &r) { r.ScanMode = 0x05000004; r.BitsPerPixel = 24; i[93] = 0; }},
    {"JPEG colour at 24 bits without V bit 16", nullptr,
     [](Inq &i, Req &r) { r.ScanMode = 0x05000004; r.BitsPerPixel = 24; i[51] = 0; }},
    {"JPEG colour at 8 bits without V bit 16", "Not supported JPEG(Color mode)",
     [](Inq &i, Req &r) { r.ScanMode = 0x03000004; i[51] = 0; }},
    {"JPEG colour at 8 bits with V bit 16", nullptr, [](Inq &, Req &r) { r.ScanMode = 0x04000004; }},
    {"JPEG grey at 16 bits without V bit 12", "Not supported JPEG(Gray mode)",
     [](Inq &i, Req &r) { r.ScanMode = 0x06000002; r.BitsPerPixel = 16; i[52] = 0; }},
    {"JPEG grey at 8 bits without V bit 12", nullptr,
     [](Inq &i, Req &r) { r.ScanMode = 0x06000002; i[52] = 0; }},
    {"JPEG compression 0x80", "Not support Jpeg compression argument", [](Inq &, Req &r) { r.ScanMode = 0x06000002; r.Compression = 0x80; }},
    {"JPEG compression 0x81", nullptr, [](Inq &, Req &r) { r.ScanMode = 0x06000002; r.Compression = 0x81; }},
    {"JPEG compression 4", nullptr, [](Inq &, Req &r) { r.ScanMode = 0x06000002; r.Compression = 4; }},
    {"JPEG compression 5", "Not support Jpeg compression argument", [](Inq &, Req &r) { r.ScanMode = 0x06000002; r.Compression = 5; }},
    {"JPEG compression 0x85", "Not support Jpeg compression argument", [](Inq &, Req &r) { r.ScanMode = 0x06000002; r.Compression = 0x85; }},
    // Scan methods.
    {"flatbed through bit 0x80", nullptr, [](Inq &, Req &r) { r.ScanMethod = 0; }},
    {"flatbed through bit 0x20", nullptr, [](Inq &i, Req &r) { r.ScanMethod = 0; i[55] = 0x20; }},
    {"flatbed on a feeder-only device", "Device does not support this scan method", [](Inq &i, Req &r) { r.ScanMethod = 0; i[55] = 0x54; }},
    {"front through bit 0x10", nullptr, [](Inq &i, Req &) { i[55] = 0x10; }},
    {"front without 0x40, 0x20, 0x10", "Device does not support this scan method", [](Inq &i, Req &) { i[55] = 0x8C; }},
    {"method 2 needs 0x08", "Device does not support this scan method", [](Inq &, Req &r) { r.ScanMethod = 2; }},
    {"method 3 with 0x08", nullptr, [](Inq &i, Req &r) { r.ScanMethod = 3; i[55] = 0x08; }},
    {"rear with 0x04", nullptr, [](Inq &, Req &r) { r.ScanMethod = 5; }},
    {"method 6", "Device does not support this scan method", [](Inq &i, Req &r) { r.ScanMethod = 6; i[55] = 0xFF; }},
    // Resolutions.
    {"XRes 600", nullptr, [](Inq &, Req &r) { r.XRes = r.YRes = 600; r.PixelNum = 4800; }},
    {"XRes above the optical resolution", "Resolution exceed device's Maxmum resolution",
     [](Inq &, Req &r) { r.XRes = r.YRes = 1200; r.PixelNum = 9600; }},
    {"flatbed YRes above byte 62", "Resolution exceed device's Maxmum resolution",
     [](Inq &i, Req &r) { r.ScanMethod = 0; PutDeviceWORD(&i[62], 200); }},
    {"feeder YRes only against byte 60", nullptr, [](Inq &i, Req &) { PutDeviceWORD(&i[62], 200); }},
    {"feeder YRes above byte 60", "Resolution exceed device's Maxmum resolution", [](Inq &i, Req &) { PutDeviceWORD(&i[60], 200); }},
    {"below the minimum", "Resolution exceed device's Minimum resolution", [](Inq &, Req &r) { r.XRes = r.YRes = 75; r.PixelNum = 600; }},
    {"X and Y differ without byte 88 bit 2", "Device does not support X/Y resolution different", [](Inq &, Req &r) { r.YRes = 600; }},
    {"X and Y differ with byte 88 bit 2", nullptr, [](Inq &i, Req &r) { r.YRes = 600; i[88] = 0x04; }},
    // Pixel boundary.
    {"colour boundary of byte 72", "Pixel boundary is error", [](Inq &, Req &r) { r.ScanMode = 4; r.PixelNum = 2401; }},
    {"a boundary byte of 0 counts as 1", nullptr,
     [](Inq &i, Req &r) { r.ScanMode = 4; r.PixelNum = 2401; i[72] = 0; }},
    {"4-bit grey of byte 75", "Pixel boundary is error",
     [](Inq &i, Req &r) { r.BitsPerPixel = 4; r.PixelNum = 2404; i[75] = 16; }},
    {"JPEG colour boundary of byte 72", "Pixel boundary is error",
     [](Inq &, Req &r) { r.ScanMode = 0x05000004; r.BitsPerPixel = 24; r.PixelNum = 2404; }},
    {"IR: no boundary", kPlainOnly, [](Inq &, Req &r) { r.ScanMode = 0x08000004; r.PixelNum = 2401; }},
    {"feature 28: 4-bit grey of 101 pixels", "Pixel boundary is error",
     [](Inq &, Req &r) { r.BitsPerPixel = 4; r.PixelNum = 101; }, kAppBounds},
    {"feature 28: 4-bit grey of 102 pixels", nullptr,
     [](Inq &, Req &r) { r.BitsPerPixel = 4; r.PixelNum = 102; }, kAppBounds},
    {"feature 28: 8-bit grey unchecked", nullptr, [](Inq &, Req &r) { r.PixelNum = 2401; }, kAppBounds},
    {"feature 28: line art by 8", "Pixel boundary is error",
     [](Inq &, Req &r) { r.ScanMode = 0; r.BitsPerPixel = 1; r.PixelNum = 2404; }, kAppBounds},
    // Line count of a duplex scan.
    {"duplex LineNum -1", nullptr, [](Inq &, Req &r) { r.ScanMethod = 4; r.LineNum = 0xFFFFFFFF; }},
    {"duplex LineNum -2", "Line count is too large", [](Inq &, Req &r) { r.ScanMethod = 4; r.LineNum = 0xFFFFFFFE; }},
    {"front LineNum -2", nullptr, [](Inq &, Req &r) { r.LineNum = 0xFFFFFFFE; }},
    // Eject direction.
    {"eject 3 with byte 92 bit 3", nullptr, [](Inq &, Req &r) { r.ExtParam0 = 3; }},
    {"eject 2 without byte 92 bit 2", "FW not support this direction of paper eject", [](Inq &, Req &r) { r.ExtParam0 = 2; }},
    {"ExtParam0 8: no direction", nullptr, [](Inq &i, Req &r) { r.ExtParam0 = 8; i[92] = 0; }},
};

// One loop drives the whole table, so adding a rule means adding its accepting and refusing rows
// to kCases.
TEST(CheckScanParameter, EveryRuleAcceptsAndRefusesWithItsReason)
{
    // Check returns "" for an accepted request, so a nullptr reason is compared as "". The case
    // name tags any failure.
    for (const Case &c : kCases)
        EXPECT_EQ(Check(c), c.reason ? c.reason : "") << c.name;
}

} // namespace

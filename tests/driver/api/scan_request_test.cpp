// KWSetParameter, KWSetGamma and KWSetHWProcess against the virtual
// scanner: the lamp check and its codes, record versions, what is stored,
// and that a running job keeps what it started with.
#include "TestLine.h"
#include "VscanDriver.h"

#include "device/Scanner.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using ScanRequest = VscanDriver;

constexpr uint16_t kLampType = 0xA0;

// The backend's colour JPEG request for a feeder scan at 300 dpi.
SCANPARAMETER_VER200 ColourRequest()
{
    SCANPARAMETER_VER200 p = {};
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.Width = 2400;
    p.Length = 3300;
    p.XRes = 300;
    p.YRes = 300;
    p.PixelNum = 2400;
    p.LineNum = 3300;
    p.BytesPerLine = 7200;
    p.ScanMode = 0x05000004;
    p.ScanMethod = 1;
    p.Compression = 0x84;
    p.BitsPerPixel = 24;
    return p;
}

SCANPARAMETER_VER200 Stored(DWORD handle)
{
    SCANPARAMETER_UNION u;
    pManager->GetTargetScannerItem(handle)->pScanner->GetAPScanParameter(&u);
    return u.Ver200;
}

TEST_F(ScanRequest, LampStates)
{
    const struct {
        const char *profile;
        KWLONG result;
        size_t switchOnSends;
    } cases[] = {
        {"lamp = on\n", 0, 0},
        // The second line reports every lamp that is not on as warming up.
        {"lamp = off\n", ByLine(-2041, -2009), 0},
        {"lamp = off\ninquiry[88] = 0x20\n", ByLine(-2041, -2009), 1}, // switchable: switched on
        {"lamp = not-ready\ninquiry[88] = 0x20\n", -2009, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        DWORD handle = OpenFirst(std::string("[scanner]\nserial = SN0001\n") + c.profile);
        vscan_transcript_clear();
        const SCANPARAMETER_VER200 request = ColourRequest();
        EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), c.result);
        EXPECT_EQ(Transfers(kRead, kLampType).size(), 1u);
        const std::vector<vscan_exchange> sends = Transfers(kSend, kLampType);
        ASSERT_EQ(sends.size(), c.switchOnSends);
        if (!sends.empty()) {
            const std::vector<uint8_t> block = DataOut(LastIndex(kSend, kLampType));
            EXPECT_EQ(block, (std::vector<uint8_t>{0, 0, 1, 5, 1}));
            // The lamp is on now: the caller's retry goes through.
            EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
        }
    }
}

// A switch-on block the scanner refuses: the first line reports the
// refusal, the second the lamp that is not on.
TEST_F(ScanRequest, AFailedLampSwitchOn)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\nlamp = off\ninquiry[88] = 0x20\n"
                             "[fault]\ncommand = SEND\ntype = 0xA0\nsense = invalid-field\n");
    vscan_transcript_clear();
    const SCANPARAMETER_VER200 request = ColourRequest();
    const KWLONG result = KWSetParameter(kAppId, &handle, &request);
    EXPECT_EQ(Transfers(kSend, kLampType).size(), 1u);
    if (QTX_TEST_LINE == 2)
        EXPECT_EQ(result, -2009);
    else
        EXPECT_TRUE(result != 0 && result != -2041 && result != -2009) << result;
}

TEST_F(ScanRequest, VersionsModesAndWhatIsStored)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\n");
    SCANPARAMETER_VER200 request = ColourRequest();
    ASSERT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
    SCANPARAMETER_VER200 stored = Stored(handle);
    EXPECT_EQ(std::memcmp(&stored, &request, sizeof request), 0);

    for (WORD version : {WORD{100}, WORD{201}, WORD{0}}) {
        SCANPARAMETER_VER200 other = ColourRequest();
        other.Version = version;
        other.XRes = 150;
        EXPECT_EQ(KWSetParameter(kAppId, &handle, &other), -2005) << version;
        EXPECT_EQ(uint32_t{Stored(handle).XRes}, 300u) << version; // nothing stored
    }
    EXPECT_EQ(KWSetParameter(kAppId, &handle, nullptr), -2005);

    // The first line stores UV+IR as IR+UV; the second keeps it, and its
    // check knows no IR/UV mode.
    request.ScanMode = 0x08000007;
    ASSERT_EQ(KWSetParameter(kAppId, &handle, &request), ByLine(0, -2005));
    EXPECT_EQ(uint32_t{Stored(handle).ScanMode}, ByLine(0x09000006u, 0x08000007u));

    // A request the check refuses stays stored.
    request = ColourRequest();
    request.XRes = 1200;
    EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), -2005);
    EXPECT_EQ(uint32_t{Stored(handle).XRes}, 1200u);

    // The lamp is checked before the version.
    handle = OpenFirst("[scanner]\nserial = SN0001\nlamp = not-ready\n");
    request.Version = 100;
    EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), -2009);

    DWORD unknown = 4;
    EXPECT_EQ(KWSetParameter(kAppId, &unknown, &request), -2019);
}

TEST_F(ScanRequest, DuringAJobNothingChanges)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\ninquiry[98] = 0x40\n");
    SCANPARAMETER_VER200 request = ColourRequest();
    ASSERT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
    const uint8_t identity[256] = {};
    CScannerManagerScannerItem *item = Item(handle);
    item->blGammaChanged = false;
    HWIMAGEPROCPARAMETER_UNION hw = {};
    hw.Version = 200;
    hw.Size = sizeof hw;
    ASSERT_EQ(KWSetHWProcess(kAppId, &handle, &hw, 0), 0);

    item->blJobActive = true;
    vscan_transcript_clear();
    request.XRes = 200;
    EXPECT_EQ(KWSetParameter(kAppId, &handle, &request), 0);
    EXPECT_EQ(uint32_t{Stored(handle).XRes}, 300u);
    EXPECT_EQ(KWSetGamma(kAppId, &handle, identity, 256, 8, 1, 0), 0);
    EXPECT_FALSE(item->blGammaChanged);
    EXPECT_EQ(item->pGammaStore[256 + 5], 5); // channel 1 of head 1 kept its ramp
    hw.AutoColor = 1;
    EXPECT_EQ(KWSetHWProcess(kAppId, &handle, &hw, 1), 0);
    HWIMAGEPROCPARAMETER_UNION front;
    item->pScanner->GetAPHWImageProcParm(&front, 0);
    EXPECT_EQ(front.AutoColor, 0);
    EXPECT_TRUE(Exchanges().empty()); // no lamp check during a job
    item->blJobActive = false;
}

TEST_F(ScanRequest, GammaTablesOfAnEightBitDevice)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\n");
    CScannerManagerScannerItem *item = Item(handle);
    std::vector<uint8_t> inverse(256);
    for (int i = 0; i < 256; ++i)
        inverse[i] = static_cast<uint8_t>(255 - i);
    const std::vector<uint8_t> ramp(item->pGammaStore, item->pGammaStore + 256);

    // Head 0, filter 0: channels 1 to 3 of both heads; channel 0 stays.
    ASSERT_EQ(KWSetGamma(kAppId, &handle, inverse.data(), 256, 8, 0, 0), 0);
    EXPECT_TRUE(item->blGammaChanged);
    for (int head = 0; head < 2; ++head) {
        const uint8_t *store = item->pGammaStore + head * 1024;
        EXPECT_EQ(std::memcmp(store, ramp.data(), 256), 0) << head;
        for (int channel = 1; channel < 4; ++channel)
            EXPECT_EQ(std::memcmp(store + channel * 256, inverse.data(), 256), 0) << head << channel;
    }
    // The same table again leaves the changed flag alone.
    item->blGammaChanged = false;
    ASSERT_EQ(KWSetGamma(kAppId, &handle, inverse.data(), 256, 8, 2, 1), 0);
    EXPECT_FALSE(item->blGammaChanged);
    // Head 2, filter 0 is channel 0 of head 2.
    ASSERT_EQ(KWSetGamma(kAppId, &handle, inverse.data(), 256, 8, 0, 2), 0);
    EXPECT_EQ(item->pGammaStore[1024], 255);
    EXPECT_EQ(item->pGammaStore[0], 0);

    // Refusals, the store untouched.
    const std::vector<uint8_t> before(item->pGammaStore, item->pGammaStore + 2048);
    const struct {
        const char *name;
        const uint8_t *table;
        DWORD size;
        DWORD filter;
        DWORD head;
    } refused[] = {
        {"short table", inverse.data(), 100, 1, 0},
        {"long table", inverse.data(), 257, 1, 0},
        {"no table", nullptr, 256, 1, 0},
        {"head 0, filter 4", inverse.data(), 256, 4, 0},
        {"head 1, filter 4", inverse.data(), 256, 4, 1},
        {"head 3", inverse.data(), 256, 1, 3},
    };
    for (const auto &r : refused)
        EXPECT_EQ(KWSetGamma(kAppId, &handle, r.table, r.size, 8, r.filter, r.head), -2005) << r.name;
    EXPECT_EQ(std::memcmp(before.data(), item->pGammaStore, before.size()), 0);
}

TEST_F(ScanRequest, GammaTablesOfASixteenBitDevice)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\ninquiry[120] = 0x10\n");
    CScannerManagerScannerItem *item = Item(handle);
    uint8_t identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(KWSetGamma(kAppId, &handle, identity, 256, 8, 3, 1), 0);
    const uint8_t *channel = item->pGammaStore + 3 * 512;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(GetDeviceWORD(channel + 2 * i), i * 256) << i;
    // A full 512-byte table is taken as it is.
    std::vector<uint8_t> full(512, 0x5A);
    ASSERT_EQ(KWSetGamma(kAppId, &handle, full.data(), 512, 16, 1, 2), 0);
    EXPECT_EQ(item->pGammaStore[2048 + 512], 0x5A);
    // Fewer than 256 bytes are refused rather than read past.
    EXPECT_EQ(KWSetGamma(kAppId, &handle, identity, 255, 8, 1, 0), -2005);
}

TEST_F(ScanRequest, HardwareImageProcessRecords)
{
    HWIMAGEPROCPARAMETER_UNION hw = {};
    hw.Version = 200;
    hw.Size = sizeof hw;
    hw.CropDeskew = 1;
    hw.CropDeskewMarginLeft = 0x85; // -5
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\n");
    EXPECT_EQ(KWSetHWProcess(kAppId, &handle, &hw, 0), -2005); // no image processing announced

    handle = OpenFirst("[scanner]\nserial = SN0001\ninquiry[101] = 0x04\n");
    CScanner *model = Item(handle)->pScanner;
    EXPECT_EQ(KWSetHWProcess(kAppId, &handle, &hw, 3), -2005);
    HWIMAGEPROCPARAMETER_UNION old = hw;
    old.Version = 100;
    EXPECT_EQ(KWSetHWProcess(kAppId, &handle, &old, 0), -2005);
    EXPECT_FALSE(model->IsHWImageProcessSet());

    ASSERT_EQ(KWSetHWProcess(kAppId, &handle, &hw, 2), 0);
    EXPECT_TRUE(model->IsHWImageProcessSet());
    HWIMAGEPROCPARAMETER_UNION front, rear;
    model->GetAPHWImageProcParm(&front, 0);
    model->GetAPHWImageProcParm(&rear, 1);
    EXPECT_EQ(front.CropDeskew, 0);
    EXPECT_EQ(rear.CropDeskew, 1);
    EXPECT_EQ(uint32_t{rear.CropDeskewMarginLeft}, 0x85u);
}

} // namespace

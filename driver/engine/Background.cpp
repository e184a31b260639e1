// Background capture (READ 0x9B) through the background stage chains, and
// the padding values derived from it or from the gamma tables.
#include "engine/Background.h"

#include "device/IoObject.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/ScannerItem.h"
#include "pipeline/EngineDumps.h"
#include "pipeline/ImageProcess.h"
#include "pipeline/StageVariableDump.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// The item's gamma store is split into this many equal tables; dividing wGammaHeadSize by it gives
// the entries per table that GammaEntry bounds its index by and that PaddingFromGamma uses to pick
// a level.
constexpr uint32_t kGammaTablesPerHead = 4;
// PaddingFromGamma uses this index when a table holds exactly 256 entries and kBackgroundLevel16
// for any other table size; GammaEntry reads one byte at that index.
constexpr uint32_t kBackgroundLevel8 = 220;  // level index in 256-entry tables
constexpr uint32_t kBackgroundLevel16 = 440; // in 512-byte (16-bit) tables
// In the bi-level modes a gamma level below this gives a padding of 0xFF and any higher level
// gives 0x00, before the kFeatureBackgroundPadding inversion.
constexpr uint8_t kLineArtThreshold = 0x81;

using Bytes = std::vector<uint8_t>;

// How the device hands over the background of a duplex scan.
enum class BackgroundReads { One, Two, Interleaved };

// What GetBackgroundToBuffer works out once and passes to PlanReads and CaptureBackground: the
// application and device parameter sets, the background lines, the device line width, the raw
// bytes of one side and the read plan.
struct Capture {
    SCANPARAMETER_VER200 app;
    SCANPARAMETER_VER200 device;
    uint32_t lines = 0;
    uint32_t deviceWidth = 0;
    // Device bits per pixel times deviceWidth over 8, times lines; for example 24 bits, 2000
    // pixels and 4 lines give 6000 bytes a line and 24000 a side.
    uint64_t rawSide = 0; // R
    // Stays One unless PlanReads finds a duplex device scan.
    BackgroundReads reads = BackgroundReads::One;
    // Bytes per block of one side in the interleaved read; PlanReads never leaves it at 0.
    uint64_t interleaveBlock = 0;
};

// Writes the text "width x lines" to the named debug file; a negative snprintf result writes zero
// bytes.
void WriteSizeText(const char *name, uint32_t width, uint32_t lines)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%d x %d", width, lines);
    ReplaceDebugRawFile(name, text, static_cast<uint32_t>(std::max(n, 0)));
}

// With kFeatureBackgroundStages the width is the device PixelNum; otherwise it is the feeder's
// maximum width scaled from the base resolution to XRes, for example 2550 at base 300 and XRes 600
// gives 5100, and a base of 0 gives 0.
uint32_t DeviceBackgroundWidth(const CScannerManagerScannerItem *pItem, const SCANPARAMETER_VER200 &device)
{
    SCANPARAMETER_UNION deviceUnion;
    deviceUnion.Ver200 = device;
    const uint32_t boundary = CScanner::GetPixelBoundaryFWSide(pItem, deviceUnion);
    uint64_t width = device.PixelNum;
    if (!pItem->pScanner->GetFeature(kFeatureBackgroundStages)) {
        const uint8_t *inquiryData = pItem->pScanner->InquiryData();
        const uint32_t baseRes = GetDeviceWORD(inquiryData + inquiry::kBaseRes);
        const uint32_t feederWidth = GetDevice24(inquiryData + inquiry::kFeederMaxWidth);
        width = baseRes ? uint64_t{feederWidth} * device.XRes / baseRes : 0;
    }
    // Rounds down to the firmware pixel boundary, for example 5100 with a boundary of 8 gives
    // 5096; the result is then clamped to 32 bits.
    width -= width % boundary;
    return static_cast<uint32_t>(std::min<uint64_t>(width, std::numeric_limits<uint32_t>::max()));
}

// Only a duplex device scan changes the plan; every other scan reads one side in one READ.
void PlanReads(CScannerManagerScannerItem *pItem, Capture &c)
{
    if (c.device.ScanMethod != kScanMethodDuplex)
        return;
    switch (pItem->pScanner->GetDuplexMode()) {
    case 1: {
        bool inLines = false;
        uint16_t block = 0;
        pItem->pScanner->GetDeMuxDuplexInformation(&inLines, &block);
        c.interleaveBlock = block;
        // A block given in lines becomes bytes of a device line: for example 2 lines at 24 bits
        // and 5096 pixels give 2 x 15288 = 30576 bytes.
        if (inLines)
            c.interleaveBlock *= uint64_t{c.device.BitsPerPixel} * c.deviceWidth / 8;
        c.reads = BackgroundReads::Interleaved;
        break;
    }
    case 2:
    case 3:
    case 5:
        // The two sides one after the other: blocks of a whole side.
        c.interleaveBlock = c.rawSide;
        c.reads = BackgroundReads::Interleaved;
        break;
    default:
        // 0, 4, 7; also 6 and above, which name no arrangement of their own.
        c.reads = BackgroundReads::Two;
        break;
    }
    // Deinterleave copies at most one block per step, so a block of 0 would never advance; one
    // whole side per block is taken instead.
    if (c.interleaveBlock == 0)
        c.interleaveBlock = c.rawSide;
}

// Returns null with pFailed untouched when the model lists no stages for the kind, so that side is
// taken as it is. Returns null with pFailed set when Initialize fails. It never clears pFailed.
std::unique_ptr<CImageProcess> MakeChain(CScanner &model, uint32_t kind, bool *pFailed)
{
    uint32_t count = 0;
    const CImageProcess_InitializeParameter *list = nullptr;
    model.GetImageProcessVariable(kind, &count, &list);
    if (count == 0)
        return nullptr;
    if (kind == CScanner::kBackgroundListFront)
        DbgPrintf(1, "Background Front Page Image Process Count = %i", count);
    else
        DbgPrintf(1, "Background Rear Page Image Process Count = %i", count);
    DumpImageProcessVariables(1, count, list);
    auto chain = std::make_unique<CImageProcess>();
    if (!chain->Initialize(count, list)) {
        DbgPrintf(1, "Background chain failed: %d", chain->GetLastError());
        *pFailed = true;
        return nullptr;
    }
    return chain;
}

// Splits data interleaved in blocks (front first) into two sides of size
// bytes each; the last block may be shorter.
void Deinterleave(const uint8_t *data, uint64_t size, uint64_t block, Bytes &front, Bytes &rear)
{
    // Both sides are zero-filled first, so a side that the input does not fill ends in zeros.
    front.assign(size, 0);
    rear.assign(size, 0);
    uint64_t frontAt = 0, rearAt = 0, at = 0;
    bool toFront = true;
    // Blocks alternate front, rear; once a side is full its turn copies 0 bytes and only toggles.
    // For size 10 and block 4: front gets 0..3, rear 4..7, front 8..11, rear 12..15, front 16..17,
    // rear 18..19.
    while (at < 2 * size && (frontAt < size || rearAt < size)) {
        uint64_t &pos = toFront ? frontAt : rearAt;
        const uint64_t n = std::min({block, 2 * size - at, size - pos});
        std::memcpy((toFront ? front.data() : rear.data()) + pos, data + at, n);
        pos += n;
        at += n;
        toFront = !toFront;
    }
}

// Runs a side through its chain (or takes it as it is) into the kept
// buffer, never more than the side size of the application format.
bool ConvertSide(CImageProcess *chain, const Bytes &raw, uint8_t *out, uint32_t sideSize)
{
    const uint8_t *data = raw.data();
    uint32_t length = static_cast<uint32_t>(raw.size());
    // Process may hand back its own output buffer and length in data and length; without a chain
    // the raw side is copied as it is.
    if (chain && !chain->Process(raw.data(), length, &data, &length))
        return false;
    // Output longer than the application side is cut; shorter output leaves the rest of the kept
    // buffer as it was, which is zero after a fresh allocation.
    std::memcpy(out, data, std::min<uint32_t>(length, sideSize));
    return true;
}

// The kept buffer is reused only when it exists, the key of the last capture and the pixel count
// match the request, the gamma tables have not changed and the last capture did not fail.
bool KeptBackgroundFits(const CScannerManagerScannerItem *pItem, const SCANPARAMETER_VER200 &app)
{
    return pItem->pFrontBackground && pItem->BackgroundValues[0] == app.XRes &&
           pItem->BackgroundValues[1] == static_cast<int32_t>(app.ScanMode) &&
           pItem->BackgroundValues[2] == app.ScanMethod &&
           pItem->BackgroundValues[3] == app.byBackgroundLines &&
           pItem->dwBackgroundPixels == app.PixelNum && !pItem->blGammaChanged &&
           !pItem->blBackgroundInvalid;
}

void FreeBackgroundBuffer(CScannerManagerScannerItem *pItem)
{
    // The rear side points into the same allocation as the front, so only the front pointer is
    // deleted.
    delete[] pItem->pFrontBackground;
    pItem->pFrontBackground = nullptr;
    pItem->pRearBackground = nullptr;
}

// Reads and converts; false for a failed capture (READ or chain).
bool CaptureBackground(CScannerManagerScannerItem *pItem, const Capture &c)
{
    CScanner &model = *pItem->pScanner;
    IoObject &io = *pItem->pIoObject;
    const bool duplexApp = c.app.ScanMethod == kScanMethodDuplex;

    // The front chain is built first and the rear chain only for a duplex request. Either chain
    // failing ends the capture before any READ.
    bool chainFailed = false;
    std::unique_ptr<CImageProcess> front =
        MakeChain(model, CScanner::kBackgroundListFront, &chainFailed);
    std::unique_ptr<CImageProcess> rear;
    if (duplexApp && !chainFailed)
        rear = MakeChain(model, CScanner::kBackgroundListRear, &chainFailed);
    if (chainFailed)
        return false;

    // bothSides follows the device method and duplexApp the application method; they differ when a
    // duplex device scan serves a rear-only request.
    const bool bothSides = c.device.ScanMethod == kScanMethodDuplex;
    // An interleaved plan gets both sides in one READ; the other plans read one side first.
    const uint64_t firstRead = c.reads == BackgroundReads::Interleaved ? 2 * c.rawSide : c.rawSide;
    // The READ length is 32 bits.
    if (firstRead > std::numeric_limits<uint32_t>::max())
        return false;
    // The buffer holds two sides whenever the device scans duplex, whatever the first read fills.
    Bytes data(bothSides ? 2 * c.rawSide : c.rawSide, 0);
    if (!io.Read(data.data(), static_cast<uint32_t>(firstRead), kDataTypeBackground))
        return false;
    if (gdwDebugLevel > 2) {
        WriteSizeText("ReadBackground.txt", c.deviceWidth, c.lines);
        ReplaceDebugRawFile("ReadBackground_Front.raw", data.data(), static_cast<uint32_t>(firstRead));
    }
    // The Two plan fills the rear half with a second READ.
    if (c.reads == BackgroundReads::Two && bothSides) {
        if (!io.Read(data.data() + c.rawSide, static_cast<uint32_t>(c.rawSide), kDataTypeBackground))
            return false;
        if (gdwDebugLevel > 2)
            ReplaceDebugRawFile("ReadBackground_Rear.raw", data.data() + c.rawSide,
                                static_cast<uint32_t>(c.rawSide));
    }

    Bytes rawFront, rawRear;
    // Only an interleaved duplex read is split in blocks; otherwise the first rawSide bytes are
    // the front and any remainder is the rear.
    if (c.reads == BackgroundReads::Interleaved && bothSides) {
        Deinterleave(data.data(), c.rawSide, c.interleaveBlock, rawFront, rawRear);
        if (gdwDebugLevel > 2) {
            ReplaceDebugRawFile("ReadBackgroundDe_Front.raw", rawFront.data(), static_cast<uint32_t>(c.rawSide));
            ReplaceDebugRawFile("ReadBackgroundDe_Rear.raw", rawRear.data(), static_cast<uint32_t>(c.rawSide));
        }
    } else {
        rawFront.assign(data.begin(), data.begin() + c.rawSide);
        if (bothSides)
            rawRear.assign(data.begin() + c.rawSide, data.end());
    }
    data.clear();

    const uint32_t side = pItem->dwBackgroundSideSize;
    // A rear-only request from a duplex device scan puts the rear data through the front chain
    // into the front buffer; there is no rear buffer then.
    if (bothSides && c.app.ScanMethod == kScanMethodFeederRear)
        return ConvertSide(front.get(), rawRear, pItem->pFrontBackground, side);
    if (!ConvertSide(front.get(), rawFront, pItem->pFrontBackground, side))
        return false;
    // The rear side is converted only for a duplex request that got rear data from the device.
    if (pItem->pRearBackground && !rawRear.empty())
        return ConvertSide(rear.get(), rawRear, pItem->pRearBackground, side);
    return true;
}

// The index counts bytes within one table; an index past the table or a missing store gives 0.
uint8_t GammaEntry(const CScannerManagerScannerItem *pItem, uint32_t table, uint32_t index)
{
    const uint32_t n = pItem->wGammaHeadSize / kGammaTablesPerHead;
    if (!pItem->pGammaStore || index >= n)
        return 0;
    return pItem->pGammaStore[size_t{table} * n + index];
}

bool MeasurePaddingValues(CScannerManagerScannerItem *pItem, const SCANPARAMETER_VER200 &app)
{
    const uint32_t mode = app.ScanMode;
    // Bi-level, compressed or missing background makes the caller fall back to the gamma tables.
    if (IsBiLevelKind(mode) || app.Compression != 0 || !pItem->pFrontBackground)
        return false;
    // Grey and the YCC family measure one plane and the other modes three, laid one after the
    // other in the first background line.
    const uint32_t channels = (mode == kKindGray || IsYccFamily(ScanModeFamily(mode))) ? 1 : 3;
    const uint32_t sides = app.ScanMethod == kScanMethodDuplex ? 2 : 1;
    const uint32_t pixels = pItem->dwBackgroundPixels;
    // The first line's planes must lie in the kept side.
    if (pixels / 2 == 0 || uint64_t{channels} * pixels > pItem->dwBackgroundSideSize)
        return false;
    // A duplex request without a rear buffer is not measured, so the gamma values are taken
    // instead.
    if (sides == 2 && !pItem->pRearBackground)
        return false;
    for (uint32_t s = 0; s < sides; ++s) {
        const uint8_t *line = s == 0 ? pItem->pFrontBackground : pItem->pRearBackground;
        for (uint32_t ch = 0; ch < channels; ++ch) {
            const uint8_t *plane = line + size_t{ch} * pixels;
            uint32_t sum = 0;
            // The mean of the middle half: for 1000 pixels, pixels 250 to 749 are summed and
            // divided by 500. Slot 3 x side + channel receives it.
            for (uint32_t p = pixels / 4; p < pixels - pixels / 4; ++p)
                sum += plane[p];
            pItem->PaddingValues[3 * s + ch] = static_cast<uint8_t>(sum / (pixels / 2));
        }
    }
    return true;
}

void PaddingFromGamma(CScannerManagerScannerItem *pItem, const SCANPARAMETER_VER200 &app)
{
    // Entries per table; 256 selects the 8-bit level and any other count the 16-bit level.
    const uint32_t n = pItem->wGammaHeadSize / kGammaTablesPerHead;
    const uint32_t level = n == 256 ? kBackgroundLevel8 : kBackgroundLevel16;
    const uint8_t filter = app.ColorFilter;
    uint32_t v = 0;
    // Filter 1..3 reads that table alone; otherwise tables 1, 2 and 3 are weighted 1:3:2, for
    // example 200, 230 and 210 give 1310 / 6 = 218.
    if (filter >= 1 && filter <= 3)
        v = GammaEntry(pItem, filter, level);
    else
        v = (GammaEntry(pItem, 1, level) + 3u * GammaEntry(pItem, 2, level) + 2u * GammaEntry(pItem, 3, level)) / 6;
    uint8_t *front = pItem->PaddingValues;
    switch (app.ScanMode) {
    case kKindLineArt:
    case kKindHalftone:
    case kKindLineArtAlt:
    case kKindDiffusion:
        // Bi-level modes get black or white from the threshold; kFeatureBackgroundPadding inverts
        // the choice.
        front[0] = v < kLineArtThreshold ? 0xFF : 0x00;
        if (pItem->pScanner->GetFeature(kFeatureBackgroundPadding))
            front[0] = static_cast<uint8_t>(~front[0]);
        break;
    case kKindGray:
        front[0] = static_cast<uint8_t>(v);
        break;
    // Colour takes tables 1..3 for channels 0..2 directly, not the mixed value.
    case kKindColor:
        for (uint32_t ch = 0; ch < 3; ++ch)
            front[ch] = GammaEntry(pItem, ch + 1, level);
        break;
    // IR puts the level in channel 0 and 0x80 in channels 1 and 2.
    case kKindIR:
        front[0] = static_cast<uint8_t>(v);
        front[1] = 0x80;
        front[2] = 0x80;
        break;
    default:
        front[0] = front[1] = front[2] = 0;
        break;
    }
    // The rear slots always repeat the front values here.
    std::memcpy(front + 3, front, 3);
}

} // namespace

bool GetBackgroundToBuffer(CScannerManagerScannerItem *pItem)
{
    Capture c;
    SCANPARAMETER_UNION p;
    pItem->pScanner->GetAPScanParameter(&p);
    c.app = p.Ver200;
    pItem->pScanner->GetNewScanParameter(&p);
    c.device = p.Ver200;

    c.lines = c.device.byBackgroundLines;
    c.deviceWidth = DeviceBackgroundWidth(pItem, c.device);
    // Application side bytes: bits times pixels over 8, then times lines; for example 24 bits,
    // 2000 pixels and 4 lines give 24000.
    const uint64_t sideSize = uint64_t{c.app.BitsPerPixel} * c.app.PixelNum / 8 * c.lines;
    c.rawSide = uint64_t{c.device.BitsPerPixel} * c.deviceWidth / 8 * c.lines;
    PlanReads(pItem, c);

    // A kept background that still fits skips the capture, but the key below is still written and
    // the ready event still set.
    if (!KeptBackgroundFits(pItem, c.app)) {
        pItem->dwBackgroundSideSize = static_cast<uint32_t>(std::min<uint64_t>(sideSize, UINT32_MAX));
        pItem->dwBackgroundPixels = c.app.PixelNum;
        // No buffer is made for a side size of 0 or a mode numbered below kKindGray.
        if (sideSize != 0 && c.app.ScanMode >= kKindGray) {
            const bool duplexApp = c.app.ScanMethod == kScanMethodDuplex;
            FreeBackgroundBuffer(pItem);
            uint8_t *buffer = nullptr;
            // The rear background of a duplex request follows the front one.
            if (sideSize <= UINT32_MAX && c.rawSide <= UINT32_MAX / 2)
                buffer = new (std::nothrow) uint8_t[duplexApp ? 2 * sideSize : sideSize]();
            if (!buffer) {
                pItem->dwBackgroundSideSize = 0;
            } else {
                pItem->pFrontBackground = buffer;
                pItem->pRearBackground = duplexApp ? buffer + sideSize : nullptr;
                bool captured = false;
                try {
                    captured = CaptureBackground(pItem, c);
                } catch (const std::bad_alloc &) {
                    pItem->dwBackgroundSideSize = 0;
                    FreeBackgroundBuffer(pItem);
                }
                // A failed READ or chain leaves zeroed sides marked invalid, so KeptBackgroundFits
                // refuses them and the next job captures again.
                if (pItem->pFrontBackground && !captured) {
                    std::memset(pItem->pFrontBackground, 0, pItem->dwBackgroundSideSize);
                    if (pItem->pRearBackground)
                        std::memset(pItem->pRearBackground, 0, pItem->dwBackgroundSideSize);
                    pItem->blBackgroundInvalid = true;
                    DbgPrintf(1, "Background capture failed");
                } else if (captured) {
                    if (gdwDebugLevel > 2) {
                        WriteSizeText("ReadBackgroundOut.txt", pItem->dwBackgroundPixels, c.lines);
                        ReplaceDebugRawFile("ReadBackgroundOut_Front.raw", pItem->pFrontBackground,
                                            pItem->dwBackgroundSideSize);
                        if (pItem->pRearBackground)
                            ReplaceDebugRawFile("ReadBackgroundOut_Rear.raw", pItem->pRearBackground,
                                                pItem->dwBackgroundSideSize);
                    }
                    pItem->blBackgroundInvalid = false;
                }
            }
        }
    }

    // The key is written after every capture attempt, failed or not; SetBackgroundReady wakes a
    // registered waiter.
    pItem->BackgroundValues[0] = c.app.XRes;
    pItem->BackgroundValues[1] = static_cast<int32_t>(c.app.ScanMode);
    pItem->BackgroundValues[2] = c.app.ScanMethod;
    pItem->BackgroundValues[3] = c.app.byBackgroundLines;
    pItem->blGammaChanged = false;
    pItem->SetBackgroundReady();
    return true;
}

bool CountingPaddingValues(CScannerManagerScannerItem *pItem)
{
    SCANPARAMETER_UNION p;
    pItem->pScanner->GetAPScanParameter(&p);
    const SCANPARAMETER_VER200 app = p.Ver200;
    pItem->pScanner->GetNewScanParameter(&p);
    const uint16_t deviceMethod = p.Ver200.ScanMethod;

    // Measured values come first. For a rear-only request from a duplex device the rear was kept
    // in the front buffer, so its values are copied to the rear slots. Otherwise the gamma values
    // are used; the result is always true.
    if (MeasurePaddingValues(pItem, app)) {
        if (deviceMethod == kScanMethodDuplex && app.ScanMethod == kScanMethodFeederRear)
            std::memcpy(pItem->PaddingValues + 3, pItem->PaddingValues, 3);
        return true;
    }
    PaddingFromGamma(pItem, app);
    return true;
}

void DoClearBackground(CScannerManagerScannerItem *pItem)
{
    FreeBackgroundBuffer(pItem);
    // A key of -1 and the gamma-changed flag make KeptBackgroundFits false until a new capture.
    for (int32_t &value : pItem->BackgroundValues)
        value = -1;
    pItem->dwBackgroundSideSize = 0;
    pItem->blGammaChanged = true;
}

bool ScanBackgroundToBuffer(CScannerManagerScannerItem *)
{
    // Does nothing and reports success.
    return true;
}

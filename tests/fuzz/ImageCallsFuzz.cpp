// The exported page calls on hostile call records: the input picks a call,
// the source page's record (sizes from one pixel to long strips, depth,
// mode, bytes per line zero, exact, padded, below the row or negative,
// resolutions 1 to 65535; in one form every InImage field as given) and
// every OutImage setting, and fills the page. The page block is what a
// caller owes: max(BytesPerLine, packed row) x Line, BytesPerLine read as
// the callers' int32_t. Pages stay under 1 MB (the target's bound, not the
// library's), so an input runs well under a second. Each call must answer a listed code, write
// nothing past a block (the sanitizers), hand out no block with a refusal and leave the caller's
// page as it was when it refuses; after the library's terminate no block may be left. The
// orientation hooks are the library's own engine (as InitializeLib binds it), cleared as a caller
// may clear them, or played by the target, answering every detection with the input's result and
// turn. Adding a call is one row of kCalls.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "FuzzCodes.h"
#include "FuzzSupport.h"
#include "blankpage/legacy/BplBlankPage.h"
#include "lumenforge.h"
#include "multicrop/MultiCrop.h"
#include "orientation/AOMain.h"
#include "punchhole/PunchHole.h"

namespace {

// The target's bound on a page (source or destination block).
constexpr uint64_t kLargestBlock = 1u << 20;

struct Page {
    NIDATA ni{};
    void* src = nullptr;    // the source page, a block of the library's allocator
    void* src2 = nullptr;   // a second page of the same record (Merge2Side)
    void* des = nullptr;    // *ppDes on entry: the caller's block, or NULL
    uint64_t srcBytes = 0;  // bytes the source block holds
    LF_STATUS status = 0;
    int32_t extra[16] = {};  // the call-specific argument, zeroed or from the input
};

using CallFn = LF_MSG (*)(Page& p);

// The orientation hooks for one input: hook byte bit 7 keeps the library's
// own engine, or with bit 6 clears the hooks; without bit 7 the target
// answers: bits 0-1 pick the result, bits 2-6 the turn (a quarter turn
// count, or whole degrees in steps of 12 when whole degrees are asked).
struct HookAnswer {
    int32_t result = ERR_SUCCESS;
    uint8_t turn = 0;
};
HookAnswer g_hook;

constexpr int32_t kUnitsPerDegree = 128;
constexpr int32_t kQuantisedAngle = 0;

int32_t ScriptedDetectAngle(void*, int32_t* pAngle, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t*, int32_t*, int32_t lAOAngleType, uint32_t, int32_t, int32_t,
                            int32_t, int32_t)
{
    if (g_hook.result == ERR_SUCCESS && pAngle != nullptr) {
        const int32_t degrees =
            lAOAngleType == kQuantisedAngle ? 90 * (g_hook.turn % 4) : 12 * g_hook.turn;
        *pAngle = degrees * kUnitsPerDegree;
    }
    return g_hook.result;
}

int32_t ScriptedRotateAngle()
{
    return 0;
}

void InstallHooks(uint8_t hook)
{
    static const int32_t kResults[4] = {ERR_SUCCESS, ERR_ILLEGALDATA, ERR_BADVALUE, ERR_LOWMEMORY};
    if ((hook & 0xC0) == 0x80)
        return;
    const bool scripted = (hook & 0x80) == 0;
    g_hook.result = kResults[hook & 3];
    g_hook.turn = static_cast<uint8_t>((hook >> 2) & 0x1F);
    DetectAngle = scripted ? ScriptedDetectAngle : nullptr;
    RotateAngle = scripted ? ScriptedRotateAngle : nullptr;
}

// The rows of a page record: packed at BitsPerPixel, and the stride the
// caller owes (BytesPerLine when it reads positive and is larger).
uint64_t PackedRow(const NIDATA_INIMAGE& im)
{
    return (static_cast<uint64_t>(im.Pixel) * im.BitsPerPixel + 7) / 8;
}

uint64_t OwedRow(const NIDATA_INIMAGE& im)
{
    const int64_t stride = static_cast<int32_t>(im.BytesPerLine);
    return std::max<uint64_t>(PackedRow(im), stride > 0 ? static_cast<uint64_t>(stride) : 0);
}

uint64_t RecordSource(const NIDATA& ni)
{
    return OwedRow(ni.InImage) * ni.InImage.Line;
}

// The punch-hole and multi-document calls take packed rows at the depth
// their mode names, whatever BitsPerPixel says.
uint64_t ModeRow(uint32_t pixel, int32_t mode)
{
    return mode == 1 ? (uint64_t{pixel} + 7) / 8 : mode == 2 ? pixel : uint64_t{pixel} * 3;
}

uint64_t PunchHoleSource(const NIDATA& ni)
{
    return std::max(RecordSource(ni),
                    ModeRow(ni.InImage.Pixel, ni.InImage.ScanMode) * ni.InImage.Line);
}

uint64_t MultiCropSource(const NIDATA& ni)
{
    const uint64_t pixels = uint64_t{ni.InImage.Pixel} * ni.InImage.Line;
    return std::max(RecordSource(ni), ni.InImage.ScanMode == 4 ? 3 * pixels : pixels);
}

// Calls whose destination is a block the caller provides: its size.
uint64_t GrayDestination(const NIDATA& ni)
{
    return static_cast<uint64_t>(ni.InImage.Pixel) * ni.InImage.Line;
}

uint64_t BwDestination(const NIDATA& ni)
{
    const uint64_t row =
        ni.OutImage.BW.BytesPerLine != 0 ? ni.OutImage.BW.BytesPerLine : ni.InImage.Pixel / 8;
    return row * ni.InImage.Line;
}

// Calls that write a page into the caller's block: one that holds the
// source page and either output depth.
uint64_t PageDestination(const NIDATA& ni)
{
    const uint64_t source = RecordSource(ni);
    const uint64_t bw = static_cast<uint64_t>(ni.OutImage.BW.BytesPerLine) * ni.InImage.Line;
    return std::max({source, bw, GrayDestination(ni), BwDestination(ni)});
}

template <LF_MSG (*F)(void*, void**, NIDATA*, void*, LF_STATUS*)>
LF_MSG PageCall(Page& p)
{
    return F(p.src, &p.des, &p.ni, p.extra, &p.status);
}

LF_MSG CallMerge2Side(Page& p)
{
    return Merge2Side(p.src, &p.des, &p.ni, p.src2, &p.status);
}

LF_MSG CallAdvColorDrop2(Page& p)
{
    // RGB triples ending with white.
    uint8_t* list = reinterpret_cast<uint8_t*>(p.extra);
    list[sizeof p.extra - 3] = list[sizeof p.extra - 2] = list[sizeof p.extra - 1] = 255;
    return AdvColorDrop2(p.src, &p.des, &p.ni, list, &p.status);
}

LF_MSG CallPatchCode(Page& p)
{
    return PatchCode(p.src, &p.des, &p.ni, &p.extra[0], &p.status);
}

LF_MSG CallBarcodeDetection(Page& p)
{
    BarcodeRegion region;
    std::memcpy(&region, p.extra, sizeof region);
    return BarcodeDetection(p.src, &p.des, &p.ni, &region, &p.status);
}

LF_MSG CallDeskewCrop(Page& p)
{
    float angle = static_cast<float>(p.extra[0] % 4500) / 100.0f;
    const LF_MSG msg = DeskewCrop(p.src, &p.des, &p.ni, &angle, &p.status);
    // The further documents of a flatbed page wait for GetMultipleImage:
    // fetched and released, as a caller does.
    LF_STATUS left = p.status;
    while (msg == ERR_SUCCESS && left > 0) {
        void* next = nullptr;
        if (GetMultipleImage(nullptr, &next, &p.ni, &angle, &left) != ERR_SUCCESS)
            break;
        FreeMemory(next);
    }
    return msg;
}

LF_MSG CallDeskewCropCont(Page& p)
{
    float angle = 0;
    int32_t requestLines = 0;
    const LF_MSG msg = DeskewCropCont(p.src, &p.des, &p.ni, &angle, &p.status, &requestLines);
    if (msg != ERR_SUCCESS || p.des == nullptr)
        return msg;
    // A continuous crop is finished by its image call.
    FreeMemory(p.des);
    p.des = nullptr;
    return GetDeskewCropContImage(p.src, &p.des, &p.ni, nullptr, &p.status, 0);
}

LF_MSG CallMultiStream(Page& p)
{
    const LF_MSG msg = MultiStream(p.src, &p.des, &p.ni, p.extra, &p.status);
    if (msg != ERR_SUCCESS)
        return msg;
    // Hand out every stream, within a bound.
    for (int i = 0; i < 8; ++i) {
        void* image = nullptr;
        float angle = 0;
        LF_STATUS status = 0;
        NIDATA ni = p.ni;
        const LF_MSG next = GetMultipleImage(p.src, &image, &ni, &angle, &status);
        if (std::getenv("QTX_FUZZ_VERBOSE") != nullptr)
            std::fprintf(stderr, "GetMultipleImage: %d status %d\n", next, status);
        FUZZ_REQUIRE(qtxfuzz::IsListedMessage(next) && qtxfuzz::IsListedStatus(status));
        FreeMemory(image);
        if (next != ERR_SUCCESS || status <= 0)
            break;
    }
    return msg;
}

LF_MSG CallJpegEncoder(Page& p)
{
    uint32_t size = 0;
    return JpegEncoder(p.src, &p.des, &p.ni, &size, &p.status);
}

LF_MSG CallJpegDecoder(Page& p)
{
    uint32_t size = static_cast<uint32_t>(p.srcBytes);
    return JpegDecoder(p.src, &p.des, &p.ni, &size, &p.status);
}

// A double from the input: bounded, or (flag bit) one of the values a
// careless caller may pass.
double InputDouble(int32_t raw)
{
    static const double kOdd[4] = {std::numeric_limits<double>::quiet_NaN(), 1e9, -1e9,
                                   std::numeric_limits<double>::infinity()};
    if ((raw & 0x40000000) != 0)
        return kOdd[raw & 3];
    return static_cast<double>(raw % 100000) / 1000.0;
}

// The legacy detector: the record's depth as its mode, its settings from
// the input and put back afterwards (they outlive the call), and with
// extra[0] bit 0 a NULL page.
LF_MSG CallBlankPage(Page& p)
{
    const NIDATA_INIMAGE& im = p.ni.InImage;
    const int32_t* e = p.extra;
    DoG4Processing((e[0] & 2) != 0 ? static_cast<uint32_t>(e[1]) : 0);
    BackgroundColor((e[0] & 4) != 0 ? 0 : 255);
    ChangeThreshold((e[0] & 8) != 0 ? InputDouble(e[2]) : 0.01);
    const uint8_t answer = blank_page((e[0] & 1) != 0 ? nullptr : static_cast<uint8_t*>(p.src),
                                      im.BytesPerLine, im.Pixel, im.Line, im.XRes, im.BitsPerPixel,
                                      InputDouble(e[3]), InputDouble(e[4]));
    DoG4Processing(0);
    BackgroundColor(255);
    ChangeThreshold(0.01);
    FUZZ_REQUIRE(answer <= 3);
    return answer <= 1 ? ERR_SUCCESS : answer == 2 ? ERR_LOWMEMORY : ERR_BADVALUE;
}

// The second punch-hole method, into a new block or (extra[0] bit 0) the
// caller's block of the page's size.
LF_MSG CallFphrMain(Page& p)
{
    const NIDATA_INIMAGE& im = p.ni.InImage;
    uint8_t* given = nullptr;
    if ((p.extra[0] & 1) != 0) {
        given = static_cast<uint8_t*>(
            AllocateMemory(nullptr, static_cast<uint32_t>(p.srcBytes) + 1, 0));
        FUZZ_REQUIRE(given != nullptr);
    }
    uint8_t* out = given;
    const int32_t r = FPHRMain(static_cast<const uint8_t*>(p.src), static_cast<int32_t>(im.Pixel),
                               static_cast<int32_t>(im.Line), im.XRes, im.YRes, im.ScanMode,
                               im.BackgroundColor, &out);
    FUZZ_REQUIRE(r == 0 || r == -1);
    // A refusal leaves the destination alone.
    FUZZ_REQUIRE(r == 0 || out == given);
    if (out != given)
        FreeMemory(out);
    FreeMemory(given);
    return r == 0 ? ERR_SUCCESS : ERR_BADVALUE;
}

// The multi-document crop on the record's sizes and mode, every other
// argument from the input (margins and distance NaN or huge too); the
// lists it hands out released as a caller does.
LF_MSG CallMultiCropDeskew(Page& p)
{
    const NIDATA_INIMAGE& im = p.ni.InImage;
    const int32_t* e = p.extra;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&e[1]);
    uint8_t** retImage = nullptr;
    uint32_t* retWidth = nullptr;
    uint32_t* retHeight = nullptr;
    uint8_t** image = nullptr;
    uint32_t* width = nullptr;
    uint32_t* height = nullptr;
    float* angle = nullptr;
    int32_t count = 0, serial = 0;
    const int32_t r = MultiCropDeskew(
        static_cast<int32_t>(im.Pixel), static_cast<int32_t>(im.Line), static_cast<uint8_t*>(p.src),
        im.ScanMode, im.XRes, im.YRes, e[0] % 6, b[0], b[1], b[2], b[3], &retImage, &retWidth,
        &retHeight, e[2] & 1, (e[2] & 2) != 0 ? 0x80 : 0, InputDouble(e[3]), InputDouble(e[4]),
        InputDouble(e[5]), InputDouble(e[6]), InputDouble(e[7]), 0, &image, &width, &height, &count,
        &serial, &angle, e[8] % 64, e[9] % 64, e[10] % 64, e[11] % 64);
    FUZZ_REQUIRE(r >= 0 && r <= 3);
    FUZZ_REQUIRE(count >= 0);
    MCDFreeMemoryUnsignedChar2D(&image, count);
    MCDFreeMemoryUnsignedLong(&width);
    MCDFreeMemoryUnsignedLong(&height);
    MCDFreeMemoryFloat(&angle);
    return r <= 1 ? ERR_SUCCESS : r == 2 ? ERR_LOWMEMORY : ERR_BADVALUE;
}

// The orientation detector as the DetectAngle hook calls it, on the
// record's fields; area and modes from the input.
LF_MSG CallKWDetectAngle(Page& p)
{
    const NIDATA_INIMAGE& im = p.ni.InImage;
    const int32_t* e = p.extra;
    int32_t angle = 0, resultWidth = 0, resultHeight = 0;
    const int32_t r = KWDetectAngle(
        p.src, &angle, im.BitsPerPixel, static_cast<int32_t>(im.Pixel),
        static_cast<int32_t>(im.Line), static_cast<int32_t>(im.BytesPerLine), im.XRes, &resultWidth,
        &resultHeight, e[0] & 1, static_cast<uint32_t>(e[1]) % 8, e[2], e[3], e[4], e[5]);
    FUZZ_REQUIRE(r == ERR_SUCCESS || r == ERR_LOWMEMORY || r == ERR_BADVALUE);
    return r;
}

struct CallRow {
    const char* name;
    CallFn call;
    uint64_t (*destination)(const NIDATA&);  // caller's block size; NULL: the library allocates
    uint64_t (*source)(const NIDATA&) = RecordSource;  // the page block the caller owes
};

const CallRow kCalls[] = {
    {"lThreshold", PageCall<lThreshold>, BwDestination},
    {"GrayQuality", PageCall<GrayQuality>, GrayDestination},
    {"DoFilter", PageCall<DoFilter>, nullptr},
    {"BackgroundProcess", PageCall<BackgroundProcess>, nullptr},
    {"FormLinesRemoval", PageCall<FormLinesRemoval>, nullptr},
    {"DoDespeckle", PageCall<DoDespeckle>, nullptr},
    {"PunchHoleRemoval", PageCall<PunchHoleRemoval>, nullptr},
    {"AutoResolution", PageCall<AutoResolution>, nullptr},
    {"BlankPageDetection", PageCall<BlankPageDetection>, nullptr},
    {"AutoColorDetection", PageCall<AutoColorDetection>, nullptr},
    {"EdgeCleanup", PageCall<EdgeCleanup>, PageDestination},
    {"AdvColorKeep", PageCall<AdvColorKeep>, PageDestination},
    {"AdvColorDrop", PageCall<AdvColorDrop>, PageDestination},
    {"AdvColorDrop2", CallAdvColorDrop2, PageDestination},
    {"SwitchBackground", PageCall<SwitchBackground>, nullptr},
    {"Merge2Side", CallMerge2Side, nullptr},
    {"MultiStream", CallMultiStream, nullptr},
    {"DeskewCrop", CallDeskewCrop, nullptr},
    {"DeskewCropCont", CallDeskewCropCont, nullptr},
    {"PatchCode", CallPatchCode, nullptr},
    {"BarcodeDetection", CallBarcodeDetection, nullptr},
    {"JpegEncoder", CallJpegEncoder, nullptr},
    {"JpegDecoder", CallJpegDecoder, nullptr},
    {"AutoOrientation", PageCall<AutoOrientation>, nullptr},
    {"blank_page", CallBlankPage, nullptr},
    {"FPHRMain", CallFphrMain, nullptr, PunchHoleSource},
    {"MultiCropDeskew", CallMultiCropDeskew, nullptr, MultiCropSource},
    {"KWDetectAngle", CallKWDetectAngle, nullptr},
};
constexpr size_t kCallCount = sizeof kCalls / sizeof kCalls[0];

void* NewBlock(uint64_t bytes, const std::vector<uint8_t>& fill)
{
    void* block = AllocateMemory(nullptr, static_cast<uint32_t>(bytes == 0 ? 1 : bytes), 0);
    FUZZ_REQUIRE(block != nullptr);
    uint8_t* p = static_cast<uint8_t*>(block);
    for (uint64_t i = 0; i < bytes; ++i)
        p[i] = fill.empty() ? 0xFF : fill[i % fill.size()];
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qtxfuzz::InstallCountingAllocator();
    qtxfuzz::ByteReader in(data, size);
    const CallRow& row = kCalls[in.Take<uint8_t>() % kCallCount];
    const uint8_t form = in.Take<uint8_t>();

    Page p;
    p.ni.Size = sizeof(NIDATA);
    std::memcpy(p.ni.Model, "FUZZPAGE", 8);
    NIDATA_INIMAGE& im = p.ni.InImage;
    if ((form & 0x80) != 0) {
        // Every field as the input gives it.
        im = in.Take<NIDATA_INIMAGE>();
    } else {
        // form: bits 0-1 depth, 2-3 ScanType, 4 light background, 5 padded
        // rows, 6 a shape byte follows: bits 0-2 the stride, 3-4 the size,
        // 5 resolutions 1 to 65535 each, 6 ScanMode and 7 BitsPerPixel as
        // the input gives them (a mode that names another depth).
        const uint8_t shape = (form & 0x40) != 0 ? in.Take<uint8_t>() : 0;
        static const uint8_t kDepths[3] = {1, 8, 24};
        const uint8_t bits = kDepths[(form & 3) % 3];
        im.BitsPerPixel = bits;
        im.SamplePerPixel = bits == 24 ? 3 : 1;
        im.ScanMode = bits == 24 ? 4 : bits == 8 ? 2 : 1;
        if ((shape & 0x40) != 0)
            im.ScanMode = in.Take<uint8_t>();
        if ((shape & 0x80) != 0)
            im.BitsPerPixel = in.Take<uint8_t>();
        im.ScanType = static_cast<uint8_t>((form >> 2) & 3);
        switch ((shape >> 3) & 3) {
        case 0:  // an ordinary page
            im.Pixel = in.Range(1, 1024);
            im.Line = in.Range(1, 1024);
            break;
        case 1:  // a few pixels
            im.Pixel = in.Range(1, 8);
            im.Line = in.Range(1, 8);
            break;
        case 2:  // a long strip
            im.Pixel = in.Range(1, 48);
            im.Line = in.Range(1, 20000);
            break;
        default:  // a wide band
            im.Pixel = in.Range(1, 20000);
            im.Line = in.Range(1, 48);
            break;
        }
        if ((shape & 0x20) != 0) {
            im.XRes = static_cast<uint16_t>(in.Range(1, 65535));
            im.YRes = static_cast<uint16_t>(in.Range(1, 65535));
        } else {
            im.XRes = im.YRes = static_cast<uint16_t>(in.Range(50, 600));
        }
        im.CurPages = 1;
        im.BackgroundColor = (form & 0x10) != 0 ? 0x80 : 0;
        const uint32_t packed = static_cast<uint32_t>(PackedRow(im));
        const uint32_t padding = (form & 0x20) != 0 ? in.Range(0, 7) : 0;
        switch (shape & 7) {
        case 0:  // exact, or padded by the form's bit
            im.BytesPerLine = packed + padding;
            break;
        case 1:  // packed rows, as 0 says
            im.BytesPerLine = 0;
            break;
        case 2:  // padded to four bytes
            im.BytesPerLine = (packed + 3) / 4 * 4;
            break;
        case 3:  // padded far
            im.BytesPerLine = packed + in.Range(8, 4096);
            break;
        case 4:  // below the row
            im.BytesPerLine = packed > 1 ? in.Range(1, packed - 1) : 0;
            break;
        case 5:  // negative as the callers' int32_t
            im.BytesPerLine = 0x80000000u | in.Take<uint32_t>();
            break;
        default:  // any value
            im.BytesPerLine = in.Take<uint32_t>();
            break;
        }
    }
    p.ni.OutImage = in.Take<NIDATA_OUTIMAGE>();
    {
        const std::vector<uint8_t> extra = in.Bytes(sizeof p.extra);
        if (!extra.empty())
            std::memcpy(p.extra, extra.data(), extra.size());
    }
    const uint8_t hook = in.Take<uint8_t>();
    const std::vector<uint8_t> fill = in.Rest();

    p.srcBytes = row.source(p.ni);
    const uint64_t desBytes = row.destination != nullptr ? row.destination(p.ni) : 0;
    if (p.srcBytes > kLargestBlock || desBytes > kLargestBlock)
        return 0;

    InitializeLib(nullptr);
    const LF_DETECT_ANGLE_FUNC ownDetect = DetectAngle;
    const LF_ROTATE_ANGLE_FUNC ownRotate = RotateAngle;
    InstallHooks(hook);
    p.src = NewBlock(p.srcBytes, fill);
    p.src2 = NewBlock(p.srcBytes, fill);
    if (row.destination != nullptr)
        p.des = NewBlock(desBytes, {});
    void* const givenDes = p.des;
    const std::vector<uint8_t> before(static_cast<uint8_t*>(p.src),
                                      static_cast<uint8_t*>(p.src) + p.srcBytes);

    const LF_MSG msg = row.call(p);
    if (std::getenv("QTX_FUZZ_VERBOSE") != nullptr)
        std::fprintf(stderr, "%s: %d status %d\n", row.name, msg, p.status);
    FUZZ_REQUIRE(qtxfuzz::IsListedMessage(msg));
    // The colour calls report low memory as the status too.
    FUZZ_REQUIRE(qtxfuzz::IsListedStatus(p.status) || p.status == ERR_LOWMEMORY ||
                 msg == ERR_SUCCESS);
    if (msg != ERR_SUCCESS) {
        // A refusal hands out nothing and leaves the caller's page alone.
        FUZZ_REQUIRE(p.des == givenDes);
        FUZZ_REQUIRE(p.srcBytes == 0 || std::memcmp(before.data(), p.src, p.srcBytes) == 0);
    }
    // A call may hand the source block itself out as its result.
    if (p.des != givenDes && p.des != p.src)
        FreeMemory(p.des);
    if (givenDes != nullptr)
        FreeMemory(givenDes);
    FreeMemory(p.src);
    FreeMemory(p.src2);
    DetectAngle = ownDetect;
    RotateAngle = ownRotate;
    TerminateLib();
    FUZZ_REQUIRE(qtxfuzz::LiveLibraryBlocks() == 0);
    return 0;
}

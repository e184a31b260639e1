// The exported page calls on hostile call records: the input picks a call,
// the source page's record (sizes, depth, bytes per line, resolutions; in
// one mode every InImage field as given) and every OutImage setting, and
// fills the page. Pages stay under 1 MB (the target's bound, not the
// library's). Each call must answer a listed code, write nothing past a
// block (the sanitizers), hand out no block with a refusal and leave the
// caller's page as it was when it refuses; after the library's terminate
// no block may be left. The orientation hooks are the library's own
// engine (as InitializeLib binds it), cleared as a caller may clear them,
// or played by the target, answering every detection with the input's
// result and turn. Adding a call is one row of kCalls.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzCodes.h"
#include "FuzzSupport.h"
#include "lumenforge.h"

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
    const uint64_t source = static_cast<uint64_t>(ni.InImage.BytesPerLine) * ni.InImage.Line;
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

struct CallRow {
    const char* name;
    CallFn call;
    uint64_t (*destination)(const NIDATA&);  // caller's block size; NULL: the library allocates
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
        static const uint8_t kDepths[3] = {1, 8, 24};
        const uint8_t bits = kDepths[(form & 3) % 3];
        im.BitsPerPixel = bits;
        im.SamplePerPixel = bits == 24 ? 3 : 1;
        im.ScanMode = bits == 24 ? 4 : bits == 8 ? 2 : 1;
        im.ScanType = static_cast<uint8_t>((form >> 2) & 3);
        im.Pixel = in.Range(1, 1024);
        im.Line = in.Range(1, 1024);
        im.XRes = im.YRes = static_cast<uint16_t>(in.Range(50, 600));
        im.CurPages = 1;
        im.BackgroundColor = (form & 0x10) != 0 ? 0x80 : 0;
        im.BytesPerLine = static_cast<uint32_t>((static_cast<uint64_t>(im.Pixel) * bits + 7) / 8) +
                          ((form & 0x20) != 0 ? in.Range(0, 7) : 0);
    }
    p.ni.OutImage = in.Take<NIDATA_OUTIMAGE>();
    {
        const std::vector<uint8_t> extra = in.Bytes(sizeof p.extra);
        if (!extra.empty())
            std::memcpy(p.extra, extra.data(), extra.size());
    }
    const uint8_t hook = in.Take<uint8_t>();
    const std::vector<uint8_t> fill = in.Rest();

    p.srcBytes = static_cast<uint64_t>(im.BytesPerLine) * im.Line;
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

// MultiStream - the exported multi-stream call and DoStream, which makes
// the streams.
//
// The gray stream comes from the colour module (GrayDocument, or
// Color2Gray with PhotoGray for photos), the black-and-white stream from
// the packers at a fixed threshold or from the binarisation engine; it is
// made from the gray stream when both streams read the page through the
// same colour filter, else from the page itself. The conversions' results
// other than the binarisation's are not looked at.
#include "interface/MultiStream.h"

#include "colour/Colour.h"
#include "frame/Multistream.h"
#include "frame/Public.h"
#include "interface/InterfaceFrame.h"
#include "threshold/Threshold.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint8_t kModeMask = 7;
// Stream modes, the bits of OutImage.OutMode.
constexpr uint8_t kBlackAndWhite = 1;
constexpr uint8_t kGray = 2;

// Describes the packed gray stream in InImage for one binarisation of it:
// 8 bits a pixel, rows of Pixel bytes. Both fields are put back on every
// path.
class GrayStreamOverride {
public:
    explicit GrayStreamOverride(NIDATA_INIMAGE& in)
        : in_(in), savedBits_(in.BitsPerPixel), savedBytesPerLine_(in.BytesPerLine)
    {
        in_.BitsPerPixel = 8;
        in_.BytesPerLine = in.Pixel;
    }
    ~GrayStreamOverride()
    {
        in_.BitsPerPixel = savedBits_;
        in_.BytesPerLine = savedBytesPerLine_;
    }
    GrayStreamOverride(const GrayStreamOverride&) = delete;
    GrayStreamOverride& operator=(const GrayStreamOverride&) = delete;

private:
    NIDATA_INIMAGE& in_;
    const uint8_t savedBits_;
    const uint32_t savedBytesPerLine_;
};

StreamNode* NewNode(uint32_t height)
{
    auto* node = static_cast<StreamNode*>(std::calloc(1, sizeof(StreamNode)));
    if (node != nullptr)
        node->height = height;
    return node;
}

// Gives the node its zero-filled block of bytesPerLine x height bytes and
// its geometry; a node without a block keeps a size of 0, so it is never
// read.
bool AllocateStream(StreamNode& node, uint8_t mode, uint32_t width, uint32_t bytesPerLine)
{
    void* block = LFAllocateSize(nullptr, uint64_t{bytesPerLine} * node.height, LF_ALLOC_ZEROFILL);
    if (block == nullptr)
        return false;
    node.data = block;
    node.mode = mode;
    node.width = width;
    node.bytesPerLine = bytesPerLine;
    return true;
}

bool AllocateGray(StreamNode& node, const NIDATA& ni)
{
    return AllocateStream(node, kGray, ni.InImage.Pixel, ni.InImage.Pixel);
}

// A zero OutImage.BW.BytesPerLine becomes Pixel / 8 (the last Pixel mod 8
// pixels are dropped) and is written back for the engine and the caller.
bool AllocateBlackAndWhite(StreamNode& node, NIDATA& ni)
{
    NIDATA_BW& bw = ni.OutImage.BW;
    uint32_t bytesPerLine = bw.BytesPerLine;
    if (bytesPerLine == 0) {
        bytesPerLine = ni.InImage.Pixel / 8;
        bw.BytesPerLine = static_cast<uint16_t>(bytesPerLine);
    }
    return AllocateStream(node, kBlackAndWhite, bytesPerLine * 8, bytesPerLine);
}

void MakeGray(const void* pSrc, StreamNode& gray, NIDATA* pNi)
{
    auto* pixels = static_cast<uint8_t*>(gray.data);
    switch (pNi->OutImage.Gray.Mode) {
    case 0:
        GrayDocument(pSrc, pixels, pNi, kToneDefaultPercent, kToneNeutral, kToneNeutral,
                     kToneNeutral);
        break;
    case 1:
        Color2Gray(pixels, pSrc, pNi);
        PhotoGray(pixels, pixels, pNi->InImage.Pixel, pNi->InImage.Line);
        break;
    default:
        Color2Gray(pixels, pSrc, pNi);
        break;
    }
}

// The black-and-white stream from the page (8 or 24 bits).
LF_MSG BinarisePage(const void* pSrc, StreamNode& bw, NIDATA* pNi, int32_t* pStatus)
{
    const NIDATA_INIMAGE& in = pNi->InImage;
    const NIDATA_BW& settings = pNi->OutImage.BW;
    if (settings.Mode != 0)
        return DoScanEye(bw.data, pSrc, pNi, static_cast<int32_t>(in.Line), pStatus);
    if (in.BitsPerPixel == 24)
        return Color2BW(bw.data, pSrc, in.Line, static_cast<int32_t>(in.BytesPerLine),
                        bw.bytesPerLine, settings.BWThreshold, settings.BackgroundColor,
                        settings.ColorFilter);
    return Gray2BW(bw.data, pSrc, in.Line, static_cast<int32_t>(in.Pixel), bw.bytesPerLine,
                   settings.BWThreshold, settings.BackgroundColor);
}

// The black-and-white stream from the gray stream, read as an 8-bit page.
LF_MSG BinariseGray(const StreamNode& gray, StreamNode& bw, NIDATA* pNi, int32_t* pStatus)
{
    GrayStreamOverride grayStream(pNi->InImage);
    return BinarisePage(gray.data, bw, pNi, pStatus);
}

LF_MSG LowMemory(int32_t& count)
{
    count = SS_LOWMEMORY;
    return ERR_LOWMEMORY;
}

// The streams of a colour page, appended to `first`.
LF_MSG MakeColourStreams(void* pSrc, StreamNode* first, NIDATA* pNi, int32_t& count)
{
    const NIDATA_OUTIMAGE& out = pNi->OutImage;
    StreamNode* gray = nullptr;
    if ((out.OutMode & kGray) != 0) {
        if (!AllocateGray(*first, *pNi))
            return LowMemory(count);
        MakeGray(pSrc, *first, pNi);
        gray = first;
        count = 1;
    }
    if ((out.OutMode & kBlackAndWhite) == 0)
        return ERR_SUCCESS;
    StreamNode* bw = first;
    if (gray != nullptr) {
        bw = NewNode(pNi->InImage.Line);
        if (bw == nullptr)
            return LowMemory(count);
        bw->prev = gray;
        gray->next = bw;
    }
    if (!AllocateBlackAndWhite(*bw, *pNi))
        return LowMemory(count);
    const bool fromGray = gray != nullptr && out.BW.ColorFilter == out.Gray.ColorFilter;
    const LF_MSG msg =
        fromGray ? BinariseGray(*gray, *bw, pNi, &count) : BinarisePage(pSrc, *bw, pNi, &count);
    if (msg != ERR_SUCCESS) {
        count = SS_CONVERTFAIL;
        return msg;
    }
    ++count;
    return ERR_SUCCESS;
}

// The one black-and-white stream of a gray page.
LF_MSG MakeGrayPageStream(void* pSrc, StreamNode* first, NIDATA* pNi, int32_t& count)
{
    if (!AllocateBlackAndWhite(*first, *pNi))
        return LowMemory(count);
    const LF_MSG msg = BinarisePage(pSrc, *first, pNi, &count);
    if (msg != ERR_SUCCESS) {
        count = SS_CONVERTFAIL;
        OutNumber = SS_CONVERTFAIL;
        return msg;
    }
    count = 1;
    return ERR_SUCCESS;
}

// The checks in their order; false with the codes set in `call`.
bool Accepts(LFPageCall& call)
{
    if (call.pNi == nullptr)
        return call.Fail(ERR_BADVALUE, SS_BADNIDATA);
    if (call.pSrc == nullptr)
        return call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    const NIDATA_INIMAGE& in = call.pNi->InImage;
    if ((in.ScanMode & kModeMask) <= kBlackAndWhite)
        return call.Fail(ERR_BADVALUE, SS_NOMOREIMAGE);
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24)
        return call.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
    return call.CheckRecord();
}

}  // namespace

LF_MSG DoStream(void* pSrc, void*, NIDATA* pNi, int32_t* pCount)
{
    int32_t localCount = 0;
    int32_t& count = pCount != nullptr ? *pCount : localCount;
    // The new list's first node is had before the earlier list goes, so a
    // failure leaves that list as it was.
    StreamNode* first = NewNode(pNi->InImage.Line);
    if (first == nullptr)
        return LowMemory(count);
    LFFreeStreamList();
    StreamLink = first;
    count = 0;

    LF_MSG msg = ERR_SUCCESS;
    if (pNi->InImage.BitsPerPixel == 24)
        msg = MakeColourStreams(pSrc, first, pNi, count);
    else if (pNi->InImage.BitsPerPixel == 8)
        msg = MakeGrayPageStream(pSrc, first, pNi, count);
    if (msg != ERR_SUCCESS)
        return msg;
    OutNumber = count;
    return ERR_SUCCESS;
}

extern "C" LF_MSG MultiStream(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    return LFRunBriefFrame(__func__, pSrc, ppDes, pNi, pStatus, Accepts, [](LFPageCall& c) {
        // The conversions read rows packed.
        const LFPackedSource source(c.pNi->InImage, c.pSrc);
        if (!c.Packed(source))
            return;
        int32_t count = 0;
        c.msg = DoStream(source.Data(), nullptr, c.pNi, &count);
        c.status = count;
    });
}

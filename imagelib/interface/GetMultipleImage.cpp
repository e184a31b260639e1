// GetMultipleImage - hands out the streams MultiStream made, one a call,
// chosen by OutImage.OutMode (0: the first, gray before black-and-white).
// The stream is copied into the caller's *ppDes (grown as needed) and
// leaves the list.
//
// Without a stream list it hands out the further documents of the last
// multi-document crop (DeskewCrop handed out the first), one a call with
// its angle, releasing the result lists after the last. When none is left
// (the lists are gone, or fewer than two documents were found) the lists
// are released, *ppDes becomes NULL (a block it held stays the caller's)
// and the answer is -4005 with SS_NOMOREIMAGE.
//
// Logs at level 1. One calling thread: the lists are not guarded.
#include "interface/MultiCropSeam.h"
#include "interface/MultiStream.h"

#include "frame/Multistream.h"
#include "frame/Public.h"
#include "interface/InterfaceFrame.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kLevel = 1;

// The first stream sharing a bit with outMode, or the first of all for 0.
// The empty node a colour page without an asked stream leaves (mode 0) is
// no stream: handing it out would count OutNumber below zero.
StreamNode* FindStream(uint16_t outMode)
{
    for (StreamNode* node = StreamLink; node != nullptr; node = node->next) {
        if (node->mode != 0 && (outMode == 0 || (node->mode & outMode) != 0))
            return node;
    }
    return nullptr;
}

// A failed growth leaves the caller's block and the stream where they are,
// so a later call can still hand the stream out.
bool HandOutStream(LFPageCall& call)
{
    NIDATA_OUTIMAGE& out = call.pNi->OutImage;
    StreamNode* node = FindStream(out.OutMode);
    if (node == nullptr)
        return call.Fail(ERR_BADVALUE, SS_NOMOREIMAGE);
    if (out.OutMode == 0)
        out.OutMode = node->mode;
    out.ImageHeight = node->height;
    out.ImageWidth = node->width;
    const uint64_t size = uint64_t{node->bytesPerLine} * node->height;
    void* block = LFAllocateSize(*call.ppDes, size, LF_ALLOC_ZEROFILL);
    if (block == nullptr)
        return call.Fail(ERR_LOWMEMORY, SS_LOWMEMORY);
    *call.ppDes = block;
    if (node->data != nullptr)
        std::memcpy(block, node->data, size);
    LFRemoveStream(node);
    --OutNumber;
    call.status = OutNumber;
    return true;
}

// Whether the result lists still hold a document to hand out.
bool DocumentLeft()
{
    return MCD_OutNumber >= 2 && MCD_pOutImage != nullptr && MCD_pOutWidth != nullptr &&
           MCD_pOutHeight != nullptr && MCD_SerialNumber >= 0 && MCD_SerialNumber < MCD_OutNumber;
}

bool HandOutDocument(LFPageCall& call, float* pAngle)
{
    if (!DocumentLeft()) {
        LFReleaseMultiCropLists(LFLastCropLists());
        *call.ppDes = nullptr;
        call.Log(kLevel, __LINE__, " Fail\n");
        return call.Fail(ERR_ILLEGALDATA, SS_NOMOREIMAGE);
    }
    call.status = LFHandOutDocument(MCD_SerialNumber, call.ppDes, call.pNi, pAngle);
    call.Log(kLevel, __LINE__, " GetMultipleImage out(Success)\n");
    const NIDATA& ni = *call.pNi;
    char name[48];
    std::snprintf(name, sizeof name, "DeskewCrop_FB_out%d.tif", call.status + 2);
    MDBG_IMG(*call.ppDes, LFClampToInt32(ni.OutImage.ImageWidth),
             LFClampToInt32(ni.OutImage.ImageHeight), ni.InImage.ScanMode, ni.InImage.XRes, name);
    return true;
}

bool HandOut(LFPageCall& call, float* pAngle)
{
    if (call.pNi == nullptr)
        return call.Fail(ERR_BADVALUE, SS_BADNIDATA);
    if (call.ppDes == nullptr)
        return call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    if (StreamLink != nullptr)
        return HandOutStream(call);
    return HandOutDocument(call, pAngle);
}

}  // namespace

extern "C" LF_MSG GetMultipleImage(void*, void** ppDes, NIDATA* pNi, float* pAngle,
                                   LF_STATUS* pStatus)
{
    LFPageCall call(__func__, nullptr, ppDes, pNi, pStatus);
    call.Log(kLevel, __LINE__, " GetMultipleImage in \n");
    call.Guard([pAngle](LFPageCall& c) { HandOut(c, pAngle); });
    if (pStatus != nullptr)
        *pStatus = call.status;
    return call.msg;
}

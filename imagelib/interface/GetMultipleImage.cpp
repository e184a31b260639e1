// GetMultipleImage - hands out the streams MultiStream made, one a call,
// chosen by OutImage.OutMode (0: the first, gray before black-and-white).
// The stream is copied into the caller's *ppDes (grown as needed) and
// leaves the list.
//
// Logs at level 1. Without a stream list there is nothing further to hand
// out: *ppDes becomes NULL (a block it held stays the caller's), -4005 with
// SS_NOMOREIMAGE.
#include "interface/MultiStream.h"

#include "frame/Multistream.h"
#include "frame/Public.h"
#include "interface/InterfaceFrame.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kLevel = 1;

// The first stream sharing a bit with outMode, or the first of all for 0.
StreamNode* FindStream(uint16_t outMode)
{
    for (StreamNode* node = StreamLink; node != nullptr; node = node->next) {
        if (outMode == 0 || (node->mode & outMode) != 0)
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

bool HandOut(LFPageCall& call)
{
    if (call.pNi == nullptr)
        return call.Fail(ERR_BADVALUE, SS_BADNIDATA);
    if (call.ppDes == nullptr)
        return call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    if (StreamLink != nullptr)
        return HandOutStream(call);
    *call.ppDes = nullptr;
    call.Log(kLevel, __LINE__, " Fail\n");
    return call.Fail(ERR_ILLEGALDATA, SS_NOMOREIMAGE);
}

}  // namespace

extern "C" LF_MSG GetMultipleImage(void*, void** ppDes, NIDATA* pNi, float*, LF_STATUS* pStatus)
{
    LFPageCall call(__func__, nullptr, ppDes, pNi, pStatus);
    call.Log(kLevel, __LINE__, " GetMultipleImage in \n");
    call.Guard(HandOut);
    if (pStatus != nullptr)
        *pStatus = call.status;
    return call.msg;
}

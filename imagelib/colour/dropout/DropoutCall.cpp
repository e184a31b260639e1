// DropoutCall - the steps the dropout's roads share.
#include "colour/dropout/DropoutCall.h"
#include "colour/Colour.h"
#include "colour/graydocument/GrayPageDescription.h"

#include "threshold/Threshold.h"

namespace dropout {

void LogDropoutStep(int line, const char* step)
{
    MDBG(kDropoutLogLevel, "", "", "[%s:%d] %s in: \n", kDropoutUnit, line, step);
}

int32_t FinishDropout(Dropout& d)
{
    // The end tick is marked first, so the last interval reaches this call.
    d.Mark(kTickEnd);
    const auto span = [&d](DropoutTick from, DropoutTick to) {
        return long{d.ticks[to] - d.ticks[from]};
    };
    // The six intervals lie between consecutive ticks, start to paper through dropping to end, in
    // tick units.
    MDBG(LF_LV_TIME, "", "", "\n\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t\n", span(kTickStart, kTickPaper),
         span(kTickPaper, kTickList), span(kTickList, kTickStage), span(kTickStage, kTickStage2),
         span(kTickStage2, kTickDropping), span(kTickDropping, kTickEnd));
    return 0;
}

int32_t DropWithEngine(Dropout& d, int32_t mode, const uint8_t* mask, int32_t maskValue,
                       ACDColor* colours, int32_t count, const Keep& keep, uint8_t** out)
{
    // d.dpi travels as usR, which only names the debug dump's resolution. The record's
    // OutImage.OutMode decides whether *out gets grey or binarised bytes.
    return DoDropColor(d.src, d.width, d.height, d.dpi, mode, mask, maskValue, colours, count,
                       d.paper.r, d.paper.g, d.paper.b, keep.r, keep.g, keep.b, d.sensitivity, out,
                       d.pOutWidth, d.pOutHeight, d.ni, d.status);
}

int32_t DropIntoGray(Dropout& d, int32_t mode, const uint8_t* mask, int32_t maskValue,
                     ACDColor* colours, int32_t count, const Keep& keep, uint8_t* gray)
{
    uint16_t& outMode = d.ni->OutImage.OutMode;
    const uint16_t kept = outMode;
    // Forcing grey makes the engine write one byte per pixel into gray instead of binarising. The
    // caller's mode comes back whatever the engine returns, so gray must hold Pixels() bytes.
    outMode = kOutModeGray;
    const int32_t result = DropWithEngine(d, mode, mask, maskValue, colours, count, keep, &gray);
    outMode = kept;
    return result;
}

int32_t BinariseDrop(Dropout& d, const uint8_t* gray)
{
    // This keeps the engine's own binarising order: the record is described as a grey page before
    // DoScanEye reads it.
    DescribeGrayWorkPage(d.ni, d.width);
    return DoScanEye(*d.ppDes, gray, d.ni, static_cast<int32_t>(d.ni->InImage.Line), d.status);
}

}  // namespace dropout

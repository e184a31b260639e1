/*
 * Feeds strips of a picture through the engine's front. StripView points at a run of lines without
 * copying, and StripAnalysis turns it into analysis arguments. AnalyseHeld and FetchOutput make
 * each engine call inside a CdcEngineHold scope, and FetchOutput copies the engine's output block
 * into a picture before freeing it.
 */
#include "FrontSession.h"

#include <algorithm>

namespace croptest {

uint8_t* StripView::Data() const
{
    // The front takes writable pointers but only reads the strip.
    return const_cast<uint8_t*>(image->pixels.data()) + static_cast<size_t>(first) * Step();
}

FrontAnalysis StripAnalysis(const StripView& strip, int dpi)
{
    FrontAnalysis call(const_cast<qtxtest::RawImage&>(*strip.image), dpi);
    // The source starts first × Step() bytes into the picture, and the height is only the strip's
    // line count.
    call.pSrc = strip.Data();
    call.lSrcHeight = strip.count;
    call.byFillR = call.byFillG = call.byFillB = 0;
    return call;
}

LF_MSG AnalyseHeld(FrontAnalysis& call)
{
    CdcEngineHold hold;
    return call.Call();
}

FetchedOutput FetchOutput(const StripView& strip, const StripView& next, int requestLines, int dpi,
                          int width, int height)
{
    FetchedOutput o;
    const int components = strip.image->components;
    // The request lines are capped by the next strip's length: asking for 40 lines with a next
    // strip of 25 lines passes 25.
    const int reqLines = next.image == nullptr ? 0 : std::min(requestLines, next.count);
    uint8_t* block = nullptr;
    {
        CdcEngineHold hold;
        o.msg = cdcReadImage(strip.Data(), reqLines > 0 ? next.Data() : nullptr, &block,
                             8 * components, strip.image->width, strip.count, reqLines,
                             strip.Step(), dpi, dpi, &o.status);
    }
    if (o.msg == ERR_SUCCESS && block != nullptr && width > 0 && height > 0) {
        o.image.width = width;
        o.image.height = height;
        o.image.components = components;
        o.image.pixels.assign(block, block + static_cast<size_t>(width) * height * components);
    }
    // The block is freed on every path, including when the call failed or the copy was skipped.
    FreeMemory(block);
    return o;
}

}  // namespace croptest

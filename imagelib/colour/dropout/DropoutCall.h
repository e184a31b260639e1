// DropoutCall - one automatic colour dropout call: its state, its work
// blocks and the steps its roads share (the engine into the output or into
// a grey work image, the binarisation, the timing log), and the roads that
// live in units of their own.
#pragma once

#include "colour/dropout/ColorShading.h"
#include "colour/dropout/DropColor.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include "lumenforge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace dropout {

constexpr char kDropoutUnit[] = "AutoColorDropout";
constexpr uint32_t kDropoutLogLevel = 1;
constexpr int32_t kFilterList = 4;  // the caller's colours

// The ink kept by a drop.
struct Keep {
    int32_t r, g, b;
};
constexpr Keep kBlackInk{0, 0, 0};

// Ticks: start, paper colour, colour list, the two on entering the drop
// stage, start of dropping, end.
enum DropoutTick {
    kTickStart,
    kTickPaper,
    kTickList,
    kTickStage,
    kTickStage2,
    kTickDropping,
    kTickEnd,
    kTickCount
};

// One call's state. Work blocks are released with it; the output only
// when the call fails and allocated it.
struct Dropout {
    const uint8_t* src;
    int32_t width, height;
    uint16_t dpi;
    int32_t filter;  // the output record's ColorFilter
    bool fast;
    bool grayOut;
    int32_t sensitivity;
    uint8_t** ppDes;
    bool ownsOutput;
    uint32_t* pOutWidth;
    uint32_t* pOutHeight;
    NIDATA* ni;
    LF_STATUS* status;
    PaperColour paper;
    uint8_t* copy50;
    int32_t w50, h50;
    std::array<int32_t, kTickCount> ticks;
    std::vector<void*> work;

    ~Dropout()
    {
        for (void* block : work)
            FreeMemory(block);
    }
    int64_t Pixels() const { return int64_t{width} * height; }
    uint8_t* Work(uint64_t size)
    {
        void* block = LFAllocateSize(nullptr, std::max<uint64_t>(size, 1), LF_ALLOC_ZEROFILL);
        if (block != nullptr)
            work.push_back(block);
        return static_cast<uint8_t*>(block);
    }
    void Release(void* block)
    {
        work.erase(std::remove(work.begin(), work.end(), block), work.end());
        FreeMemory(block);
    }
    void Mark(DropoutTick t) { MGetTickCount(&ticks[t]); }
    // A failure after the output exists: a block of this call goes.
    int32_t Fail(int32_t code)
    {
        if (ownsOutput) {
            FreeMemory(*ppDes);
            *ppDes = nullptr;
            ownsOutput = false;
        }
        return code;
    }
};

// "[AutoColorDropout:<line>] <step> in: ".
void LogDropoutStep(int line, const char* step);
// The six-interval timing line; 0.
int32_t FinishDropout(Dropout& d);
// The engine on the page with the call's paper colour and sensitivity,
// writing through out (grey, or black and white by OutImage.OutMode).
int32_t DropWithEngine(Dropout& d, int32_t mode, const uint8_t* mask, int32_t maskValue,
                       ACDColor* colours, int32_t count, const Keep& keep, uint8_t** out);
// The engine into a grey work image, whatever the page goes out as.
int32_t DropIntoGray(Dropout& d, int32_t mode, const uint8_t* mask, int32_t maskValue,
                     ACDColor* colours, int32_t count, const Keep& keep, uint8_t* gray);
// The grey work page binarised into the output; the record then
// describes a grey page.
int32_t BinariseDrop(Dropout& d, const uint8_t* gray);

// The road that led to the grey stretch chooses its logs.
enum class StretchRoad { GreyOnly, EngineFoundPaper, NoDominantHue };
// Nothing to drop: the page's grey levels up to a point read off the
// 50-dpi copy's histogram stretched over 0 to 255, lighter ones white.
int32_t StretchGreyPage(Dropout& d, StretchRoad road);

// Filter 4: the caller's list (ended by 255, 255, 255; at most five
// colours) judged against the paper and dropped in hue groups, merged.
int32_t DropCallerColours(Dropout& d, const uint8_t* pInputColor);

}  // namespace dropout

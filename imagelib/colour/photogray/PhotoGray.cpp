// PhotoGray - the photo grey entry: work size, work image, the measuring
// step, the case analysis and the hand-back of the result.
//
//   PhotoGray(pDst, pSrc, width, height)   (colour/Colour.h)
//   ChooseWorkSize, Displacement
//
// The picture is measured on a work image whose longer side lies between
// 1000 and 2997 pixels (reduced by an integer step or enlarged by an
// integer factor), so the analysis costs the same whatever the scan size;
// only the final mapping and the copy touch every pixel of the picture.
#include "colour/Colour.h"

#include "colour/photogray/PhotoGray.h"
#include "frame/CreateBuffer.h"
#include "frame/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace photogray {

namespace {

constexpr uint32_t kWorkStep = 1000;     // longer work side from 1000 on
constexpr uint32_t kEnlargeTo = 2000;    // small pictures grow to at least this
constexpr uint32_t kMinWorkSide = 4;     // CheckEdge needs a quarter side of 1
constexpr uint32_t kMinWorkPixels = 15;  // Initial tests the last 15 pixels
constexpr double kDisplacementLog = 0.301;
constexpr int32_t kDumpDpi = 200;
constexpr uint32_t kNearWhiteLow = 250;  // 250..254 clamp to 250 in the top and bottom tenth

// Picture calls counted for the dump names and the page line.
uint32_t nPage = 0;

void DumpGray(const void* data, uint32_t width, uint32_t height, const char* stem)
{
    if ((nDebugLevel & LF_DEBUG_DUMPS) == 0)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "%s_%d.tif", stem, static_cast<int>(nPage));
    MDBG_IMG(data, static_cast<int32_t>(width), static_cast<int32_t>(height), LF_DUMP_GRAY,
             kDumpDpi, name);
}

void CopyPicture(uint8_t* pDst, const uint8_t* pSrc, uint64_t size)
{
    if (pDst != pSrc && size > 0)
        std::memcpy(pDst, pSrc, size);
}

// Values 250..254 become 250 in the first and last new_h / 10 rows, so
// a near-white scanner margin does not count as highlight detail.
void ClampNearWhite(uint8_t* work, uint32_t w, uint32_t h)
{
    const uint32_t band = h / 10;
    auto clampRows = [&](uint32_t first, uint32_t count) {
        uint8_t* p = work + static_cast<uint64_t>(first) * w;
        for (uint64_t i = 0; i < static_cast<uint64_t>(count) * w; ++i) {
            if (p[i] >= kNearWhiteLow && p[i] < 255)
                p[i] = kNearWhiteLow;
        }
    };
    clampRows(0, band);
    clampRows(h - band, band);
}

}  // namespace

WorkSize ChooseWorkSize(uint32_t width, uint32_t height)
{
    WorkSize ws{};
    const uint32_t m = std::max(width, height);
    ws.times = static_cast<int32_t>(m / kWorkStep);
    if (ws.times >= 1) {
        ws.new_w = width / static_cast<uint32_t>(ws.times);
        ws.new_h = height / static_cast<uint32_t>(ws.times);
    } else if (m > 0) {
        uint32_t f = kEnlargeTo / m;
        if (f > 1 && m * f < kEnlargeTo)
            ++f;
        ws.new_w = width * f;
        ws.new_h = height * f;
        ws.times = -static_cast<int32_t>(f);
    }
    ws.resolution_option = (height < kWorkStep || width < kWorkStep) ? -1 : 0;
    return ws;
}

int32_t Displacement(uint32_t width)
{
    const double ratio = std::max(1.0, static_cast<double>(width) / kWorkStep);
    return static_cast<int32_t>(std::log(ratio) / kDisplacementLog);
}

}  // namespace photogray

using namespace photogray;

int32_t PhotoGray(uint8_t* pDst, uint8_t* pSrc, uint32_t width, uint32_t height)
{
    const uint64_t size = static_cast<uint64_t>(width) * height;
    int32_t t0 = 0;
    MGetTickCount(&t0);
    ++nPage;
    DumpGray(pSrc, width, height, "PGInput");
    MDBG(kLvOut, "", kLogPrefix, "Page: %d \n", static_cast<int>(nPage));
    MDBG(kLvOut, "", kLogPrefix, "=>[%s:%d] %s in \n", kUnitGrayQuality, __LINE__, __func__);
    // The time line ends in "\n" or " \n", by the path taken.
    auto timeLine = [&](const char* end) {
        int32_t t1 = t0;
        MGetTickCount(&t1);
        MDBG(LF_LV_TIME, "", kLogPrefix, "[%s:%d] Time= %ld ms%s", kUnitGrayQuality, __LINE__,
             static_cast<long>(t1 - t0), end);
    };

    const WorkSize ws = ChooseWorkSize(width, height);
    const uint64_t new_size = static_cast<uint64_t>(ws.new_w) * ws.new_h;
    MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] times=%d,new_w=%d,new_h=%d,new_size=%d\n",
         kUnitGrayQuality, __LINE__, ws.times, static_cast<int>(ws.new_w),
         static_cast<int>(ws.new_h), static_cast<int>(new_size));

    // Pictures too small to measure (an empty side, a work image without
    // a quarter side for the border profiles or without the last pixels
    // that Initial tests) are handed back unchanged.
    if (ws.new_w < kMinWorkSide || ws.new_h < kMinWorkSide || new_size < kMinWorkPixels) {
        CopyPicture(pDst, pSrc, size);
        MDBG(kLvOut, "", kLogPrefix, "<=[%s:%d] %s out(return value=0)\n", kUnitGrayQuality,
             __LINE__, __func__);
        return 0;
    }

    State s;
    if (MUCCreateArray(static_cast<int>(new_size), &s.work) == 0) {
        MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] uCopyInput ok.\n", kUnitGrayQuality, __LINE__);
        CopyPicture(pDst, pSrc, size);
        MDBG(kLvOut, "", kLogPrefix, "<=[%s:%d] %s out(return value=1) \n", kUnitGrayQuality,
             __LINE__, __func__);
        timeLine(" \n");
        return 1;
    }
    MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] uCopyInput fail.\n", kUnitGrayQuality, __LINE__);
    MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] Before Enlarge function.\n", kUnitGrayQuality,
         __LINE__);
    s.new_w = ws.new_w;
    s.new_h = ws.new_h;
    s.picture = pSrc;
    s.size = size;
    s.resolution_option = ws.resolution_option;

    ReduceEnlarge({pSrc, s.work, width, height, s.new_w, s.new_h, ws.times});
    MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] After Enlarge function.\n", kUnitGrayQuality,
         __LINE__);
    DumpGray(s.work, s.new_w, s.new_h, "PGReduceEnlarge");

    // The corners are only measured (and logged).
    uint32_t corners[kCornerRecordSize] = {};
    if (CutCorner(s.work, corners, s.new_h, s.new_w) == 0)
        CutCornerBlack(s.work, corners, s.new_h, s.new_w);

    ClampNearWhite(s.work, s.new_w, s.new_h);
    s.displacement = Displacement(width);

    Case reached = Case::Fallback;
    if (Initial(s, 0)) {
        const Levels& lv = s.levels;
        MDBG(kLvCase, "", kLogPrefix,
             "[%s:%d] top=%d,top_highlight=%d,LevelBeg=%d,LevelEnd=%d,OriTopHigh=%d,OriTop=%d\n",
             kUnitGrayQuality, __LINE__, lv.top, lv.top_highlight, lv.LevelBeg, lv.LevelEnd,
             lv.OriTopHigh, lv.OriTop);
        reached = AnalyseCases(s);
    }

    // pSrc holds the result now, or is unchanged after a fallback.
    CopyPicture(pDst, pSrc, size);
    const bool fallback = reached == Case::Fallback;
    const int32_t result = fallback ? 1 : 0;
    MDBG(kLvOut, "", kLogPrefix, "<=[%s:%d] %s out(return value=%d)%s", kUnitGrayQuality, __LINE__,
         __func__, static_cast<int>(result), fallback ? s.fallbackOutEnd : "\n");
    DumpGray(pDst, width, height, "PGOutput");
    timeLine(fallback ? s.fallbackTimeEnd : "\n");
    MUCDeleteArray(&s.work);
    return result;
}

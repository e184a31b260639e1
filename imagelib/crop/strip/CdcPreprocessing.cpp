// The strip is read in place: the carried lines and the strip meet only in
// the resampler's line table. Every block this call keeps is stored in the
// records as soon as it exists, so one clean-up serves every exit.
#include "crop/strip/CdcPreprocessing.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcBadPixelBlock.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcBadPixels.h"
#include "crop/strip/CdcEdgeErase.h"
#include "crop/strip/CdcEdges.h"
#include "crop/strip/CdcInitPositions.h"
#include "crop/strip/CdcLinePairs.h"
#include "crop/strip/CdcResize.h"

#include "frame/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr uint32_t kLogLevel = kCdcLogHelper;
constexpr int32_t kSampleResolution = 100;
// Strips shorter or narrower than this many inches end as CDC_WARNING before any work; for
// example, 200 pixels at 300 dpi is 0.67 inch and is refused.
constexpr double kLeastStripInch = 0.8;
constexpr int32_t kMostDimension = 65535;
// Share of the carried lines used: this base plus this much per unit of
// the last angle's tangent.
constexpr double kContextBase = 0.6;
// Run turns these into the share 0.6 + 0.4 * |tan(last angle)|. A level document uses 0.6 of the
// carried lines and one turned 45 degrees uses all of them. JoinCarriedLines caps the count at the
// lines carried, so a larger share adds nothing.
constexpr double kContextPerTangent = 0.4;
// Margin below the previous document's bottom that is erased, inch.
constexpr double kBottomMarginPageInch = 0.15;
constexpr double kBottomMarginInch = 0.33;
// In page mode a previous document turned less than this (degrees) is
// erased without a margin.
constexpr double kLevelAngle = 1.0;
// In page mode the previous bottom is counted from this far above the
// strip, inch.
constexpr double kPageBottomLeadInch = 0.6;
// Line-pairs re-measurement: lines (inch) and the step threshold's least
// value and lead over the vertical difference.
constexpr double kRemeasureInch = 0.08;
constexpr int32_t kCompensateLead = 4;
// The re-measurement threshold is max(BackgroundLumVDiff + 4, 11). A vertical difference of 5
// gives 11, and one of 10 gives 14.
constexpr int32_t kCompensateLeast = 11;
// Bad-column detection: gradient threshold min(BackgroundLumVDiff, most)
// less this, at least the least.
constexpr int32_t kBadColumnMostDiff = 14;
constexpr int32_t kBadColumnDiffLess = 2;
// The bad-column threshold is max(min(BackgroundLumVDiff, 14) - 2, 7). A difference of 20 gives
// 12, and one of 6 gives 7.
constexpr int32_t kBadColumnLeastThreshold = 7;
constexpr uint32_t kDumpLevel = 5;

// Returns null when the block cannot be had, after logging its size; the caller chooses the
// result.
uint8_t* AllocateLogged(const CdcLogSite& site, uint64_t bytes)
{
    auto* block = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, bytes));
    if (block == nullptr)
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(bytes));
    return block;
}

// A view of the caller's strip, read in place and never freed here.
struct Strip {
    const uint8_t* pixels;
    int32_t bits;
    int32_t width;
    int32_t lines;
    int32_t step;
    // 8 bits give 1 byte and 24 bits give 3; cdcPreprocessing does not check the depth itself.
    int32_t bytesPerPixel() const { return bits / 8; }
};

// The sample, chrominance sample and edge map with their geometry.
class Preprocessor {
public:
    Preprocessor(const CdcLogSite& site, CDCBackground* pBg, CDCInputInfo* pIn, CDCInfo* pInfo,
                 const Strip& strip, double detectSideRange)
        : site_(site), bg_(*pBg), in_(*pIn), info_(*pInfo), strip_(strip),
          sideRange_(detectSideRange), side_(cdcSide(pIn->IsRearSide))
    {}
    // Copying is deleted because chr_ is owned here, and two copies would free it twice.
    ~Preprocessor() { FreeMemory(chr_); }  // the chrominance lives only during the call
    Preprocessor(const Preprocessor&) = delete;
    Preprocessor& operator=(const Preprocessor&) = delete;

    int Run();

private:
    bool LinePairs() const { return cdcProfileFits(bg_, side_, strip_.width); }
    bool WithChrominance() const { return strip_.bits == 24 && bg_.DoUseBackgroundChr != 0; }
    // Marks the side for a reset. Run uses it for failures of the resize geometry, the resampler
    // and the edge detectors, but not for allocation failures.
    int Fail(int result)
    {
        info_.nNeedReset[side_] = 1;
        return result;
    }

    void JoinCarriedLines(double factor);
    void CompensateLinePairs();
    void DetectBadColumns();
    int AllocateSamples();
    int Resample();
    int AllocateEdgeMap();
    int DetectEdges();
    void RemovePreviousBottom(double margin);

    const CdcLogSite site_;  // log lines name the caller
    CDCBackground& bg_;
    CDCInputInfo& in_;
    CDCInfo& info_;
    const Strip strip_;
    const double sideRange_;
    const int side_;
    bool linePairs_ = false;
    // The sample's width and rows, the extra rows below them (width_ / 2) and the origin position
    // given by cdcGetResizeInfo; the edge map and the records take their geometry from these.
    int32_t width_ = 0, height_ = 0, extra_ = 0, originPos_ = 0;
    uint8_t* chr_ = nullptr;
};

// nExtraTopLines ends 0 when the side carries nothing, else round(carried * factor) capped at
// carried; 100 carried lines with factor 0.6 give 60.
void Preprocessor::JoinCarriedLines(double factor)
{
    in_.nExtraTopLines = 0;
    const int32_t carried = cdcCarriedLines(in_, side_, strip_.step);
    if (carried > 0)
        in_.nExtraTopLines = std::min(carried, cdcRound(carried * factor));
}

void Preprocessor::CompensateLinePairs()
{
    cdcLogLine(site_, kLogLevel, "cdcCompensateLinePairBackground\n");
    // The new profile goes into pBgLineCopy, measured over round(YResolution * 0.08) lines, which
    // is 24 lines at 300 dpi.
    const int result = cdcCompensateLinePairsBg(
        bg_.pBgLine[side_], bg_.pBgLineCopy[side_], strip_.pixels, strip_.bytesPerPixel(), 8,
        strip_.width, strip_.lines, strip_.step, in_.XResolution, in_.YResolution,
        cdcRound(in_.YResolution * kRemeasureInch),
        std::max(bg_.BackgroundLumVDiff[side_] + kCompensateLead, kCompensateLeast));
    // A failure here only logs: the run goes on with whatever pBgLineCopy then holds.
    if (result == CDC_NO_BACKGROUND || result < 1)
        cdcLogLine(site_, kLogLevel, "Do calibration failed!! But still continue following.\n");
}

void Preprocessor::DetectBadColumns()
{
    const int32_t threshold =
        std::max(std::min(bg_.BackgroundLumVDiff[side_], kBadColumnMostDiff) - kBadColumnDiffLess,
                 kBadColumnLeastThreshold);
    // The side range goes in as strip pixels, round(XResolution * DetectSideRange). This runs
    // before Resample, which reads pBadPixelPos.
    cdcGetBadPixels_8u(in_.IsPageMode, bg_.nIsSideBgEven[side_],
                       cdcRound(in_.XResolution * sideRange_), strip_.pixels, in_.pBadPixelMap,
                       in_.pBadPixelPos, strip_.bytesPerPixel(), 8, strip_.width, strip_.lines,
                       strip_.step, in_.XResolution, in_.YResolution, threshold, in_.XResolution);
}

// Each block is stored in the records as soon as it exists. On the first failure this returns
// CDC_NO_MEMORY and leaves the earlier blocks for the caller's release.
int Preprocessor::AllocateSamples()
{
    if (linePairs_) {
        const uint64_t bytes = sizeof(int32_t) * static_cast<uint64_t>(width_);
        info_.pnSmpLineBg = reinterpret_cast<int32_t*>(AllocateLogged(site_, bytes));
        cdcLogLine(site_, kLogLevel, "pInfo->pnSmpLineBg=%p\n",
                   static_cast<void*>(info_.pnSmpLineBg));
        if (info_.pnSmpLineBg == nullptr)
            return CDC_NO_MEMORY;
        info_.pnSmpLineComBg = reinterpret_cast<int32_t*>(AllocateLogged(site_, bytes));
        cdcLogLine(site_, kLogLevel, "pInfo->pnSmpLineComBg=%p\n",
                   static_cast<void*>(info_.pnSmpLineComBg));
        if (info_.pnSmpLineComBg == nullptr)
            return CDC_NO_MEMORY;
    }
    // The sample holds the extra rows below the sample height; 850 columns, 1100 rows and 425
    // extra rows take 850 * 1525 bytes.
    const uint64_t sampleBytes = static_cast<uint64_t>(width_) *
                                 (static_cast<uint64_t>(height_) + static_cast<uint64_t>(extra_));
    info_.pSmpImage = AllocateLogged(site_, sampleBytes);
    cdcLogLine(site_, kLogLevel, "pScaledImageLum=%p\n", static_cast<void*>(info_.pSmpImage));
    if (info_.pSmpImage == nullptr)
        return CDC_NO_MEMORY;
    if (WithChrominance()) {
        chr_ = AllocateLogged(site_, sampleBytes);
        cdcLogLine(site_, kLogLevel, "pScaledImageChr=%p\n", static_cast<void*>(chr_));
        if (chr_ == nullptr)
            return CDC_NO_MEMORY;
    }
    return CDC_SUCCESS;
}

int Preprocessor::Resample()
{
    const int32_t extraLines = in_.nExtraTopLines;
    const uint8_t* carried =
        extraLines > 0 ? in_.pTopExImage[side_] +
                             static_cast<uint64_t>(in_.nTopExImageLines[side_] - extraLines) *
                                 static_cast<uint64_t>(strip_.step)
                       : nullptr;
    // The line-pairs profiles go in only when the side's profile fits this strip; otherwise null
    // is passed.
    const int result = cdcResizeFromTwoInputs(
        bg_.DoUseBackgroundChr, carried, strip_.pixels, in_.pBadPixelPos, info_.pSmpImage, chr_,
        bg_.IsLinePair[side_], linePairs_ ? bg_.pBgLine[side_] : nullptr, info_.pnSmpLineBg,
        linePairs_ ? bg_.pBgLineCopy[side_] : nullptr, info_.pnSmpLineComBg, strip_.bits,
        strip_.width, extraLines, strip_.lines, strip_.step, width_, height_, width_,
        kSampleResolution, info_.fScaleX, info_.fScaleY);
    // Any result of 1 or more is passed back as success.
    if (result < 1)
        return result;
    MDBG_IMGLv(kDumpLevel, info_.pSmpImage, width_, height_, kSampleResolution, kSampleResolution,
               LF_DUMP_GRAY, "LFDeskewCropCont_ScaledImage_Lum.tif");
    if (chr_ != nullptr)
        MDBG_IMGLv(kDumpLevel, chr_, width_, height_, kSampleResolution, kSampleResolution,
                   LF_DUMP_GRAY, "LFDeskewCropCont_ScaledImage_Chr.tif");
    return result;
}

int Preprocessor::AllocateEdgeMap()
{
    // The geometry is recorded before the map is allocated, so the exit log shows it even when
    // allocation fails.
    info_.nIsContinued = in_.nIsNewPage == 0 ? 1 : 0;
    // The carried lines measured in sample rows: 60 carried lines at 300 dpi (fScaleY 3) start the
    // strip at sample row 20.
    info_.nSmpOriginLine = cdcRound(in_.nExtraTopLines / info_.fScaleY);
    info_.SampleWidth = width_;
    info_.SampleHeight = height_;
    info_.SmpHeightExtra = extra_;
    info_.nScaleOriginPos = originPos_;
    info_.nSmpWidthStep = width_;
    info_.SampleResolution = kSampleResolution;
    // The map has a kCdcEdgeMargin border on every side; the origin sits that many rows down and
    // that many bytes in.
    const int64_t step = static_cast<int64_t>(width_) + 2 * kCdcEdgeMargin;
    const int64_t rows = static_cast<int64_t>(height_) + extra_ + 2 * kCdcEdgeMargin;
    const int64_t size = rows * step;
    const int64_t originOffset = kCdcEdgeMargin * step + kCdcEdgeMargin;
    // The record keeps the geometry in 32 bits: a larger map is refused
    // like an exhausted heap.
    if (size > std::numeric_limits<int32_t>::max()) {
        cdcLogLine(site_, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(size));
        return CDC_NO_MEMORY;
    }
    info_.nEdgeWidthStep = static_cast<int32_t>(step);
    info_.nEdgeOriginOffset = static_cast<int32_t>(originOffset);
    info_.nEdgeBlockSize = static_cast<int32_t>(size);
    info_.pEdgeBlock = AllocateLogged(site_, static_cast<uint64_t>(size));
    if (info_.pEdgeBlock == nullptr)
        return CDC_NO_MEMORY;
    // The border and every cell the detectors leave alone stay 0.
    std::fill(info_.pEdgeBlock, info_.pEdgeBlock + size, uint8_t{0});
    info_.pEdgeOrigin = info_.pEdgeBlock + originOffset;
    cdcLogLine(site_, kLogLevel, "pInfo->pEdgeOrigin=%p\n", static_cast<void*>(info_.pEdgeOrigin));
    return CDC_SUCCESS;
}

int Preprocessor::DetectEdges()
{
    int result;
    // The fuller detector runs when horizontal detection or the luminance background is wanted;
    // otherwise only cdcGetDocEdgesV runs. The side range is given in sample pixels,
    // round(DetectSideRange * 100).
    if (bg_.DoDetectHorizontal[side_] != 0 || bg_.DoUseBackgroundLum != 0) {
        result = cdcGetDocEdges(
            bg_.DoUseBackgroundLum, bg_.DoDetectHorizontal[side_], bg_.nIsSideBgEven[side_],
            cdcRound(sideRange_ * kSampleResolution), info_.pSmpImage, width_, height_, width_,
            info_.pEdgeOrigin, width_, height_, info_.nEdgeWidthStep, bg_.nIsBgReady[side_],
            bg_.backgroundVal[side_], bg_.BackgroundLumDiff[side_], bg_.BackgroundLumVDiff[side_],
            bg_.backgroundValL[side_], bg_.backgroundValR[side_], bg_.IsLinePair[side_],
            info_.pnSmpLineBg, info_.pnSmpLineComBg);
    } else {
        result = cdcGetDocEdgesV(info_.pSmpImage, width_, height_, width_, info_.pEdgeOrigin,
                                 width_, height_, info_.nEdgeWidthStep, bg_.nIsBgReady[side_],
                                 bg_.backgroundVal[side_], bg_.BackgroundLumDiff[side_],
                                 bg_.IsLinePair[side_]);
    }
    // Chrominance edges are written into the same map, and only after the luminance pass succeeded
    // on a 24-bit strip.
    if (result == CDC_SUCCESS && chr_ != nullptr)
        result =
            cdcGetDocEdgesChrominance(chr_, width_, height_, width_, info_.pEdgeOrigin, width_,
                                      height_, info_.nEdgeWidthStep, bg_.BackgroundChrDiff[side_]);
    return result;
}

void Preprocessor::RemovePreviousBottom(double margin)
{
    const double angle = info_.dAngleLast[side_];
    // The last document's bottom corners are scaled to sample rows by fScaleY.
    const int32_t left = cdcRound(info_.nLastImageBottomLeftPos[side_] / info_.fScaleY);
    const int32_t right = cdcRound(info_.nLastImageBottomPos[side_] / info_.fScaleY);
    int32_t base;
    if (in_.IsPageMode == 0) {
        // Outside page mode nothing is erased when no lines were carried, since the previous
        // bottom lies in them.
        if (in_.nExtraTopLines <= 0)
            return;
        base = info_.nSmpOriginLine;
    } else {
        // Counted 60 sample rows above the origin: an origin of 20 gives base -40. A page turned
        // less than 1 degree is erased with no margin.
        base = info_.nSmpOriginLine - cdcRound(kPageBottomLeadInch * kSampleResolution);
        if (std::fabs(angle) < kLevelAngle)
            margin = 0.0;
    }
    cdcRemoveLastEdgeBottom(info_.pEdgeOrigin, width_, height_, info_.nEdgeWidthStep,
                            kSampleResolution, angle, base + left, base + right, margin);
}

// The order matters. nExtraTopLines must be set before cdcGetResizeInfo counts the lines.
// pBgLineCopy and the bad-column positions must exist before Resample reads them. fScaleY must be
// set before AllocateEdgeMap converts the origin line.
int Preprocessor::Run()
{
    const double factor =
        kContextBase +
        kContextPerTangent * std::fabs(std::tan(cdcRadians(info_.dAngleLast[side_])));
    const double margin = in_.IsPageMode != 0 ? kBottomMarginPageInch : kBottomMarginInch;

    JoinCarriedLines(factor);
    if (!cdcNewBadPixelBlock(&in_, strip_.width)) {
        cdcLogLine(site_, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(cdcBadPixelBlockSize(strip_.width, in_.XResolution)));
        return CDC_NO_MEMORY;
    }
    linePairs_ = LinePairs();
    if (linePairs_)
        CompensateLinePairs();
    if (bg_.IsLinePair[side_] == 0 && info_.DisableDetectBadPixels == 0)
        DetectBadColumns();

    info_.fScaleX = static_cast<float>(in_.XResolution) / kSampleResolution;
    info_.fScaleY = static_cast<float>(in_.YResolution) / kSampleResolution;
    int result =
        cdcGetResizeInfo(strip_.width, strip_.lines + in_.nExtraTopLines, in_.nExtraTopLines,
                         &width_, &height_, &originPos_, info_.fScaleX, info_.fScaleY);
    if (result < 1)
        return Fail(result);
    // Half the sample width is added as extra rows below; a sample 850 wide gets 425.
    extra_ = width_ / 2;

    result = AllocateSamples();
    if (result < 1)
        return result;
    result = Resample();
    if (result < 1)
        return Fail(result);
    result = AllocateEdgeMap();
    if (result < 1)
        return result;
    result = DetectEdges();
    if (result != CDC_SUCCESS)
        return Fail(result);
    // Only a continued strip erases the previous document's bottom.
    if (in_.nIsNewPage == 0)
        RemovePreviousBottom(margin);
    // Its result becomes the call's result, so CDC_NO_EDGE can end a run that otherwise succeeded.
    return cdcFindInitPositions(&info_);
}

}  // namespace

int cdcPreprocessing(CDCBackground* pBg, CDCInputInfo* pIn, CDCInfo* pInfo, const uint8_t* pixels,
                     int BitsPerPixel, int width, int lines, int WidthStep, double DetectSideRange)
{
    CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "In\n");
    // Each call starts by releasing the last call's bad-pixel block and sample.
    cdcReleaseBadPixelBlock(pIn);
    cdcReleaseSample(pInfo);

    int result;
    const int32_t xRes = pIn->XResolution, yRes = pIn->YResolution;
    // The checks run in this order so the divisions below never see a resolution under 1. A null
    // strip short-circuits before dividing, and otherwise both resolutions were checked.
    if (pixels != nullptr && (xRes < 1 || yRes < 1)) {
        CDC_LOG(kCdcLogError, kCdcUnitFindBoundary, "Error!! Wrong parameters.\n");
        result = CDC_BAD_PARAMETER;
    } else if (pixels == nullptr || static_cast<float>(width) / xRes < kLeastStripInch ||
               static_cast<float>(lines) / yRes < kLeastStripInch) {
        CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "Warning!! Too small document.\n");
        result = CDC_WARNING;
    } else if (lines > kMostDimension || width > kMostDimension) {
        CDC_LOG(kCdcLogError, kCdcUnitFindBoundary, "Error!! Wrong parameters.\n");
        result = CDC_NOT_SUPPORTED;
    } else if (static_cast<int64_t>(WidthStep) < static_cast<int64_t>(width) * (BitsPerPixel / 8)) {
        CDC_LOG(kCdcLogError, kCdcUnitFindBoundary, "Error!! Wrong parameters.\n");
        result = CDC_BAD_PARAMETER;
    } else {
        Preprocessor run(CDC_LOG_SITE(kLogLevel, kCdcUnitFindBoundary, ""), pBg, pIn, pInfo,
                         Strip{pixels, BitsPerPixel, width, lines, WidthStep}, DetectSideRange);
        result = run.Run();
    }

    // Only a memory failure releases the sample here; other failures keep what was allocated.
    if (result == CDC_NO_MEMORY)
        cdcReleaseSample(pInfo);
    const CdcLogSite out = CDC_LOG_SITE(kLogLevel, kCdcUnitFindBoundary, "Out");
    // Logged for every result, including early exits where Run never set these fields. The edge
    // origin is kCdcEdgeMargin in both directions.
    LFLogArguments(out, {{"SampleWidth", pInfo->SampleWidth},
                         {"SampleHeight", pInfo->SampleHeight},
                         {"SmpHeightExtra", pInfo->SmpHeightExtra},
                         {"nScaleOriginPos", pInfo->nScaleOriginPos},
                         {"SampleResolution", pInfo->SampleResolution},
                         {"EdgeOriginX", kCdcEdgeMargin},
                         {"EdgeOriginY", kCdcEdgeMargin},
                         {"Info->nDocPos_Top", pInfo->nDocPos_Top},
                         {"Info->nDocPos_Left", pInfo->nDocPos_Left},
                         {"Info->nDocPos_Right", pInfo->nDocPos_Right},
                         {"Info->nDocPos_Bottom", pInfo->nDocPos_Bottom}});
    CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "MSGOut: %d\n", result);
    return result;
}

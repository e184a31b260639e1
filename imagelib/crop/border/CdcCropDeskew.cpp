// Method: the skew is measured first (or taken, negated, from the front
// when the rear's deskew refers to it); the rotated-border evidence of the
// image sides is collected for that skew, and the left, right, top and
// bottom border searches run in this order, each seeing the borders found
// before it. Before the bottom search, edges that the next document or the
// end-of-page gap left below this one are erased. The border is then
// finished (CdcBorderFinish.h); a document under the least extent keeps
// the preprocessing box. Lengths below are sample pixels of R pixels an
// inch unless said otherwise.
#include "crop/border/CdcCropDeskew.h"

#include "crop/border/CdcBorderFinish.h"
#include "crop/border/CdcBorderSearch.h"
#include "crop/border/CdcBottomCleaning.h"
#include "crop/border/CdcCroppingSide.h"
#include "crop/border/CdcCroppingTopBottom.h"
#include "crop/border/CdcReferFront.h"
#include "crop/border/CdcRequestLines.h"
#include "crop/border/CdcRotatedBorder.h"
#include "crop/border/CdcSkewAngle.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Step traces go out at the settings level; the result line and the early bad-parameter result of
// cdcCropDeskew go out at the helper level.
constexpr uint32_t kLogLevel = kCdcLogSettings;
constexpr uint32_t kResultLevel = kCdcLogHelper;

constexpr uint32_t kBorderMask = 240;
constexpr uint8_t kAllEdgeBits = 0xF0;
constexpr uint8_t kGradientBits = 0xC0;
// Fixed-point fraction bits handed to every border search for its per-row turn offsets.
constexpr int kFractionBits = 12;
// Degrees of skew at or beyond which a side search whose edges touch the image side takes its
// point toward the corner the skew points to, instead of the middle listed row.
constexpr float kSideAngleLimit = 0.1f;
constexpr double kSearchExtension = 0.3;  // inch below the gap that the searches also cover
constexpr float kSkewBinWidth = 0.1f;
constexpr int32_t kSkewPointsPerLine = 2;
constexpr int32_t kSkewWindow = 3;

// Truncates toward zero, unlike cdcRound: Trunc(0.9f * 100) is 89, where rounding would give 90.
int32_t Trunc(double x)
{
    return static_cast<int32_t>(x);
}

// The arguments of one call.
struct CoreCall {
    int nIsBgReady, backgroundVal, backgroundLumDiff;
    bool useBackgroundLum;
    // The int flags of cdcCropDeskew as bools, each true for any nonzero argument.
    bool carrier, detectTop, detectBottom, newPage, pageMode, detectHorizontal;
    // Indexes nNeedReset and dAngleLast; the code treats 0 as the front side and 1 as the rear
    // side.
    int side;
    CDCInfo* info;
    int width, height;
    // End-of-page gap in inches.
    double gap;
};

// The mode constants and everything derived from them, once per call.
struct CoreConstants {
    double kTall, kSide, kExtent, kTop;
    int32_t R, edgeLen, G, angleSpan, listRows, listCols, probe, minHits, inset, sideThreshold;
    int32_t shadowRows, rows4, shadowRun, shadowSteps, window, topStep, windowHits, topWin;
    int32_t cornerRun, rowHits, totalHits, span5, cornerTolerance, edge15, newPageRows;
    int32_t leastHeight, leastWidth;

    // Everything is in sample pixels of R per inch. With R = 100, gap 0.5 and no horizontal
    // detection: G = 8, angleSpan = 5, half = 80 so listRows = H + 160, probe = 4, inset = 2,
    // window = 12, and sideThreshold = 160 (80 when the sample is under 5 inches high).
    CoreConstants(const CDCInfo& info, const CoreCall& call)
    {
        const bool carrier = call.carrier;
        const bool detectHorizontal = call.detectHorizontal;
        const bool newPage = call.newPage;
        const bool pageMode = call.pageMode;
        kTall = carrier ? 1.45 : 1.2;
        // The float literals are widened as floats, so these factors differ from their decimals in
        // the last digits, and truncations below can land one lower: carrier leastHeight at R =
        // 100 is 89, not 90.
        kSide = carrier ? 1.0 : static_cast<double>(0.8f);
        kExtent = carrier ? static_cast<double>(0.9f) : static_cast<double>(0.8f);
        kTop = carrier ? 0.2 : static_cast<double>(0.16f);
        R = info.SampleResolution;
        const int32_t W = info.SampleWidth;
        const int32_t H = info.SampleHeight;
        // A document spanning more than 7 inches of sample rows gets the longer skew edge length.
        const bool tall = static_cast<double>(info.nDocPos_Bottom - info.nDocPos_Top) / R > 7.0;
        const bool isShort = static_cast<double>(H) / R < 5.0;
        edgeLen = Trunc(kTall * (tall ? 0.9 : 0.6) * R);
        G = cdcRound(0.08 * R);
        const double P = G;
        const double heightK = isShort ? 0.5 : 1.0;
        const double horizK = detectHorizontal ? 0.4 : 0.25;
        const double topK = P * (pageMode && newPage ? 0.32 : 0.4);
        const double topRatio = isShort ? 0.4 : kSide;
        // totalHits keeps its full size only when a background level is ready and at most 96;
        // otherwise it is scaled by 0.6.
        const double darkK = call.nIsBgReady != 0 && call.backgroundVal <= 96 ? 1.0 : 0.6;
        const bool brightBg = detectHorizontal && call.nIsBgReady != 0 && call.backgroundVal >= 97;
        angleSpan = cdcRound(0.05 * R);
        // listRows and listCols cover the sample plus gap and 0.3 inch beyond it on both ends, the
        // most rows or columns a search can list.
        const int32_t half = Trunc(R * (call.gap + kSearchExtension));
        listRows = 2 * half + H;
        listCols = 2 * half + W;
        probe = std::max(cdcRound(P * 0.5), 2);
        // Non-carrier at R = 100 with probe 4: Trunc(360 × 0.8f) = 288; carrier: Trunc(360 × 0.9f)
        // = 323, because 0.9f is just under 0.9.
        minHits = Trunc(R * probe * 0.9 * kExtent);
        inset = cdcRound(P * 0.3);
        // The inner product is rounded before the short-sample halving, so both steps round: 160
        // becomes 80.
        sideThreshold = cdcRound(cdcRound(R * kExtent * P * horizK) * heightK);
        shadowRows = cdcRound(0.24 * R);
        rows4 = cdcRound(0.04 * R);
        shadowRun = cdcRound(0.03 * R);
        shadowSteps = cdcRound(0.02 * R);
        window = G + rows4;
        const int32_t topFirst = cdcRound(0.12 * R);
        topStep = cdcRound(P * 0.2);
        windowHits = isShort ? cdcRound(topK * 0.4 * R) : cdcRound(topK * kSide * R);
        topWin = cdcRound(R * P * 0.4 * topRatio);
        cornerRun = cdcRound(R * kTop);
        rowHits = cdcRound(topWin * 0.12);
        totalHits = cdcRound(topWin * shadowRows * darkK / P);
        span5 = cdcRound(angleSpan);
        // A bright background with horizontal detection widens the corner tolerance from 0.04 to
        // 0.12 inch.
        cornerTolerance = brightBg ? topFirst : rows4;
        edge15 = cdcRound(0.15 * R);
        // A new page searches the top over 1 inch of rows, otherwise 0.3 inch.
        newPageRows = cdcRound(R * (newPage ? 1.0 : 0.3));
        // The least extents the finishing steps accept; below them the document keeps the
        // preprocessing box in that direction.
        leastHeight = Trunc(kExtent * R);
        leastWidth = Trunc(kSide * R);
    }
};

// The skew as the searches use it.
struct Skew {
    bool found = false;
    double angle = 0.0;
    double cosine = 1.0;
    double sine = 0.0;
    double tangent = 0.0;

    // Keeps the angle as measured, but the cosine, sine and tangent belong to the turn by
    // -degrees. found becomes true even for 0 degrees, while a default Skew means angle 0 with the
    // identity turn.
    void Set(double degrees)
    {
        found = true;
        angle = degrees;
        const double turn = cdcRadians(-degrees);
        cosine = std::cos(turn);
        sine = std::sin(turn);
        tangent = std::tan(turn);
    }
};

// The carrier-mode copy of the edge block, put back and freed on every way out.
class EdgeMapKeeper {
public:
    EdgeMapKeeper() = default;
    EdgeMapKeeper(const EdgeMapKeeper&) = delete;
    EdgeMapKeeper& operator=(const EdgeMapKeeper&) = delete;
    ~EdgeMapKeeper() { Restore(); }

    // Copies size bytes of block; on failed allocation returns false with nothing kept. Analyse
    // calls it at most once per keeper.
    bool Keep(uint8_t* block, uint64_t size)
    {
        copy_ = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
        if (copy_ == nullptr)
            return false;
        std::memcpy(copy_, block, size);
        block_ = block;
        size_ = size;
        return true;
    }
    // Writes the copy back over the block, so after Keep, each return from Analyse (the keeper's
    // destructor) leaves the carrier map as it was on entry, undoing the bottom cleaning.
    void Restore()
    {
        if (copy_ != nullptr)
            std::memcpy(block_, copy_, size_);
        cdcReleaseBlock(copy_);
    }

private:
    uint8_t* copy_ = nullptr;
    uint8_t* block_ = nullptr;
    uint64_t size_ = 0;
};

// Logs the eight border coordinates in top, left, right, bottom order, with the given direction
// tag.
void LogBorder(const CdcLogSite& site, const char* direction, const CDCInfo& info)
{
    const struct {
        const char* name;
        int32_t value;
    } points[] = {{"T_X", info.nBorderPos_T_X}, {"T_Y", info.nBorderPos_T_Y},
                  {"L_X", info.nBorderPos_L_X}, {"L_Y", info.nBorderPos_L_Y},
                  {"R_X", info.nBorderPos_R_X}, {"R_Y", info.nBorderPos_R_Y},
                  {"B_X", info.nBorderPos_B_X}, {"B_Y", info.nBorderPos_B_Y}};
    for (const auto& p : points)
        cdcLogLine(site, kLogLevel, "%s: Cropping-Info->nBorderPos_%s=%d\n", direction, p.name,
                   p.value);
}

// Whether this side's measured angle is kept for the rear, and
// the refer-front bookkeeping.
bool ReferFrontBookkeeping(CDCInfo& info, bool newPage, int side)
{
    // Without deskew referring to the front, nothing is kept; a new page only clears the
    // refer-front state.
    if (info.DoDeskewReferFront == 0) {
        if (newPage) {
            info.nLastSideRear = 0;
            info.nHasFrontAngle = 0;
        }
        return false;
    }
    // New page: the front measures and keeps its angle for the rear; a rear leaves any stored
    // front angle in place.
    if (newPage) {
        info.nLastSideRear = 0;
        if (side == 0)
            info.nHasFrontAngle = 0;
        return side == 0;
    }
    // Same page: the front keeps its angle only while nLastSideRear is set. A side equal to
    // nLastSideRear drops the stored front angle, so a rear (1) with nLastSideRear 1 measures its
    // own skew.
    const bool keepFront = side == 0 && info.nLastSideRear != 0;
    if (side == info.nLastSideRear)
        info.nHasFrontAngle = 0;
    return keepFront;
}

void SetPreprocessingSides(CDCInfo& info, int height, bool carrier)
{
    // The preprocessing box: the document position scaled by fScaleX, both side points on the
    // middle row of the given height.
    info.nBorderPos_L_X = Trunc(info.nDocPos_Left * static_cast<double>(info.fScaleX));
    info.nBorderPos_R_X = Trunc(info.nDocPos_Right * static_cast<double>(info.fScaleX));
    info.nBorderPos_L_Y = info.nBorderPos_R_Y = height / 2;
    if (!carrier)
        return;
    // Carrier mode sets the top, middle and bottom side records to the same points, so every later
    // reader sees one consistent side.
    info.nSidePosTop_L = info.nSidePosMid_L_X = info.nSidePosBottom_L_X = info.nBorderPos_L_X;
    info.nSidePosTop_R = info.nSidePosMid_R_X = info.nSidePosBottom_R_X = info.nBorderPos_R_X;
    info.nSidePosMid_L_Y = info.nSidePosBottom_L_Y = info.nBorderPos_L_Y;
    info.nSidePosMid_R_Y = info.nSidePosBottom_R_Y = info.nBorderPos_R_Y;
}

void SetPreprocessingTopBottom(CDCInfo& info, int width)
{
    info.nBorderPos_T_X = info.nBorderPos_B_X = width / 2;
    info.nBorderPos_T_Y = Trunc(info.nDocPos_Top * static_cast<double>(info.fScaleY));
    info.nBorderPos_B_Y = Trunc(info.nDocPos_Bottom * static_cast<double>(info.fScaleY));
    // No bottom gap is reported for the preprocessing box.
    info.dBottomGap = 0.0;
}

// Carrier mode: settle each side border between what the side
// search found (kept as the middle points) and what the bottom search's
// corners found.
struct SidePoint {
    int32_t x, y, found, shadow;
};

void ReconcileSide(int32_t& x, int32_t& y, int32_t& found, int32_t& shadow, const SidePoint& mid,
                   bool right, const Skew& skew, bool detectHorizontal)
{
    // Both found: the side-search point is turned from its row to the bottom search's row.
    // Example: tangent 0.01 and a row 200 lower moves it by 2 columns. With horizontal detection
    // it is taken only if it lies further out.
    if (mid.found != 0 && found != 0) {
        const int32_t moved = mid.x - cdcRound(skew.tangent * (static_cast<double>(y) - mid.y));
        const bool further = right ? moved > x : moved < x;
        if (!detectHorizontal || further)
            x = moved;
    } else if (mid.found != 0) {
        x = mid.x;
        y = mid.y;
        found = mid.found;
        shadow = mid.shadow;
    } else if (found == 0) {
        x = mid.x;
        y = mid.y;
    }
}

// What an analysis leaves for the end step.
struct CoreOutcome {
    int32_t found[4] = {};  // CdcBorderRecord order
    int32_t shadows[4] = {};
    Skew skew;
    int requests = 0;
    bool verticalDone = false;
    bool horizontalDone = false;
};

int32_t Worse(int32_t result, int32_t stage)
{
    // Results below 1 are failures: a failing stage replaces the running result and a later
    // success does not, so the last failing stage's result is returned.
    return stage < 1 ? stage : result;
}

// The analysis proper on a usable sample.
int32_t Analyse(const CdcLogSite& site, const CoreCall& call, bool keepFront, CoreOutcome& out)
{
    CDCInfo& I = *call.info;
    const int side = call.side;
    // Marks the side for reset, so cdcCropDeskew falls back to the preprocessing box, angle 0 and
    // no request lines.
    auto fail = [&](int32_t result) {
        I.nNeedReset[side] = 1;
        return result;
    };
    auto failAllocation = [&](uint64_t size) {
        cdcLogLine(site, kCdcLogError, "Error!! - MemoryAllocatedSize=%u\n",
                   static_cast<unsigned>(size));
        return fail(CDC_NO_MEMORY);
    };
    // Carrier mode also needs an edge block to keep and restore.
    if (!cdcSampleReady(&I) ||
        (call.carrier && (I.pEdgeBlock == nullptr || I.nEdgeBlockSize < 1))) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        return fail(CDC_BAD_PARAMETER);
    }
    // The carrier path's later searches need the map as it is now.
    EdgeMapKeeper keeper;
    if (call.carrier && !keeper.Keep(I.pEdgeBlock, static_cast<uint64_t>(I.nEdgeBlockSize)))
        return failAllocation(static_cast<uint64_t>(I.nEdgeBlockSize));

    const CoreConstants k(I, call);
    const int32_t W = I.SampleWidth;
    const int32_t H = I.SampleHeight;
    const int32_t R = I.SampleResolution;
    Skew& skew = out.skew;
    int32_t* found = out.found;
    int32_t* shadows = out.shadows;
    const int keepShadow = I.DoKeepShadow;

    // The skew, or the front's for a rear that refers to it.
    if (I.DoDeskewReferFront != 0 && I.nHasFrontAngle != 0) {
        skew.Set(-I.dAngleLast[0]);
        I.nHasFrontAngle = 0;
        cdcLogLine(site, kLogLevel, "Front angle used: %f\n", skew.angle);
    } else {
        cdcLogLine(site, kLogLevel, "cdcGetSkewedAngle\n");
        double measured = 0.0;
        // With horizontal detection the measurement reads all edge bits, otherwise only the
        // gradient bits. When the front keeps its angle, nHasFrontAngle records whether the
        // measurement succeeded. A failed measurement leaves angle 0 and found false.
        const int got =
            cdcGetSkewedAngle(call.detectHorizontal ? kAllEdgeBits : kGradientBits, I, k.angleSpan,
                              &measured, kSkewBinWidth, kSkewPointsPerLine, kSkewWindow, k.edgeLen);
        if (keepFront)
            I.nHasFrontAngle = got;
        if (got != 0)
            skew.Set(measured);
    }
    cdcLogLine(site, kLogLevel, "Ing: Deskewing-Angle=%f\n", skew.angle);

    // The profiles, top (W), left (H), right (H), bottom (W).
    const uint64_t profileEntries = 2 * (uint64_t(W) + uint64_t(H));
    CdcScopedBlock<int32_t> profiles(profileEntries);
    if (!profiles)
        return failAllocation(profileEntries * sizeof(int32_t));
    // Zeroed, so without a skew the searches see no long run touching any side.
    std::memset(profiles.get(), 0, profileEntries * sizeof(int32_t));
    int32_t* topProfile = profiles.get();
    int32_t* leftProfile = topProfile + W;
    int32_t* rightProfile = leftProfile + H;
    int32_t* bottomProfile = rightProfile + H;

    // Where long edge runs of the skewed document touch the image sides.
    if (skew.found) {
        cdcLogLine(site, kLogLevel, "cdcCompensateRotatedBorder\n");
        const int32_t r = cdcCompensateRotatedBorder(
            I.pEdgeOrigin, W, H, I.nEdgeWidthStep, skew.angle, topProfile, leftProfile,
            rightProfile, bottomProfile, 3, Trunc(0.1 * R), Trunc(0.6 * R));
        // A bad-parameter result here is tolerated and the searches go on with the profiles as
        // filled; any other result below 1 ends the analysis.
        if (r != CDC_BAD_PARAMETER && r < 1)
            return fail(r);
    }

    int32_t result = CDC_SUCCESS;
    // With both corners detected and no horizontal detection, the side searches are skipped. The
    // sides start as the document position on the middle row, and the top and bottom searches take
    // the whole found and shadow arrays.
    const bool sidesFromCorners = !call.detectHorizontal && call.detectTop && call.detectBottom;
    const int32_t middleRow = (I.nDocPos_Top + I.nDocPos_Bottom) / 2;
    // Left border.
    if (sidesFromCorners) {
        I.nBorderPos_L_X = I.nDocPos_Left;
        I.nBorderPos_L_Y = middleRow;
    } else {
        cdcLogLine(site, kLogLevel, "cdcCroppingLeft\n");
        result =
            Worse(result, cdcCroppingLeft(kBorderMask, 0, &I, &found[kCdcBorderLeft],
                                          &shadows[kCdcBorderLeft], keepShadow, skew.angle,
                                          skew.tangent, leftProfile, kFractionBits, kSideAngleLimit,
                                          call.gap, kSearchExtension, k.listRows, 0.6, k.probe,
                                          k.minHits, 3, k.G, k.shadowRows, k.inset, k.sideThreshold,
                                          k.window, 2, k.shadowRun, k.shadowSteps, 18, 16, 40));
    }
    // Right border, unless the rear takes the front's border.
    const bool referFrontRear = side == 1 && I.DoCropReferFront != 0 && I.nLastSideRear == 0;
    if (!referFrontRear) {
        if (sidesFromCorners) {
            I.nBorderPos_R_X = I.nDocPos_Right;
            I.nBorderPos_R_Y = middleRow;
        } else {
            cdcLogLine(site, kLogLevel, "cdcCroppingRight\n");
            result = Worse(
                result, cdcCroppingRight(kBorderMask, 0, &I, &found[kCdcBorderRight],
                                         &shadows[kCdcBorderRight], keepShadow, skew.angle,
                                         skew.tangent, rightProfile, kFractionBits, kSideAngleLimit,
                                         call.gap, kSearchExtension, k.listRows, 0.6, k.probe,
                                         k.minHits, 3, k.G, k.shadowRows, k.inset, k.sideThreshold,
                                         k.window, 2, k.shadowRun, k.shadowSteps, 18, 16, 40));
        }
        // Carrier mode notes the side-search columns as the top side positions; the bottom search
        // later starts from them.
        if (call.carrier) {
            I.nSidePosTop_L = I.nBorderPos_L_X;
            I.nSidePosTop_R = I.nBorderPos_R_X;
        }
    }
    // Top border.
    cdcLogLine(site, kLogLevel, "cdcCroppingTop\n");
    result = Worse(result,
                   cdcCroppingTop(kBorderMask, &I, found, shadows, call.pageMode && !call.newPage,
                                  keepShadow, call.detectTop, call.detectHorizontal, skew.cosine,
                                  skew.tangent, topProfile, kFractionBits, k.listCols, 3,
                                  k.newPageRows, k.G, k.G, k.topStep, k.windowHits, k.cornerRun,
                                  k.rowHits, k.shadowRows, k.totalHits, k.window, k.window, 2, 5,
                                  k.rows4, k.cornerTolerance, k.span5, k.edge15, k.shadowRun,
                                  k.span5, k.shadowSteps, 10, 18, 16, 40, 3));
    // When the top search placed the sides, its columns replace those notes.
    if (call.carrier && sidesFromCorners) {
        I.nSidePosTop_L = I.nBorderPos_L_X;
        I.nSidePosTop_R = I.nBorderPos_R_X;
    }
    LogBorder(site, "Ing", I);

    // The rear whose crop refers to the front.
    if (referFrontRear) {
        // Returns before the bottom search and the finishing steps: nNeedReset keeps its value and
        // the request lines are whatever cdcMirrorFrontBorder writes.
        cdcMirrorFrontBorder(I, side, call.carrier, call.width, skew.cosine, skew.sine, result < 1,
                             &out.requests);
        return result;
    }

    // Bottom border, on a map cleaned of what lies beyond the document.
    cdcCleanBeforeBottom(I, call.gap, call.pageMode, skew.angle, skew.tangent);
    SidePoint midL{}, midR{};
    // Carrier mode saves the side-search points as the middle points and restarts the sides from
    // the top notes. The flags are cleared so that afterwards they show only what the bottom
    // search's corners found.
    if (call.carrier) {
        I.nSidePosMid_L_X = I.nBorderPos_L_X;
        I.nSidePosMid_L_Y = I.nBorderPos_L_Y;
        I.nSidePosMid_R_X = I.nBorderPos_R_X;
        I.nSidePosMid_R_Y = I.nBorderPos_R_Y;
        midL = {I.nBorderPos_L_X, I.nBorderPos_L_Y, found[kCdcBorderLeft], shadows[kCdcBorderLeft]};
        midR = {I.nBorderPos_R_X, I.nBorderPos_R_Y, found[kCdcBorderRight],
                shadows[kCdcBorderRight]};
        I.nBorderPos_L_X = I.nSidePosTop_L;
        I.nBorderPos_R_X = I.nSidePosTop_R;
        // What the bottom search's corners find shows in these flags.
        found[kCdcBorderLeft] = found[kCdcBorderRight] = 0;
    }
    cdcLogLine(site, kLogLevel, "cdcCroppingBottom\n");
    result = Worse(result,
                   cdcCroppingBottom(kBorderMask, &I, found, shadows, keepShadow, call.detectBottom,
                                     call.detectHorizontal, skew.cosine, skew.tangent,
                                     bottomProfile, kFractionBits, call.gap, kSearchExtension,
                                     k.listCols, 3, k.G, k.G, k.topStep, k.topWin, k.cornerRun,
                                     k.rowHits, k.shadowRows, k.totalHits, k.window, k.window, 2, 5,
                                     k.rows4, k.cornerTolerance, k.span5, k.edge15, k.shadowRun,
                                     k.span5, k.shadowSteps, 10, 18, 16, 40, 3));
    // Records the bottom search's side points, then settles each side between them and the middle
    // points.
    if (call.carrier) {
        I.nSidePosBottom_L_X = I.nBorderPos_L_X;
        I.nSidePosBottom_L_Y = I.nBorderPos_L_Y;
        I.nSidePosBottom_R_X = I.nBorderPos_R_X;
        I.nSidePosBottom_R_Y = I.nBorderPos_R_Y;
        ReconcileSide(I.nBorderPos_L_X, I.nBorderPos_L_Y, found[kCdcBorderLeft],
                      shadows[kCdcBorderLeft], midL, false, skew, call.detectHorizontal);
        ReconcileSide(I.nBorderPos_R_X, I.nBorderPos_R_Y, found[kCdcBorderRight],
                      shadows[kCdcBorderRight], midR, true, skew, call.detectHorizontal);
    }
    LogBorder(site, "Ing", I);

    // Finishing: margins, extents, source coordinates, request lines.
    if (result != CDC_BAD_PARAMETER && result < 1)
        return fail(result);
    // Paper the edge map cannot tell from the background: the border was
    // found on the content, so the whole image is kept instead. Only a
    // border found on all four sides and of a document's least size says
    // where the paper lies; anything else stays as it is.
    const bool allFound = std::all_of(found, found + 4, [](int32_t f) { return f != 0; }) &&
                          I.nBorderPos_B_Y - I.nBorderPos_T_Y >= k.leastHeight &&
                          I.nBorderPos_R_X - I.nBorderPos_L_X >= k.leastWidth;
    // Only outside carrier mode with a ready background level; cdcKeepPaper replaces the content
    // border with the whole image.
    if (!call.carrier && call.nIsBgReady != 0 && allFound &&
        cdcPaperLikeBackground(I, call.backgroundVal, call.backgroundLumDiff,
                               !call.detectHorizontal && !call.useBackgroundLum, skew.angle,
                               shadows)) {
        cdcLogLine(site, kCdcLogError, "Warning!! Paper like the background: the paper is kept.\n");
        cdcKeepPaper(I, shadows);
    }
    // The frame carries leastHeight for the vertical finish, and then leastWidth for the
    // horizontal one, so the two calls must stay in this order.
    CdcFinishFrame frame{skew.angle, skew.cosine,  skew.sine,       skew.tangent, k.leastHeight,
                         k.edge15,   call.carrier, keepShadow != 0, shadows};
    out.verticalDone = cdcFinishVertical(I, frame);
    frame.leastExtent = k.leastWidth;
    out.horizontalDone = cdcFinishHorizontal(I, frame);
    // If either direction is too small, the side is marked for reset; cdcCropDeskew then resets
    // only the direction or directions that were not finished.
    if (!out.verticalDone || !out.horizontalDone) {
        I.nNeedReset[side] = 1;
        cdcLogLine(site, kCdcLogError, "Warning!! Too small document.\n");
        return CDC_WARNING;
    }
    // Request lines come from the bottom corner outside carrier mode; in carrier mode this path
    // leaves them 0.
    if (!call.carrier)
        cdcFindBottomCorner(&I, skew.angle, &out.requests, call.width, call.height);
    // Success clears any reset mark an earlier call left for this side.
    I.nNeedReset[side] = 0;
    return result;
}

}  // namespace

int cdcCropDeskew(int nIsBgReady, int backgroundVal, int carrierMode, int detectTopCorner,
                  int detectBottomCorner, int nIsNewPage, int IsRearSide, int IsPageMode,
                  int DoDetectHorizontal, CDCInfo* info, int* requestLines, int width, int height,
                  double SzEOPGap, int BackgroundLumDiff, int DoUseBackgroundLum)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitCropDeskew, "Out");
    cdcLogLine(site, kLogLevel, "In.\n");
    // Returns before touching the record, so no field of info changes.
    if (info == nullptr || requestLines == nullptr) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        return cdcLogResult(CdcLogSite{kResultLevel, site.unit, site.line, site.function, "Out"},
                            CDC_BAD_PARAMETER);
    }
    CDCInfo& I = *info;
    const CoreCall call{nIsBgReady,
                        backgroundVal,
                        BackgroundLumDiff,
                        DoUseBackgroundLum != 0,
                        carrierMode != 0,
                        detectTopCorner != 0,
                        detectBottomCorner != 0,
                        nIsNewPage != 0,
                        IsPageMode != 0,
                        DoDetectHorizontal != 0,
                        cdcSide(IsRearSide),
                        info,
                        width,
                        height,
                        SzEOPGap};
    const int side = call.side;
    // Refer-front bookkeeping; the outputs start cleared.
    const bool keepFront = ReferFrontBookkeeping(I, call.newPage, side);
    I.dBottomGap = 0.0;
    CoreOutcome out;

    int32_t result = CDC_SUCCESS;
    // With background switching, cropping and deskew all off, the preprocessing box is used
    // (without carrier side records), the angle stays 0, no lines are requested and nNeedReset is
    // left untouched.
    if (I.DoSwitchBackground == 0 && I.DoCrop == 0 && I.DoDeskew == 0) {
        // Nothing to find: the preprocessing box.
        SetPreprocessingSides(I, height, false);
        SetPreprocessingTopBottom(I, width);
    } else {
        result = Analyse(site, call, keepFront, out);
    }

    // End: a side to be reset keeps the preprocessing box where its
    // extent was not accepted, with angle 0 and no request lines.
    if (I.nNeedReset[side] != 0) {
        if (!out.horizontalDone)
            SetPreprocessingSides(I, height, call.carrier);
        if (!out.verticalDone)
            SetPreprocessingTopBottom(I, width);
        out.skew = Skew{};
        out.requests = 0;
    }
    // The front's value here is what a rear that refers to it negates at the next call.
    I.dAngleLast[side] = out.skew.angle;
    *requestLines = out.requests;
    // A front whose crop the rear may refer to stores its bottom gap, its border (T, L, R, B X
    // values, then Y values) and its request count for the mirroring.
    if (side == 0 && I.DoCropReferFront != 0) {
        I.dFrontBottomGap = I.dBottomGap;
        const int32_t kept[8] = {I.nBorderPos_T_X, I.nBorderPos_L_X, I.nBorderPos_R_X,
                                 I.nBorderPos_B_X, I.nBorderPos_T_Y, I.nBorderPos_L_Y,
                                 I.nBorderPos_R_Y, I.nBorderPos_B_Y};
        std::copy(kept, kept + 8, I.nFrontBorderPos);
        I.nFrontRequestHeight = out.requests;
    }
    cdcLogLine(site, kLogLevel, "Out: Deskewing-Angle=%f\n", I.dAngleLast[side]);
    LogBorder(site, "Out", I);
    cdcLogLine(site, kLogLevel, "Out: RequestHeightLast=%d\n", *requestLines);
    cdcLogLine(site, kResultLevel, "MSGOut: %d\n", result);
    return result;
}

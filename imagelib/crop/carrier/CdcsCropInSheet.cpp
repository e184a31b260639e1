// Method: the analysis found the sheet; the document lies below the
// sheet's header and above its bottom, which lies a known length below the
// top (6.2 inch for the short sheet, 12.59 for the long one, told apart by
// where the found bottom lies). A side edge found inside the sheet's
// printed area is kept unless the header's ends or the background beside
// it say it is the sheet's edge; edges outside the document area are
// cleared from a copy-protected edge map and the border searches run again
// on what is left. The lower corners of a document that ends inside the
// sheet are refined instead of searching its bottom again.
#include "crop/carrier/CdcsCropInSheet.h"

#include "crop/border/CdcBorderSearch.h"
#include "crop/border/CdcCroppingSide.h"
#include "crop/border/CdcCroppingTopBottom.h"
#include "crop/carrier/CdcBottomCorner.h"
#include "crop/carrier/CdcsSheetBackground.h"
#include "crop/carrier/CdcsSheetEdges.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The "In" and "MSGOut" lines of cdcsCSCropDeskew log at this level; the decision and point lines
// log at kLogLevel.
constexpr uint32_t kEntryLevel = kCdcLogHelper;
constexpr uint32_t kLogLevel = kCdcLogSettings;

// Sheet lengths below the header (inch) and the quarter inch short of them
// where the sheet's bottom reference lies.
constexpr double kShortSheetInch = 6.2;
constexpr double kLongSheetInch = 12.59;
constexpr double kBottomShortInch = 0.25;
// A strip going on this far (inch) beyond the short sheet is a long one.
constexpr float kLongStripInch = 4.0f;
// Least document height (inch) below the header.
constexpr double kLeastHeightInch = 1.2;
// Background sample: more than this grey apart is not the background; a
// dark background up to these levels.
constexpr int32_t kBackgroundMatch = 35;
// kMaskDark needs both conditions: the side's known background level at most kDarkBackground and
// the sampled average at most kDarkSample.
constexpr int32_t kDarkBackground = 23;
constexpr int32_t kDarkSample = 32;
// Added to the side's BackgroundLumDiff: the near margin for cdcsCheckCSBackground, the far one
// for cdcsCSRemoveEdge.
constexpr int32_t kNearMargin = 20, kFarMargin = 25;
// mask_ starts at kMaskPlain and is handed to both side searches; only SampleBackground's dark
// case switches it to kMaskDark.
constexpr uint32_t kMaskPlain = 0x50;
constexpr uint32_t kMaskDark = 0x70;
// Passed to the bottom corner refinement and to the bottom search; kAuxMask goes to the side
// searches as their second mask.
constexpr uint32_t kGradientMask = 0xc0;
constexpr uint32_t kAuxMask = 0x80;
constexpr int kFractionBits = 12;
constexpr double kSearchExtension = 0.3;  // inch

// Inches to pixels through cdcRound; for example, Len(0.1, 300) is cdcRound(30.0).
int32_t Len(double inch, int32_t res)
{
    return cdcRound(inch * res);
}

// Truncates toward zero rather than rounding, so Trunc(300 * -0.02) is -6.
int32_t Trunc(double x)
{
    return static_cast<int32_t>(x);
}

// A snapshot of the four border points, used to put the border back after a failure or a too-small
// result.
struct Border {
    int32_t tx, ty, lx, ly, rx, ry, bx, by;

    static Border Of(const CDCInfo& I)
    {
        return {I.nBorderPos_T_X, I.nBorderPos_T_Y, I.nBorderPos_L_X, I.nBorderPos_L_Y,
                I.nBorderPos_R_X, I.nBorderPos_R_Y, I.nBorderPos_B_X, I.nBorderPos_B_Y};
    }
};

// Straight-line distance, truncated; (0,0) to (3,4) gives 5. Used for the least height and width
// checks.
int32_t Distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    return Trunc(std::sqrt(dx * dx + dy * dy));
}

// names and values are parallel arrays of n entries; each value is read through its pointer at
// logging time.
void LogPoints(const CdcLogSite& site, const char* direction, const char* const* names,
               const int32_t* const* values, int n)
{
    for (int i = 0; i < n; ++i)
        cdcLogLine(site, kLogLevel, "%s: Cropping-Info->nBorderPos_%s=%d\n", direction, names[i],
                   *values[i]);
}

// The edge-map copy and the work array, put back and freed on every way out.
class Working {
public:
    explicit Working(CDCInfo& info) : info_(info) {}
    // Copies the saved edge map back over pEdgeBlock, so the edges cleared by cdcsCSRemoveEdge and
    // the searches' edits do not outlast the call. When the copy was never allocated, nothing is
    // copied.
    ~Working()
    {
        if (copy_ != nullptr)
            std::memcpy(info_.pEdgeBlock, copy_, size_);
        cdcReleaseBlock(copy_);
        cdcReleaseBlock(work_);
    }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;

    // 0 when both are there, else the size that failed.
    uint64_t Allocate()
    {
        // The caller has already checked that nEdgeBlockSize is at least 1.
        size_ = static_cast<uint64_t>(info_.nEdgeBlockSize);
        copy_ = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size_));
        if (copy_ == nullptr)
            return size_;
        std::memcpy(copy_, info_.pEdgeBlock, size_);
        // Room for 2*(H+W) int32 values: Croppings hands out the slices starting at W, W+H and
        // W+2H. At W=2000 and H=3000 this is 10000 values, or 40000 bytes.
        const uint64_t bytes =
            2 * (uint64_t(info_.SampleHeight) + uint64_t(info_.SampleWidth)) * sizeof(int32_t);
        work_ = static_cast<int32_t*>(cdcAllocateRetry(nullptr, bytes));
        if (work_ == nullptr)
            return bytes;
        std::memset(work_, 0, bytes);
        // 0 means both blocks exist; any other return is the byte count that failed, which Run
        // logs.
        return 0;
    }
    int32_t* Work() const { return work_; }

private:
    CDCInfo& info_;
    uint8_t* copy_ = nullptr;
    int32_t* work_ = nullptr;
    uint64_t size_ = 0;
};

// The call's arguments as flags. The CS points are the header's left and right ends, used to
// decide which side edges are searched again. CSPtnHeight is the header height in inches.
struct Call {
    double* offset;
    bool rear, pair, passDark, A5, dark;
    int32_t CSLeftX, CSLeftY, CSRightX, CSRightY;
    double CSPtnHeight;
};

// Everything below the entry checks; the caller restores and logs.
struct Outcome {
    int32_t result = CDC_SUCCESS;
    bool finishedTopBottom = false;
    bool finishedSides = false;
    double offset = 0.0;
};

class SheetCrop {
public:
    SheetCrop(const CdcLogSite& site, const Call& call)
        : site_(site), call_(call), bg_(*cdcGetCDCBackground()), in_(*cdcGetCDCInputInfo()),
          I(*cdcGetCDCInfo()), side_(call.rear ? 1 : 0), res_(I.SampleResolution), W(I.SampleWidth),
          H(I.SampleHeight)
    {
        // The side's last angle. s_ and c_ are for the negated angle, and t_ = s_/c_ shifts y
        // along a tilted line: at 0 degrees t_ is 0 and every such line is horizontal.
        a_ = I.dAngleLast[side_];
        s_ = std::sin(cdcRadians(-a_));
        c_ = std::cos(cdcRadians(-a_));
        t_ = s_ / c_;
        d01 = Len(0.1, res_);
        d02 = Len(0.2, res_);
        d003 = Len(0.03, res_);
        d004 = Len(0.04, res_);
        d005 = Len(0.05, res_);
        d006 = Len(0.06, res_);
        d008 = Len(0.08, res_);
        // The header height in pixels; the top is moved down by this much before the sheet's
        // length is measured from it.
        P = Len(call.CSPtnHeight, res_);
        L62 = Len(kShortSheetInch, res_);
        L1259 = Len(kLongSheetInch, res_);
        q = Len(kBottomShortInch, res_);
        h2 = Len(0.5, res_);
    }

    void Run(Outcome& out);
    // After a failure: the border as it was where it was not finished.
    void Restore(const Outcome& out);

private:
    int32_t Step(double x) const { return cdcRound(x); }
    void PlaceSide(int32_t& x, int32_t& y, int32_t& topPos, int32_t midX, bool& outside) const;
    void SampleBackground(bool leftOutside, bool rightOutside);
    void Croppings(Outcome& out);
    void Finish(Outcome& out);

    const CdcLogSite& site_;
    const Call& call_;
    CDCBackground& bg_;
    CDCInputInfo& in_;
    CDCInfo& I;
    int side_;
    int32_t res_, W, H;
    double a_, s_, c_, t_;
    int32_t d01, d02, d003, d004, d005, d006, d008, P, L62, L1259, q, h2;

    int cropLeft_ = 1, cropRight_ = 1;
    int32_t foundFlags_[4] = {};
    int32_t widths_[4] = {};
    int32_t bx_ = 0, by_ = 0;
    bool sheetBottom_ = false;
    bool useBackground_ = false;
    int32_t bgAvg_ = 0;
    uint32_t mask_ = kMaskPlain;
    int32_t xL_ = 0, xR_ = 0;
    int32_t* work_ = nullptr;
    Border kept_{};
    double keptGap_ = 0.0;
};

// A side point against the sheet's area: outside it (above the top line or
// on or below the bottom line) the side search's middle point is taken;
// inside the header it moves down the edge below the header.
void SheetCrop::PlaceSide(int32_t& x, int32_t& y, int32_t& topPos, int32_t midX,
                          bool& outside) const
{
    // yTop is the top line's y at this point's x, and yBottom the sheet's bottom reference line's
    // y there; at 0 degrees these are simply T_Y and by_.
    const int32_t yTop = I.nBorderPos_T_Y - Step((I.nBorderPos_T_X - x) * t_);
    const int32_t yBottom = Step((x - bx_) * t_) + by_;
    if (y < yTop || y >= yBottom) {
        outside = true;
        x = midX;
        return;
    }
    outside = false;
    // A point within half a header height below the top moves down along the edge. At 0 degrees
    // with P=300, a point at yTop+10 gets dd = 10+150 = 160 and moves to yTop+170 with x
    // unchanged; topPos shifts by the same dx.
    if (y < yTop + P / 2) {
        const int32_t dd = Step(std::abs(y - yTop) * c_) + P / 2;
        const int32_t dx = Step(s_ * dd);
        x -= dx;
        y += Step(dd * c_);
        topPos -= dx;
    }
}

void SheetCrop::SampleBackground(bool leftOutside, bool rightOutside)
{
    // Reset on each call, so a side that is skipped below keeps the plain mask and does not use
    // the background.
    useBackground_ = false;
    mask_ = kMaskPlain;
    // For a line-pair side no sample is taken; DoUseBackgroundLum then forces the sheet-bottom
    // path.
    if (bg_.IsLinePair[side_] != 0) {
        if (bg_.DoUseBackgroundLum != 0)
            sheetBottom_ = true;
        return;
    }
    // Both bands must fit: at 300 dpi, d01=30 and d02=60, so W must exceed 180.
    if (2 * (d01 + d02) >= W)
        return;
    // y0 is the bottom line's y at the middle column. The sample lies d01+d005 above it when the
    // sheet's bottom is used, and d01 below it otherwise.
    int32_t y0 = Step((W / 2 - I.nBorderPos_B_X) * t_) + I.nBorderPos_B_Y;
    y0 += sheetBottom_ ? -(d01 + d005) : d01;
    // d005 rows, cut at the image's last row; nothing is sampled when none are left.
    int32_t n = d005;
    if (y0 + n > H)
        n = H - y0;
    if (n < 1)
        return;
    int64_t sum = 0, pixels = 0;
    // Two d01-wide bands, d02 either side of the middle. At W=2400 and 300 dpi, these are columns
    // 1110–1139 and 1260–1289.
    const int32_t bands[2] = {W / 2 - d02 - d01, W / 2 + d02};
    for (int32_t y = std::max(y0, 0); y < y0 + n; ++y)
        for (int32_t first : bands)
            for (int32_t x = std::max(first, 0); x < first + d01 && x < W; ++x, ++pixels)
                sum += I.pSmpImage[int64_t{y} * I.nSmpWidthStep + x];
    if (pixels == 0)
        return;
    bgAvg_ = static_cast<int32_t>(sum / pixels);
    const int32_t level = bg_.backgroundVal[side_];
    // With no background known yet the sample is used as is; otherwise it must lie within
    // kBackgroundMatch of the known level.
    if (bg_.nIsBgReady[side_] == 0) {
        useBackground_ = true;
    } else if (std::abs(level - bgAvg_) <= kBackgroundMatch) {
        useBackground_ = true;
        if (level <= kDarkBackground && bgAvg_ <= kDarkSample)
            mask_ = kMaskDark;
    }
    // cdcsCheckCSBackground may change cropLeft_/cropRight_ only when at least one side lies
    // inside the sheet; a side outside is always searched again.
    if (!(leftOutside && rightOutside)) {
        cdcsCheckCSBackground(&I, useBackground_ ? 1 : 0, bgAvg_,
                              bg_.BackgroundLumDiff[side_] + kNearMargin, &cropLeft_, &cropRight_,
                              nullptr, nullptr, d006, d005);
        if (leftOutside)
            cropLeft_ = 1;
        if (rightOutside)
            cropRight_ = 1;
    }
}

void SheetCrop::Croppings(Outcome& out)
{
    const double gap = in_.SzEOPGap;
    // A wider factor when horizontal detection is on for this side; it scales e39.
    const double hf = bg_.DoDetectHorizontal[side_] == 0 ? 0.25 : 0.4;
    const int32_t ext = 2 * Trunc((gap + kSearchExtension) * res_);
    const int32_t Hx = H + ext, Wx = W + ext;
    const int32_t w216 = Trunc(res_ * 2.16);
    const int32_t e39 = Step(hf * d008 * 1.2 * res_);
    const int32_t e45 = d004 + d008;
    const int32_t e1 = Step(0.2 * d008);
    const int32_t e2 = Step(0.4 * d008 * res_);
    const int32_t e3 = Step(0.15 * e2);
    const int32_t e4 = Step(0.24 * res_);
    const int32_t e5 = Step(e4 * e2 * 0.7 / d008);
    const int32_t inset = Step(d008 * 0.3);
    const int keep = I.DoKeepShadow;
    // The slices of the work array for the side and bottom searches; its first W values are not
    // passed here.
    int32_t* leftPart = work_ + W;
    int32_t* rightPart = work_ + W + H;
    int32_t* bottomPart = work_ + W + 2 * H;

    using SideSearch = decltype(&cdcCroppingLeft);
    int32_t result = CDC_SUCCESS;
    // Only a result of 0 or less is kept, so a failing left search is not hidden by a right search
    // that succeeds.
    auto search = [&](SideSearch cropping, int index, const int32_t* part) {
        const int r = cropping(mask_, kAuxMask, &I, &foundFlags_[index], &widths_[index], keep, a_,
                               t_, part, kFractionBits, 0.1f, gap, kSearchExtension, Hx, 0.6, 2,
                               w216, 3, d008, d008, inset, e39, e45, 1, d003, d003, 18, 16, 40);
        if (r <= 0)
            result = r;
    };
    if (cropLeft_)
        search(cdcCroppingLeft, kCdcBorderLeft, leftPart);
    if (cropRight_)
        search(cdcCroppingRight, kCdcBorderRight, rightPart);
    const char* sideNames[] = {"L_X", "L_Y", "R_X", "R_Y"};
    const int32_t* sideValues[] = {&I.nBorderPos_L_X, &I.nBorderPos_L_Y, &I.nBorderPos_R_X,
                                   &I.nBorderPos_R_Y};
    LogPoints(site_, "Ing", sideNames, sideValues, 4);
    if (!sheetBottom_) {
        // On this path the result is whatever the corner refinement returns, whatever the side
        // searches gave.
        result = cdcDetectBottomCorner(kGradientMask, &I, foundFlags_, I.pEdgeOrigin, W, H,
                                       I.nEdgeWidthStep, t_, kFractionBits, d008, d02);
    } else {
        const int r = cdcCroppingBottom(kGradientMask, &I, foundFlags_, widths_, keep, 1, 0, c_, t_,
                                        bottomPart, kFractionBits, gap, kSearchExtension, Wx, 3,
                                        d008, d008, e1, e2, d02, e3, e4, e5, e45, e45, 1, 5, d004,
                                        d004, d005, d02, d003, d005, d003, 10, 18, 16, 40, 3);
        if (r <= 0)
            result = r;
    }
    out.result = result;
}

void SheetCrop::Finish(Outcome& out)
{
    // The side points against the references of the sheet's own edges.
    if (bg_.IsLinePair[side_] == 0) {
        // A reference still counts when it lies within d01 of the found edge and outside it: left
        // of the left edge, or at or right of the right edge.
        int checkLeft = std::abs(xL_ - I.nBorderPos_L_X) < d01 && xL_ < I.nBorderPos_L_X;
        int checkRight = std::abs(xR_ - I.nBorderPos_R_X) < d01 && I.nBorderPos_R_X <= xR_;
        int outLeft = 1, outRight = 1;
        if (useBackground_) {
            cdcsCheckCSBackground(&I, 1, bgAvg_, bg_.BackgroundLumDiff[side_] + kNearMargin,
                                  &checkLeft, &checkRight, &outLeft, &outRight, d006, d005);
            cdcLogLine(site_, kLogLevel, "Out: nDoCheckLeft=%d\n", checkLeft);
            cdcLogLine(site_, kLogLevel, "Out: nDoCheckOutLeft=%d\n", outLeft);
            cdcLogLine(site_, kLogLevel, "Out: nDoCheckRight=%d\n", checkRight);
            cdcLogLine(site_, kLogLevel, "Out: nDoCheckOutRight=%d\n", outRight);
        }
        // The reference replaces the found x when it passed the check, or when the background
        // check reports the side as not out (0).
        if (checkLeft || outLeft == 0)
            I.nBorderPos_L_X = xL_;
        if (checkRight || outRight == 0)
            I.nBorderPos_R_X = xR_;
    }
    const char* names[] = {"T_X", "T_Y", "B_X", "B_Y"};
    const int32_t* values[] = {&I.nBorderPos_T_X, &I.nBorderPos_T_Y, &I.nBorderPos_B_X,
                               &I.nBorderPos_B_Y};
    LogPoints(site_, "Ing", names, values, 4);

    // Any result below 1 except CDC_BAD_PARAMETER marks the side for reset and stops here; Restore
    // then puts back both unfinished pairs.
    if (out.result < 1 && out.result != CDC_BAD_PARAMETER) {
        I.nNeedReset[side_] = 1;
        return;
    }
    // Negative, so dm = -6 at 300 dpi. Subtracting it moves an edge outward, and adding it moves
    // one inward.
    const int32_t dm = Trunc(res_ * -0.02);
    const bool keep = I.DoKeepShadow != 0;
    out.finishedTopBottom = true;
    // Under 1.2 inches tall, the kept top and bottom return; the kept top is already the position
    // below the header.
    if (Distance(I.nBorderPos_T_X, I.nBorderPos_T_Y, I.nBorderPos_B_X, I.nBorderPos_B_Y) <
        Trunc(res_ * kLeastHeightInch)) {
        I.nBorderPos_T_X = kept_.tx;
        I.nBorderPos_T_Y = kept_.ty;
        I.nBorderPos_B_X = kept_.bx;
        I.nBorderPos_B_Y = kept_.by;
        I.dBottomGap = keptGap_;
    } else {
        // Moves the top down 0.04 inch, which is 12 pixels at 300 dpi.
        I.nBorderPos_T_Y -= Trunc(res_ * -0.04);
        if (sheetBottom_) {
            // Moves the bottom up by |dm|, then down by the shadow. dBottomGap changes by the
            // opposite amount in inches each time, so it tracks the total.
            I.nBorderPos_B_Y += dm;
            I.dBottomGap -= double(dm) / res_;
            const int32_t shadow = keep ? Trunc(res_ * I.ShadowB) : widths_[kCdcBorderBottom];
            I.nBorderPos_B_Y += shadow;
            I.dBottomGap -= double(shadow) / res_;
        }
    }
    out.finishedSides = true;
    // With neither side searched again, the side points stay as Run left them.
    if (!cropLeft_ && !cropRight_)
        return;
    // Under an inch wide, the kept side points return.
    if (Distance(I.nBorderPos_L_X, I.nBorderPos_L_Y, I.nBorderPos_R_X, I.nBorderPos_R_Y) <
        Trunc(double(res_))) {
        I.nBorderPos_L_X = kept_.lx;
        I.nBorderPos_L_Y = kept_.ly;
        I.nBorderPos_R_X = kept_.rx;
        I.nBorderPos_R_Y = kept_.ry;
        return;
    }
    if (cropLeft_) {
        I.nBorderPos_L_X -= dm;
        // The measured shadow width is used unless shadows are kept or the edge lies within 3
        // pixels of the image's left; in those cases the ShadowL inches are used.
        if (!keep && I.nBorderPos_L_X > 3)
            I.nBorderPos_L_X -= widths_[kCdcBorderLeft];
        else
            I.nBorderPos_L_X -= Trunc(res_ * I.ShadowL);
    }
    if (cropRight_) {
        I.nBorderPos_R_X += dm;
        // The same as the left side, mirrored: the test is against the image's right end, and the
        // edge moves right.
        if (!keep && W - I.nBorderPos_R_X > 3)
            I.nBorderPos_R_X += widths_[kCdcBorderRight];
        else
            I.nBorderPos_R_X += Trunc(res_ * I.ShadowR);
    }
}

void SheetCrop::Run(Outcome& out)
{
    // Taken before anything changes; every fallback and Restore go back to this.
    kept_ = Border::Of(I);
    keptGap_ = I.dBottomGap;
    // The side x positions start from the side search's bottom points.
    I.nBorderPos_L_X = I.nSidePosBottom_L_X;
    I.nBorderPos_R_X = I.nSidePosBottom_R_X;

    // A rear whose front was handed out takes the front's result.
    if (call_.rear && I.nCSTerminateState == 0 && I.DoCropReferFront != 0) {
        out.offset = I.dCSFrontOffset;
        I.nNeedReset[1] = I.nNeedReset[0];
        return;
    }

    Working working(I);
    if (const uint64_t failed = working.Allocate()) {
        cdcLogLine(site_, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(failed));
        I.nNeedReset[side_] = 1;
        out.result = CDC_NO_MEMORY;
        return;
    }
    work_ = working.Work();

    // Below the header.
    I.nBorderPos_T_X -= Step(s_ * P);
    I.nBorderPos_T_Y += Step(P * c_);
    if (Distance(I.nBorderPos_T_X, I.nBorderPos_T_Y, I.nBorderPos_B_X, I.nBorderPos_B_Y) <
        Trunc(res_ * kLeastHeightInch)) {
        cdcLogLine(site_, kCdcLogError, "Warning!! Too small document.\n");
        I.nNeedReset[side_] = 1;
        out.result = CDC_WARNING;
        return;
    }
    // From here on a fallback keeps the top below the header.
    kept_.tx = I.nBorderPos_T_X;
    kept_.ty = I.nBorderPos_T_Y;

    // The sheet's expected bottom: short or long sheet by where the found
    // bottom lies against the short sheet's line.
    const int32_t y62 = I.nBorderPos_T_Y + Step(c_ * L62) +
                        Step((I.nBorderPos_B_X - (I.nBorderPos_T_X - Step(L62 * s_))) * t_);
    // far: more than kLongStripInch of image remains below the short sheet's line.
    const bool far = y62 < H && static_cast<float>(H - y62) / res_ >= kLongStripInch;
    // A tolerance of a quarter inch measured along the tilt. At 300 dpi and 0 degrees, L62=1860
    // and m=75; with T_Y=200, y62=2060. A bottom below 1985 gives the short sheet, 1985–2134 gives
    // the short sheet only for A5, and 2135 or more, or far, gives the long sheet.
    const int32_t m = Step(q / std::abs(c_));
    int32_t length = L62;
    if (I.nBorderPos_B_Y >= y62 - m)
        length = call_.A5 ? L62 : L1259;
    if (I.nBorderPos_B_Y >= y62 + m || far)
        length = L1259;
    // The bottom reference point sits a quarter inch short of the chosen length, measured along
    // the tilt from the top.
    bx_ = I.nBorderPos_T_X - Step(s_ * (length - q));
    by_ = I.nBorderPos_T_Y + Step((length - q) * c_);

    bool leftOutside = false, rightOutside = false;
    PlaceSide(I.nBorderPos_L_X, I.nBorderPos_L_Y, I.nSidePosTop_L, I.nSidePosMid_L_X, leftOutside);
    PlaceSide(I.nBorderPos_R_X, I.nBorderPos_R_Y, I.nSidePosTop_R, I.nSidePosMid_R_X, rightOutside);

    // Which side edges to search again: those left (right) of the line half
    // an inch inside the header's end.
    const bool mirrored = call_.rear && call_.pair;
    const bool passDark = call_.dark && call_.passDark;
    if (leftOutside) {
        cropLeft_ = 1;
    } else if (passDark) {
        cropLeft_ = 0;
    } else {
        const int32_t mx = mirrored ? W - call_.CSRightX : call_.CSLeftX;
        const int32_t my = mirrored ? call_.CSRightY : call_.CSLeftY;
        // At 0 degrees this is L_X < CSLeftX + h2; with CSLeftX=100 and h2=150 at 300 dpi, a left
        // edge before 250 is searched again.
        cropLeft_ = I.nBorderPos_L_X <
                    Step(c_ * h2) + mx - Step((I.nBorderPos_L_Y - Step(h2 * s_) - my) * t_);
    }
    if (rightOutside) {
        cropRight_ = 1;
    } else if (passDark) {
        cropRight_ = 0;
    } else {
        const int32_t mx = mirrored ? W - call_.CSLeftX : call_.CSRightX;
        const int32_t my = mirrored ? call_.CSLeftY : call_.CSRightY;
        // At 0 degrees this is CSRightX - h2 <= R_X.
        cropRight_ = mx - Step(c_ * h2) - Step((I.nBorderPos_R_Y - (my - Step(h2 * s_))) * t_) <=
                     I.nBorderPos_R_X;
    }

    // The bottom: a document ending inside the sheet keeps its bottom.
    const int32_t yB = by_ + Step((I.nBorderPos_B_X - bx_) * t_);
    // A document ending above the sheet's bottom keeps its bottom and reports the distance in
    // inches: yB=3600 and B_Y=3300 at 300 dpi give 1.0.
    if (I.nBorderPos_B_Y < yB) {
        out.offset = double(yB - I.nBorderPos_B_Y) / res_;
        sheetBottom_ = false;
    } else {
        // Otherwise the bottom is pulled up to the sheet's line, and dBottomGap grows by the
        // pixels cut, given in inches.
        I.dBottomGap += double(I.nBorderPos_B_Y - yB) / res_;
        I.nBorderPos_B_Y = yB;
        sheetBottom_ = true;
    }

    SampleBackground(leftOutside, rightOutside);
    cdcLogLine(site_, kLogLevel, "Out: nDoCropLeft=%d\n", cropLeft_);
    cdcLogLine(site_, kLogLevel, "Out: nDoCropRight=%d\n", cropRight_);

    // Clears edges from the live edge map; Working's destructor puts the saved copy back.
    cdcsCSRemoveEdge(&I, a_, cropLeft_, cropRight_, sheetBottom_ ? 1 : 0, useBackground_ ? 1 : 0,
                     bgAvg_, bg_.BackgroundLumDiff[side_] + kFarMargin);

    // References for the check after the searches.
    xL_ = I.nBorderPos_L_X;
    xR_ = I.nBorderPos_R_X;
    // Set to 1 for each border that is not searched again, so that side's search and the bottom
    // search start from it as given.
    foundFlags_[kCdcBorderLeft] = cropLeft_ == 0 ? 1 : 0;
    foundFlags_[kCdcBorderRight] = cropRight_ == 0 ? 1 : 0;
    foundFlags_[kCdcBorderBottom] = sheetBottom_ ? 0 : 1;
    // With the sheet's bottom used, a side is searched again when it was already to be, or when
    // its top position lies d01 or more inside the found edge; its reference then becomes that top
    // position.
    if (sheetBottom_) {
        if (cropLeft_ || I.nSidePosTop_L - I.nBorderPos_L_X >= d01) {
            cropLeft_ = 1;
            xL_ = I.nSidePosTop_L;
        }
        if (cropRight_ || I.nBorderPos_R_X - I.nSidePosTop_R >= d01) {
            cropRight_ = 1;
            xR_ = I.nSidePosTop_R;
        }
    }

    // Finish depends on out.result from Croppings, and on cropLeft_/cropRight_ as Run and
    // SampleBackground left them.
    Croppings(out);
    Finish(out);
}

void SheetCrop::Restore(const Outcome& out)
{
    // Nothing is put back unless this side was marked for reset.
    if (I.nNeedReset[side_] == 0)
        return;
    if (!out.finishedSides) {
        I.nBorderPos_L_X = kept_.lx;
        I.nBorderPos_L_Y = kept_.ly;
        I.nBorderPos_R_X = kept_.rx;
        I.nBorderPos_R_Y = kept_.ry;
    }
    if (!out.finishedTopBottom) {
        I.nBorderPos_T_X = kept_.tx;
        I.nBorderPos_T_Y = kept_.ty;
        I.nBorderPos_B_X = kept_.bx;
        I.nBorderPos_B_Y = kept_.by;
        I.dBottomGap = keptGap_;
    }
}

}  // namespace

int cdcsCSCropDeskew(double* offset, int rear, int pair, int DoBlackBGPassCrop, int dark, int A5,
                     int merge, int sheetType, int reserved, int CSLeftX, int CSLeftY, int CSRightX,
                     int CSRightY, double CSPtnHeight)
{
    (void)merge;
    (void)sheetType;
    (void)reserved;
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitCSCropDeskew, "Out");
    cdcLogLine(site, kEntryLevel, "In\n");
    // Zeroed first, so every early way out reports no offset.
    if (offset != nullptr)
        *offset = 0.0;
    CDCInfo& I = *cdcGetCDCInfo();
    const int side = rear != 0 ? 1 : 0;
    Outcome out;
    // The sample image and a non-empty edge map must exist before anything runs.
    if (!cdcSampleReady(&I) || I.pSmpImage == nullptr || I.pEdgeBlock == nullptr ||
        I.nEdgeBlockSize < 1) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        I.nNeedReset[side] = 1;
        out.result = CDC_BAD_PARAMETER;
    } else {
        const Call call{offset,   rear != 0, pair != 0,  DoBlackBGPassCrop != 0,
                        A5 != 0,  dark != 0, CSLeftX,    CSLeftY,
                        CSRightX, CSRightY,  CSPtnHeight};
        SheetCrop crop(site, call);
        crop.Run(out);
        crop.Restore(out);
        // A front call stores its offset for a later rear that refers to the front.
        if (!call.rear && I.DoCropReferFront != 0)
            I.dCSFrontOffset = out.offset;
        if (offset != nullptr)
            *offset = out.offset;
    }
    // All eight points are logged on every way out, including the bad-parameter one.
    const char* names[] = {"T_X", "T_Y", "L_X", "L_Y", "R_X", "R_Y", "B_X", "B_Y"};
    const int32_t* values[] = {&I.nBorderPos_T_X, &I.nBorderPos_T_Y, &I.nBorderPos_L_X,
                               &I.nBorderPos_L_Y, &I.nBorderPos_R_X, &I.nBorderPos_R_Y,
                               &I.nBorderPos_B_X, &I.nBorderPos_B_Y};
    LogPoints(site, "Out", names, values, 8);
    cdcLogLine(site, kEntryLevel, "MSGOut: %d\n", out.result);
    return out.result;
}

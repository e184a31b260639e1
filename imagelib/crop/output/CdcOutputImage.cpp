// Both renderers share one body: the checks, the buffers, the line table,
// the column map and one pixel loop that asks a per-point test whether an
// inside point shows the source or the fill colour. The plain renderer's
// test keeps every point; the two background switches keep the document.
#include "crop/output/CdcOutputImage.h"

#include "crop/output/CdcFillColour.h"
#include "crop/output/CdcTurnRun.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcCarrierSheet.h"
#include "crop/records/CdcFetchAhead.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcColumnMap.h"
#include "crop/strip/CdcSampleExtension.h"
#include "crop/strip/CdcVectorChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

constexpr int kPositionShift = 11;  // source coordinates in 1/2048 pixel
constexpr int64_t kPositionOne = int64_t{1} << kPositionShift;
constexpr int kWeightShift = 4;  // 7-bit weights from the 11-bit fraction
constexpr int32_t kWeightOne = 128;
constexpr int kBlendShift = 14;  // two 7-bit weights
// A tile's rows read a strip of the source that stays cached, its lines
// fetched ahead; wider tiles spend less per row on setting up each run (a
// multiple of the vector path's eight points), and fewer rows a band keep
// a wide tile's strip small.
constexpr int64_t kTileColumns = 512;
constexpr int64_t kBandRows = 32;
// The strip's own bad-column map serves only a turned page or a partial
// strip: an upright whole page keeps its columns as scanned.
constexpr double kUprightAngle = 0.5;
constexpr double kWholePageInch = 0.5;
// Line-pair switching: neighbours along the line 0.006 inch apart, up to
// 0.05 inch steps each way; 85 % of them in all, or 95 % of one side,
// matching the profile make a point background.
constexpr double kNeighbourStepInch = 0.006;
constexpr double kNeighbourCountInch = 0.05;
constexpr double kNeedTotalShare = 0.85;
constexpr double kNeedSideShare = 0.95;
// Background switching's own luminance weights (>> 11).
constexpr int32_t kSwitchWeightR = 612;
constexpr int32_t kSwitchWeightG = 1202;
constexpr int32_t kSwitchWeightB = 233;
constexpr int kSwitchWeightShift = 11;

struct Source {
    const uint8_t* const* lines;  // indexable from -first up to last + kCdcTurnGuardLines
    const uint16_t* map;          // indexable from -guards up to width - 1 + guards
    bool identityMap;             // map[c] = c over the columns 0 .. width - 1
    int32_t width;
    int32_t guards;
    int32_t first;  // carried lines above the strip
    int32_t last;   // one past the last request line
};

struct Walk {
    int64_t start;  // byte offset of the first pixel
    int64_t du, dv;
    int32_t nu, nv;
};

// Where and how the output is drawn.
struct Canvas {
    const CDCOutputInfo& out;
    double angle;
    Walk walk;
    int32_t bpp;
    CdcRgb fill;
    uint8_t* pixels;
};

Walk WalkOf(int32_t rotation, int32_t bpp, int32_t D, int32_t outW, int32_t outH)
{
    const int64_t lastLine = static_cast<int64_t>(outH - 1) * D;
    const int64_t lastColumn = static_cast<int64_t>(outW - 1) * bpp;
    switch (rotation) {
    case 90:
        return {lastColumn, D, -bpp, outH, outW};
    case 180:
        return {lastLine + lastColumn, -bpp, -int64_t{D}, outW, outH};
    case 270:
        return {lastLine, -int64_t{D}, bpp, outH, outW};
    default:
        return {0, bpp, D, outW, outH};
    }
}

// One end of the window along an axis: at most `count` steps from begin.
int32_t WindowEnd(int32_t begin, int32_t end, int32_t count)
{
    return static_cast<int64_t>(end) - begin <= count ? end : begin + count;
}

// 11-bit cosine and sine of an angle in degrees, turned the engine's way.
void FixedTurn(double degrees, int64_t* C, int64_t* S)
{
    const double phi = degrees * -kCdcRadiansPerDegree;
    *C = static_cast<int64_t>(std::cos(phi) * kPositionOne);
    *S = static_cast<int64_t>(std::sin(phi) * kPositionOne);
}

struct KeepEveryPoint {
    bool operator()(int64_t, int64_t) const { return true; }
};

int64_t FloorDiv(int64_t a, int64_t b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Narrows [*begin, *end) to the steps i with lo <= base + i * step < hi.
void KeepSteps(int64_t base, int64_t step, int64_t lo, int64_t hi, int64_t* begin, int64_t* end)
{
    int64_t b = *begin, e = *end;
    if (step > 0) {
        b = -FloorDiv(base - lo, step);
        e = FloorDiv(hi - 1 - base, step) + 1;
    } else if (step < 0) {
        b = FloorDiv(base - hi, -step) + 1;
        e = FloorDiv(base - lo, -step) + 1;
    } else if (base < lo || base >= hi) {
        e = b;
    }
    const int64_t narrowed = std::clamp(b, *begin, *end);
    *end = std::clamp(e, narrowed, *end);
    *begin = narrowed;
}

// Drawn along the output lines, each row of a tile writes a few cache lines
// that nothing has touched yet: those of the row kAheadRows further down
// are fetched ahead.
constexpr int64_t kAheadRows = 2;

template <int32_t Bpp>
void FillRun(uint8_t* at, int64_t count, int64_t du, const uint8_t (&fill)[3])
{
    for (int64_t i = 0; i < count; ++i, at += du)
        std::memcpy(at, fill, Bpp);
}

// The runs of rows band .. bandEnd - 1 of an unturned page: each point the
// source pixel under it.
template <int32_t Bpp>
void CopyRows(const Source& src, const Canvas& canvas, int64_t band, int64_t bandEnd,
              int64_t bandRow, const std::pair<int64_t, int64_t>* runs)
{
    const CDCOutputInfo& out = canvas.out;
    const int64_t du = canvas.walk.du;
    int64_t row = bandRow;
    for (int64_t v = band; v < bandEnd; ++v, row += canvas.walk.dv) {
        const auto [begin, end] = runs[v - band];
        if (begin >= end)
            continue;
        const uint8_t* const line = src.lines[v];
        const int64_t col = int64_t{out.CropPosX_Beg} + begin;
        uint8_t* pixel = canvas.pixels + row + begin * du;
        if (src.identityMap && du == Bpp) {
            std::memcpy(pixel, line + col * Bpp, static_cast<size_t>((end - begin) * Bpp));
            continue;
        }
        for (int64_t c = col; c < col + (end - begin); ++c, pixel += du)
            std::memcpy(pixel, line + int64_t{src.map[c]} * Bpp, Bpp);
    }
}

// keep(col, L) decides whether an inside point shows the source. Each
// row's points inside the source form one run (both coordinates step
// linearly), found ahead so the fill on either side and the run itself
// need no bounds test per point.
template <int32_t Bpp, typename Keep>
void RenderAs(const Source& src, const Canvas& canvas, const Keep& keep)
{
    int64_t C = 0, S = 0;
    FixedTurn(canvas.angle, &C, &S);
    const CDCOutputInfo& out = canvas.out;
    const Walk& walk = canvas.walk;
    const uint8_t fillBytes[3] = {canvas.fill.r, canvas.fill.g, canvas.fill.b};
    const int32_t uEnd = WindowEnd(out.CropPosX_Beg, out.CropPosX_End, walk.nu);
    const int32_t vEnd = WindowEnd(out.CropPosY_Beg, out.CropPosY_End, walk.nv);
    const int64_t count = std::max<int64_t>(0, int64_t{uEnd} - out.CropPosX_Beg);
    const int64_t du = walk.du;
    // The vector path blends every point of the run, in 32-bit positions.
    constexpr int64_t kLimit = int64_t{1} << (30 - kPositionShift);
    const bool vectors = std::is_same_v<Keep, KeepEveryPoint> && cdcVectorPathsOn() &&
                         src.width < kLimit && src.first < kLimit && src.last < kLimit;
    const int64_t lineBytes = int64_t{src.width} * Bpp;
    const int32_t safeColumn = lineBytes >= 4 ? static_cast<int32_t>((lineBytes - 4) / Bpp) : -1;
    const int32_t safePair = lineBytes >= 8 ? static_cast<int32_t>((lineBytes - 8) / Bpp) : -1;
    const int32_t safeBlock = lineBytes >= 16 ? static_cast<int32_t>((lineBytes - 16) / Bpp) : -1;
    // Unturned, every point lies on a source pixel (both weights 0): the
    // blend is the pixel itself, so rows are copied.
    const bool upright = std::is_same_v<Keep, KeepEveryPoint> && C == kPositionOne && S == 0;
    // Output rows drawn along the output lines (unturned or half turned).
    const bool alongLines = du == Bpp || du == -Bpp;

    // The rows are drawn in bands of kBandRows, each band in tiles of
    // kTileColumns output columns: a tile's rows read a narrow strip of a
    // few source lines, which stays cached from one row to the next, where
    // a whole row crosses hundreds of source lines.
    std::pair<int64_t, int64_t> runs[kBandRows];
    for (int64_t band = out.CropPosY_Beg; band < vEnd; band += kBandRows) {
        const int64_t bandEnd = std::min<int64_t>(vEnd, band + kBandRows);
        const int64_t bandRow = walk.start + (band - out.CropPosY_Beg) * walk.dv;
        // Each row's run inside the source, with the fill on both sides.
        int64_t row = bandRow;
        for (int64_t v = band; v < bandEnd; ++v, row += walk.dv) {
            const int64_t X0 = C * out.CropPosX_Beg - S * v;
            const int64_t Y0 = C * v + S * out.CropPosX_Beg;
            int64_t begin = 0, end = count;
            KeepSteps(X0, C, 0, int64_t{src.width} << kPositionShift, &begin, &end);
            KeepSteps(Y0, S, -(int64_t{src.first} << kPositionShift),
                      int64_t{src.last} << kPositionShift, &begin, &end);
            uint8_t* const first = canvas.pixels + row;
            FillRun<Bpp>(first, begin, du, fillBytes);
            FillRun<Bpp>(first + end * du, count - end, du, fillBytes);
            runs[v - band] = {begin, end};
        }
        if (upright) {
            CopyRows<Bpp>(src, canvas, band, bandEnd, bandRow, runs);
            continue;
        }
        for (int64_t tile = 0; tile < count; tile += kTileColumns) {
            const int64_t tileEnd = std::min(count, tile + kTileColumns);
            // The tile's lowest byte in an output row drawn along the line.
            const int64_t tileLow = du > 0 ? tile * du : (tileEnd - 1) * du;
            row = bandRow;
            for (int64_t v = band; v < bandEnd; ++v, row += walk.dv) {
                const int64_t begin = std::max(runs[v - band].first, tile);
                const int64_t end = std::min(runs[v - band].second, tileEnd);
                int64_t X = C * out.CropPosX_Beg - S * v + begin * C;
                int64_t Y = C * v + S * out.CropPosX_Beg + begin * S;
                uint8_t* pixel = canvas.pixels + row + begin * du;
                if (alongLines && v + kAheadRows < bandEnd)
                    cdcFetchForWriting(canvas.pixels + row + kAheadRows * walk.dv + tileLow,
                                       (tileEnd - tile) * Bpp);
                for (int64_t i = begin; i < end; ++i, X += C, Y += S, pixel += du) {
                    if (vectors) {
                        const int64_t done = cdcTurnRunAvx2(
                            CdcTurnRun{src.lines, src.map, src.identityMap, Bpp, safeColumn,
                                       safePair, safeBlock, X, Y, C, S, end - i, pixel, du});
                        i += done;
                        X += done * C;
                        Y += done * S;
                        pixel += done * du;
                        if (i == end)
                            break;
                    }
                    const int64_t col = X >> kPositionShift;
                    const int64_t L = Y >> kPositionShift;
                    if (!keep(col, L)) {
                        std::memcpy(pixel, fillBytes, Bpp);
                        continue;
                    }
                    const int32_t fx = static_cast<int32_t>((X >> kWeightShift) - kWeightOne * col);
                    const int32_t fy = static_cast<int32_t>((Y >> kWeightShift) - kWeightOne * L);
                    const int64_t c0 = int64_t{src.map[col]} * Bpp;
                    const int64_t c1 = int64_t{src.map[col + 1]} * Bpp;
                    const uint8_t* P = src.lines[L];
                    const uint8_t* Q = src.lines[L + 1];
                    const auto blend = [&](int32_t k) {
                        const int32_t top = P[c0 + k] * (kWeightOne - fx) + P[c1 + k] * fx;
                        const int32_t bottom = Q[c0 + k] * (kWeightOne - fx) + Q[c1 + k] * fx;
                        pixel[k] = static_cast<uint8_t>((top * (kWeightOne - fy) + bottom * fy) >>
                                                        kBlendShift);
                    };
                    blend(0);
                    if constexpr (Bpp == 3) {
                        blend(1);
                        blend(2);
                    }
                }
            }
        }
    }
}

template <typename Keep>
void Render(const Source& src, const Canvas& canvas, const Keep& keep)
{
    if (canvas.bpp == 1)
        RenderAs<1>(src, canvas, keep);
    else
        RenderAs<3>(src, canvas, keep);
}

// Keeps the points inside the deskewed document's rectangle.
class RectangleSwitch {
public:
    explicit RectangleSwitch(const CDCDocInfo& doc)
        : originX_(doc.nDocOriginX), originY_(doc.nDocOriginY), width_(doc.nDocWidth),
          height_(doc.nDocHeight)
    {
        FixedTurn(doc.dDocAngle, &C_, &S_);
    }

    bool operator()(int64_t col, int64_t L) const
    {
        const int64_t dx = col - originX_;
        const int64_t dy = L - originY_;
        const int64_t a = (dy * S_ + dx * C_) >> kPositionShift;
        const int64_t b = (dy * C_ - dx * S_) >> kPositionShift;
        return a >= 0 && a < width_ && b >= 0 && b < height_;
    }

private:
    int64_t C_ = 0, S_ = 0;
    int64_t originX_, originY_, width_, height_;
};

// Keeps the points that the edge map or the line-pairs profile shows as
// document, and those whose neighbours along the line mostly differ from
// the profile.
class LinePairSwitch {
public:
    LinePairSwitch(const Source& src, int32_t bpp, const CDCBackground& bg, int side,
                   const CDCInfo& info, int32_t xResolution)
        : src_(src), bpp_(bpp), profile_(bg.pBgLine[side]), profileCopy_(bg.pBgLineCopy[side]),
          lumDiff_(bg.BackgroundLumDiff[side]), edge_(info.pEdgeOrigin),
          edgeStep_(info.nEdgeWidthStep), sampleWidth_(info.SampleWidth),
          sampleHeight_(info.SampleHeight), sampleOrigin_(info.nScaleOriginPos),
          step_(std::max(1, cdcRound(kNeighbourStepInch * xResolution))),
          half_(cdcRound(kNeighbourCountInch * xResolution))
    {
        // One factor for both axes: the sample is square.
        K_ = info.fScaleX == 0 ? kPositionOne
                               : cdcRound(static_cast<double>(kPositionOne) / info.fScaleX);
        needTotal_ = cdcRound((2 * half_ + 1) * kNeedTotalShare);
        needSide_ = cdcRound(kNeedSideShare * half_);
        for (int32_t v = 0; v < 256; ++v) {
            lumR_[v] = kSwitchWeightR * v;
            lumG_[v] = kSwitchWeightG * v;
            lumB_[v] = kSwitchWeightB * v;
        }
    }

    bool operator()(int64_t col, int64_t L) const
    {
        const int64_t mx = (K_ * col) >> kPositionShift;
        const int64_t my = sampleOrigin_ + ((K_ * L) >> kPositionShift);
        if (my < 0 || mx < 0 || mx >= sampleWidth_)
            return false;
        const uint8_t* line = src_.lines[L];
        if (my < sampleHeight_) {
            if (edge_[my * edgeStep_ + mx] != 0)
                return true;
        } else if (!MatchesProfile(line, col)) {
            return true;
        }
        int32_t right = 0, left = 0;
        for (int64_t k = step_; k <= int64_t{half_} * step_; k += step_) {
            right += MatchesProfile(line, col + k);
            left += MatchesProfile(line, col - k);
        }
        const int32_t total = right + 1 + left;
        return left < needSide_ && right < needSide_ && total < needTotal_;
    }

private:
    // Columns beyond the map's guard entries read as its outermost ones.
    bool MatchesProfile(const uint8_t* line, int64_t col) const
    {
        const int64_t at = std::clamp<int64_t>(col, -src_.guards, src_.width - 1 + src_.guards);
        const int32_t c = src_.map[at];
        const uint8_t* p = line + static_cast<int64_t>(c) * bpp_;
        const int32_t v =
            bpp_ == 1 ? *p : (lumR_[p[0]] + lumG_[p[1]] + lumB_[p[2]]) >> kSwitchWeightShift;
        return std::abs(profile_[c] - v) < lumDiff_ || std::abs(profileCopy_[c] - v) < lumDiff_;
    }

    const Source& src_;
    int32_t bpp_;
    const int32_t* profile_;
    const int32_t* profileCopy_;
    int32_t lumDiff_;
    const uint8_t* edge_;
    int64_t edgeStep_;
    int32_t sampleWidth_, sampleHeight_, sampleOrigin_;
    int32_t step_, half_;
    int64_t K_ = 0;
    int32_t needTotal_ = 0, needSide_ = 0;
    int32_t lumR_[256], lumG_[256], lumB_[256];
};

bool UsesLinePairSwitch(const CDCBackground& bg, int side, const CDCInfo& info, int width)
{
    return LFIsCarrierSheet() == 0 && cdcProfileFits(bg, side, width) &&
           info.pEdgeOrigin != nullptr && info.SampleHeight >= 1 && info.SampleWidth >= 1 &&
           info.nEdgeWidthStep >= info.SampleWidth;
}

struct FreeBlock {
    void operator()(void* block) const { FreeMemory(block); }
};

// A block of `count` elements, or none when nothing is asked for.
template <typename T>
std::unique_ptr<T[], FreeBlock> BlockOf(uint64_t count)
{
    return std::unique_ptr<T[], FreeBlock>(
        count == 0 ? nullptr : static_cast<T*>(cdcAllocateRetry(nullptr, count * sizeof(T))));
}

// The block an in-place output is drawn into, grown as pages ask and kept
// for the next page: a page-sized block taken afresh each call would be
// faulted in afresh each call. The engine's busy mark serialises its use.
struct AsideBlock {
    uint8_t* block = nullptr;
    uint64_t size = 0;
};
AsideBlock g_aside;

// The kept block, at least `bytes` long; null (nothing kept) when the heap
// cannot give it.
uint8_t* Aside(uint64_t bytes)
{
    if (g_aside.size < bytes) {
        cdcReleaseOutputAside();
        g_aside.block = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, bytes));
        g_aside.size = g_aside.block != nullptr ? bytes : 0;
    }
    return g_aside.block;
}

// Whether a column map sends every column 0 .. width - 1 to itself (a
// strip's map where no bad column was found).
bool IsIdentity(const uint16_t* map, int32_t width)
{
    for (int32_t c = 0; c < width; ++c)
        if (map[c] != c)
            return false;
    return true;
}

// The arguments both renderers take.
struct Call {
    CDCBackground& bg;
    CDCInputInfo& in;
    CDCInfo& info;
    const CDCOutputInfo& out;
    const uint8_t* src;
    uint8_t* dst;
    int bitsPerPixel, width, lines, srcBytesPerLine, dstBytesPerLine;
};

int32_t RequestLines(const Call& call, int side)
{
    return cdcKeptLines(call.in, side, call.srcBytesPerLine);
}

// Checks, buffers, line table and column map, then draw(source, canvas).
// prepare() runs once the checks have passed, before the line table is
// built from the request lines.
template <typename Prepare, typename Draw>
int RenderDocument(const CdcLogSite& site, const Call& call, Prepare prepare, Draw draw)
{
    const CDCInputInfo& in = call.in;
    const CDCOutputInfo& out = call.out;
    const int side = cdcSide(in.IsRearSide);
    if (call.info.IsNoOutput != 0) {
        cdcLogLine(site, kCdcLogError, "Error!! No output image.\n");
        return CDC_NO_OUTPUT_IMAGE;
    }
    if (call.width < 1) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        return CDC_BAD_PARAMETER;
    }
    if (out.OutWidth < 1 || out.OutHeight < 1) {
        cdcLogLine(site, kCdcLogError, "Error!! No output image.\n");
        return CDC_NO_OUTPUT_SIZE;
    }
    if (call.dst == nullptr || call.dstBytesPerLine < 1) {
        cdcLogLine(site, kCdcLogError, "Error!! Bad output image.\n");
        return CDC_BAD_PARAMETER;
    }
    const auto allocationFailed = [&](uint64_t size) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(size));
        return CDC_NO_MEMORY;
    };
    const int32_t n = call.src != nullptr && call.lines > 0 ? call.lines : 0;
    const int32_t carried = cdcCarriedLines(in, side, call.srcBytesPerLine);
    const int32_t nextLines = RequestLines(call, side);
    const double angle = out.dOutAngle[side];

    const bool inPlace = call.dst == call.src;
    const uint64_t outBytes = static_cast<uint64_t>(out.OutHeight) * call.dstBytesPerLine;
    uint8_t* const aside = inPlace ? Aside(outBytes) : nullptr;
    if (inPlace && aside == nullptr)
        return allocationFailed(outBytes);
    prepare();
    const uint64_t entries =
        static_cast<uint64_t>(carried) + n + nextLines + 1 + kCdcTurnGuardLines;
    const auto table = BlockOf<const uint8_t*>(entries);
    if (!table)
        return allocationFailed(entries * sizeof(const uint8_t*));
    const int32_t wholePageSlack = cdcRound(kWholePageInch * in.YResolution);
    const bool useBadColumns =
        call.info.DoFillBadPixels != 0 && in.pBadPixelPos != nullptr &&
        !(std::fabs(angle) < kUprightAngle && std::abs(n - out.OutHeight) < wholePageSlack);
    const int32_t guards = std::max(1, in.XResolution);
    const uint64_t mapEntries = useBadColumns ? 0 : 2 * static_cast<uint64_t>(guards) + call.width;
    const auto identity = BlockOf<uint16_t>(mapEntries);
    if (!useBadColumns && !identity)
        return allocationFailed(mapEntries * sizeof(uint16_t));
    const int32_t bpp = call.bitsPerPixel / 8;
    if (bpp != 1 && bpp != 3) {
        cdcLogLine(site, kCdcLogError, "Error!! Unsupported image.\n");
        return CDC_NOT_SUPPORTED;
    }

    const uint8_t** lineAt = table.get();
    const int64_t step = call.srcBytesPerLine;
    for (int32_t l = 0; l < carried; ++l)
        *lineAt++ = in.pTopExImage[side] + l * step;
    for (int32_t l = 0; l < n; ++l)
        *lineAt++ = call.src + l * step;
    for (int32_t l = 0; l < nextLines; ++l)
        *lineAt++ = in.pTopImageNext[side] + l * step;
    const uint8_t* const lastLine = lineAt == table.get() ? nullptr : lineAt[-1];
    for (int32_t g = 0; g <= kCdcTurnGuardLines; ++g)
        *lineAt++ = lastLine;

    const Source source{table.get() + carried,
                        useBadColumns
                            ? in.pBadPixelPos
                            : cdcFillIdentityMap(identity.get(), guards, call.width, guards),
                        !useBadColumns || IsIdentity(in.pBadPixelPos, call.width),
                        call.width,
                        guards,
                        carried,
                        n + nextLines};
    uint8_t* target = inPlace ? aside : call.dst;
    draw(source,
         Canvas{out, angle,
                WalkOf(out.nOutRotation, bpp, call.dstBytesPerLine, out.OutWidth, out.OutHeight),
                bpp, cdcFillColour(call.bg, side), target});
    // Only the pixels: the caller's line padding stays as it was.
    if (inPlace)
        for (int64_t y = 0; y < out.OutHeight; ++y)
            std::memcpy(call.dst + y * call.dstBytesPerLine, target + y * call.dstBytesPerLine,
                        static_cast<size_t>(out.OutWidth) * bpp);
    return CDC_SUCCESS;
}

// The exit of both renderers: the side's reset mark from the rendering,
// the bottom positions counted past the request lines.
int Finish(const CdcLogSite& site, const Call& call, int rendered, int result)
{
    const int side = cdcSide(call.in.IsRearSide);
    CDCInfo& info = call.info;
    info.nNeedReset[side] = rendered == CDC_SUCCESS ? 0 : 1;
    const int32_t nextLines = RequestLines(call, side);
    if (nextLines > 0) {
        info.nLastImageBottomLeftPos[side] -= nextLines;
        info.nLastImageBottomPos[side] -= nextLines;
    }
    cdcLogLine(site, kCdcLogSettings, "Out: pInfo->nLastImageBottomLeftPos=%d\n",
               info.nLastImageBottomLeftPos[side]);
    cdcLogLine(site, kCdcLogSettings, "Out: pInfo->nLastImageBottomPos=%d\n",
               info.nLastImageBottomPos[side]);
    return cdcLogResult(site, result);
}

}  // namespace

void cdcReleaseOutputAside()
{
    cdcReleaseBlock(g_aside.block);
    g_aside.size = 0;
}

int cdcGetOutputImage(CDCBackground* pBg, CDCInputInfo* pInput, CDCInfo* pInfo, CDCOutputInfo* pOut,
                      const uint8_t* pSrc, uint8_t* pDst, int bitsPerPixel, int width, int lines,
                      int srcBytesPerLine, int dstBytesPerLine)
{
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "In\n");
    const CdcLogSite site = CDC_LOG_SITE(kCdcLogHelper, kCdcUnitReadData, "Out");
    const Call call{*pBg,         *pInput, *pInfo, *pOut,           pSrc,           pDst,
                    bitsPerPixel, width,   lines,  srcBytesPerLine, dstBytesPerLine};
    const int rendered = RenderDocument(
        site, call, [] {},
        [](const Source& src, const Canvas& canvas) { Render(src, canvas, KeepEveryPoint{}); });
    return Finish(site, call, rendered, rendered);
}

int cdcGetOutputImageWithBgSwitch(CDCBackground* pBg, CDCInputInfo* pInput, CDCInfo* pInfo,
                                  CDCDocInfo* pDoc, CDCOutputInfo* pOut, const uint8_t* pSrc,
                                  uint8_t* pDst, int bitsPerPixel, int width, int lines,
                                  int srcBytesPerLine, int dstBytesPerLine)
{
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "In\n");
    const CdcLogSite site = CDC_LOG_SITE(kCdcLogHelper, kCdcUnitReadData, "Out");
    const Call call{*pBg,         *pInput, *pInfo, *pOut,           pSrc,           pDst,
                    bitsPerPixel, width,   lines,  srcBytesPerLine, dstBytesPerLine};
    const int side = cdcSide(pInput->IsRearSide);
    const bool linePairs = UsesLinePairSwitch(*pBg, side, *pInfo, width);
    int extended = CDC_SUCCESS;
    const int rendered = RenderDocument(
        site, call,
        [&] {
            if (linePairs)
                extended = cdcExtendSampleWithRequestLines(site, *pBg, *pInput, *pInfo,
                                                           bitsPerPixel, width, srcBytesPerLine);
        },
        [&](const Source& src, const Canvas& canvas) {
            if (linePairs)
                Render(src, canvas,
                       LinePairSwitch(src, canvas.bpp, *pBg, side, *pInfo, pInput->XResolution));
            else
                Render(src, canvas, RectangleSwitch(*pDoc));
        });
    return Finish(site, call, rendered, rendered == CDC_SUCCESS ? extended : rendered);
}

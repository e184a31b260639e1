// Method: the header lies at a fixed distance below the sheet's top edge,
// which the analysis found as the top border point. A bar (a line with more
// than two inches of edge pixels) is looked for at the header's expected
// depth, followed along the skew; the header top is taken from it. Types
// 1/2 and 5 then read two rows of 1/8-inch cells, light against the mean
// of a reference box on the dark header background, and slide the
// family's templates over them. Types 3/4 project the dark pixels of the
// band's lines onto the columns and look for a run of the band's length.
// When no bar shows in the first window (the top border found may be the
// bar itself), the cell families try a second window around the top.
#include "crop/carrier/CdcsRecognition.h"

#include "crop/border/CdcBorderSearch.h"
#include "crop/carrier/CdcsHeaderCells.h"
#include "crop/carrier/CdcsHeaderLines.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <algorithm>

namespace {

constexpr uint32_t kEntryLevel = kCdcLogHelper;
constexpr uint32_t kOutputLevel = kCdcLogSettings;
constexpr uint32_t kStageLevel = kCdcLogStage;

// Header heights (top edge to bar), inch.
constexpr double kPatternHeightCells = 0.835;
constexpr double kPatternHeightBand = 0.475;
// The bar has more than this many inches of edge pixels.
constexpr double kBarInch = 2.0;
// The cell families' bar windows below the top line (first attempt,
// retry), inch along the tilt.
constexpr double kFirstWindow[2] = {0.585, 1.085};
constexpr double kRetryWindow[2] = {-0.25, 0.668};
// The reference box: half its width and its height, inch.
constexpr double kBoxHalfWidthInch = 0.2;
constexpr double kBoxHeightInch = 0.08;
// The header background is too light when the light threshold reaches this.
constexpr int32_t kLightestThreshold = 197;
// The light cells the two rows must show, and fewer transitions than this.
constexpr int32_t kLeastLight = 6, kMostLight = 27, kTransitionLimit = 16;
// Type 2's pattern starts this far (inch) in from its first cell.
constexpr double kType2EndInch = 0.197;
// The right end lies this far (inch) beyond the last cell's left side.
constexpr double kRightEndInch = 0.093;
constexpr int kType5Sheet = 0x11;

// Types 3/4: band lengths, bar window, band lines and their darkness.
constexpr double kBandInchType3 = 8.593, kBandInchType4 = 8.396;
constexpr double kBandWindow[2] = {0.435, 0.515};
constexpr double kBandLines[2] = {0.06, 0.415};
constexpr double kBandLeastWidthInch = 6.0;
constexpr uint8_t kBandDark = 34;
constexpr double kBandLineShare = 0.9;    // a line's dark pixels, of the band
constexpr double kBandRowShare = 0.85;    // lines and columns that must agree
constexpr double kBandFoundShare = 0.95;  // of the band's length
constexpr int32_t kBandSpare = 8;         // entries each side of the projection

bool Has(int mask, int bits)
{
    return (mask & bits) == bits;
}

// What a recognition reports.
struct Sheet {
    int32_t type = 0;
    int32_t invert = 0;
    int32_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};

struct Outputs {
    int* IsCarrierSheet;
    int* IsCSInvert;
    int* CSLeftX;
    int* CSLeftY;
    int* CSRightX;
    int* CSRightY;
    double* CSPtnHeight;

    // The stored sheet type, 0 when there is none.
    int Stored() const { return IsCarrierSheet != nullptr ? *IsCarrierSheet : 0; }

    void Write(const CdcLogSite& site, const Sheet& s) const
    {
        const struct {
            int* out;
            int32_t value;
            const char* name;
        } fields[] = {{IsCarrierSheet, s.type, "IsCarrierSheet"},
                      {IsCSInvert, s.invert, "IsCSInvert"},
                      {CSLeftX, s.leftX, "CSLeftX"},
                      {CSLeftY, s.leftY, "CSLeftY"},
                      {CSRightX, s.rightX, "CSRightX"},
                      {CSRightY, s.rightY, "CSRightY"}};
        for (const auto& f : fields) {
            if (f.out != nullptr)
                *f.out = f.value;
            cdcLogLine(site, kOutputLevel, "CS Recognition - %s: %d\n", f.name, f.value);
        }
    }
    void WriteHeight(const CdcLogSite& site, double height) const
    {
        if (CSPtnHeight != nullptr)
            *CSPtnHeight = height;
        cdcLogLine(site, kOutputLevel, "CS Recognition - CSPtnHeight: %lf\n", height);
    }
};

// The call's side and its analysis.
struct Call {
    CDCInfo& info;
    int side;
    bool rearOfPair;
    int mask;
    const Outputs& out;
};

// A side without a usable analysis, or the rear of a pair whose front
// showed no sheet: nothing to do.
bool NothingToDo(const Call& call)
{
    const CDCInfo& I = call.info;
    if (I.nNeedReset[call.side] != 0 || !cdcSampleReady(&I) || I.pSmpImage == nullptr)
        return true;
    return call.rearOfPair && call.out.Stored() == 0;
}

int32_t NoMemory(const CdcLogSite& site, uint64_t size)
{
    cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
               static_cast<unsigned>(size));
    return CDC_NO_MEMORY;
}

// The pattern ends on the header top line f.
void PlaceEnds(Sheet& s, const CdcsTilt& tilt, int32_t f)
{
    s.leftY = tilt.LineAt(s.leftX, f);
    s.rightY = tilt.LineAt(s.rightX, f);
}

// With a sheet known, the top border point moves onto the header top.
void MoveTop(const CdcLogSite& site, const Call& call, const CdcsTilt& tilt, int32_t f, int found)
{
    const int known = call.out.IsCarrierSheet != nullptr ? *call.out.IsCarrierSheet : found;
    if (known == 0)
        return;
    call.info.nBorderPos_T_Y = tilt.LineAt(call.info.nBorderPos_T_X, f);
    cdcLogLine(site, kOutputLevel, "CS Recognition - New PosY of Top: %d\n", f);
}

struct CellFamily {
    const CdcsCellFamily& cells;
    bool typeFive;
    const char* skipMessage;
};

bool Selected(const CellFamily& family, int mask)
{
    if (family.typeFive)
        return Has(mask, 0x1) && Has(mask, 0x10);
    return mask == 0 || (mask & 0x3) != 0;
}

struct Attempt {
    int32_t result;
    bool retry;
};

// One attempt of a cell family: steps up to the outputs.
Attempt CellAttempt(const CdcLogSite& site, const CellFamily& family, const Call& call, bool retry)
{
    CDCInfo& I = call.info;
    const int mask = call.mask == 0 && !family.typeFive ? 1 : call.mask;
    if (I.nNeedReset[call.side] != 0)
        return {CDC_SUCCESS, false};
    if (!Selected(family, mask)) {
        cdcLogLine(site, kOutputLevel, "%s", family.skipMessage);
        return {CDC_SUCCESS, false};
    }
    if (NothingToDo(call))
        return {CDC_SUCCESS, false};

    const CdcsCellFamily& cells = family.cells;
    const int32_t W = I.SampleWidth;
    const int32_t H = I.SampleHeight;
    const int32_t res = I.SampleResolution;
    const CdcsTilt tilt(I, I.dAngleLast[call.side]);
    const int32_t count = std::max(0, cdcRound(double(W) / res / tilt.cosine * 8));
    Sheet sheet;

    auto noMemory = [&](uint64_t size) {
        const int32_t result = NoMemory(site, size);
        if (!call.rearOfPair)
            call.out.Write(site, sheet);
        return Attempt{result, !retry};
    };
    const uint64_t rowEntries = CdcsCellRows::Entries(count);
    CdcScopedBlock<int32_t> rowBlock(rowEntries);
    if (!rowBlock)
        return noMemory(rowEntries * sizeof(int32_t));
    CdcScopedBlock<int32_t> offsets{uint64_t(W)};
    if (!offsets)
        return noMemory(uint64_t(W) * sizeof(int32_t));
    CdcsCellRows rows(rowBlock.get(), count);
    cdcsFillLineOffsets(offsets.get(), W, tilt.tangent);

    // The bar, and the header top from it.
    const double* window = retry ? kRetryWindow : kFirstWindow;
    const CdcsBarLine bar = cdcsBarSearch(
        I, offsets.get(), tilt.topLine + tilt.SearchLines(window[0], res),
        tilt.topLine + tilt.SearchLines(window[1], res), cdcRound(kBarInch * res), false);
    int32_t f = tilt.topLine;
    if (bar.found)
        f = retry ? bar.line : bar.line - tilt.SearchLines(kPatternHeightCells, res);

    bool decided = false;
    if (!call.rearOfPair || (bar.found && !retry)) {
        // The reference grey of the header background.
        const int32_t xb = tilt.centre - cdcRound(tilt.sine * cells.referenceInch * res);
        const int32_t half = cdcRound(kBoxHalfWidthInch * res);
        const int32_t x0 = std::max(0, xb - half), x1 = std::min(W - 1, xb + half);
        const int32_t top = f + cdcRound(cells.referenceInch * tilt.cosine * res);
        const int32_t y0 = std::max(0, top);
        const int32_t y1 = std::min(H, top + cdcRound(kBoxHeightInch * res));
        int64_t sum = 0, pixels = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x <= x1; ++x, ++pixels)
                sum += I.pSmpImage[int64_t{y} * I.nSmpWidthStep + x];
        const int32_t threshold =
            pixels > 0 ? static_cast<int32_t>(sum / pixels) + cells.lightMargin : 0;
        if (pixels > 0 && threshold < kLightestThreshold) {
            decided = true;
            const CdcsCellCounts counts =
                cdcsReadCells(I, tilt, offsets.get(), cells, f, threshold, rows);
            if (counts.light >= kLeastLight && counts.light <= kMostLight &&
                counts.transitions < kTransitionLimit) {
                const bool typeTwo = !family.typeFive && mask % 2 == 0;
                const int skipped = typeTwo ? 1 : 0;
                const CdcsTemplateMatch match = cdcsMatchTemplates(cells, skipped, rows);
                if (match.best > cells.foundLimit - 2 * skipped) {
                    const double c = tilt.cosine;
                    const double e0 = typeTwo ? kType2EndInch * c : 0.0;
                    const double eL = match.reverse ? 0.0 : e0;
                    const double eR = match.reverse ? -e0 : 0.0;
                    const int32_t j = match.shift;
                    sheet.type = family.typeFive ? kType5Sheet : mask & 0x3;
                    sheet.invert = match.reverse != family.typeFive ? 1 : 0;
                    sheet.leftX = cdcRound(((j + 0.5) * kCdcsCellInch * c + eL) * res);
                    sheet.rightX = cdcRound(
                        (((j + kCdcsHeaderCells) * kCdcsCellInch + kRightEndInch) * c + eR) * res);
                    PlaceEnds(sheet, tilt, f);
                }
            }
        }
    }

    if (!call.rearOfPair) {
        call.out.Write(site, sheet);
        call.out.WriteHeight(site, kPatternHeightCells);
    }
    MoveTop(site, call, tilt, f, sheet.type);
    const bool nothing = sheet.type == 0;
    const bool again = !retry && (call.rearOfPair ? (!decided || !bar.found || nothing) : nothing);
    return {CDC_SUCCESS, again};
}

Call CallOf(int IsRearSide, int nIsDuplex, int mask, const Outputs& out)
{
    return Call{*cdcGetCDCInfo(), cdcSide(IsRearSide), IsRearSide != 0 && nIsDuplex == 1, mask,
                out};
}

// Both attempts of a cell family, each logged as a call of its own.
int RunCellFamily(const CdcLogSite& site, const CellFamily& family, int nIsRetry, int IsRearSide,
                  int nIsDuplex, int mask, const Outputs& out)
{
    const Call call = CallOf(IsRearSide, nIsDuplex, mask, out);
    Attempt a{CDC_SUCCESS, false};
    for (bool retry = nIsRetry != 0;; retry = true) {
        cdcLogLine(site, kEntryLevel, "In\n");
        a = CellAttempt(site, family, call, retry);
        cdcLogLine(site, kEntryLevel, "MSGOut: %d\n", a.result);
        if (!a.retry)
            return a.result;
    }
}

const CellFamily kFamilyTypes12{kCdcsFamilyTypes12, false,
                                "Skip the recognition of Type 1 & 2 of Carrier sheet.\n"};
const CellFamily kFamilyType5{kCdcsFamilyType5, true,
                              "Skip the recognition of Type 5 of Carrier sheet.\n"};

}  // namespace

int cdcsCSRecognition_T1T2(int nIsRetry, int IsRearSide, int nIsDuplex, int CarrierSheetType,
                           int* IsCarrierSheet, int* IsCSInvert, int* CSLeftX, int* CSLeftY,
                           int* CSRightX, int* CSRightY, double* CSPtnHeight)
{
    return RunCellFamily(
        CDC_LOG_SITE(kEntryLevel, kCdcUnitCSRecognition, "Out"), kFamilyTypes12, nIsRetry,
        IsRearSide, nIsDuplex, CarrierSheetType,
        Outputs{IsCarrierSheet, IsCSInvert, CSLeftX, CSLeftY, CSRightX, CSRightY, CSPtnHeight});
}

int cdcsCSRecognition_T5(int nIsRetry, int IsRearSide, int nIsDuplex, int CarrierSheetType,
                         int* IsCarrierSheet, int* IsCSInvert, int* CSLeftX, int* CSLeftY,
                         int* CSRightX, int* CSRightY, double* CSPtnHeight)
{
    return RunCellFamily(
        CDC_LOG_SITE(kEntryLevel, kCdcUnitCSRecognition, "Out"), kFamilyType5, nIsRetry, IsRearSide,
        nIsDuplex, CarrierSheetType,
        Outputs{IsCarrierSheet, IsCSInvert, CSLeftX, CSLeftY, CSRightX, CSRightY, CSPtnHeight});
}

namespace {

// Types 3/4 after the checks: the band's projection.
int32_t BandAttempt(const CdcLogSite& site, const Call& call)
{
    CDCInfo& I = call.info;
    const int32_t W = I.SampleWidth;
    const int32_t H = I.SampleHeight;
    const int32_t res = I.SampleResolution;
    const CdcsTilt tilt(I, I.dAngleLast[call.side]);
    const bool typeThree = Has(call.mask, 0x1) && Has(call.mask, 0x4);
    const double bandInch = typeThree ? kBandInchType3 : kBandInchType4;
    Sheet sheet;

    CdcScopedBlock<int32_t> offsets{uint64_t(W)};
    if (!offsets) {
        const int32_t result = NoMemory(site, uint64_t(W) * sizeof(int32_t));
        if (!call.rearOfPair)
            call.out.Write(site, sheet);
        return result;
    }
    cdcsFillLineOffsets(offsets.get(), W, tilt.tangent);
    cdcLogLine(site, kStageLevel, "Get the sample bar positions of Carrier sheet patterns.\n");
    const CdcsBarLine bar = cdcsBarSearch(
        I, offsets.get(), tilt.topLine + tilt.SearchLines(kBandWindow[0], res),
        tilt.topLine + tilt.SearchLines(kBandWindow[1], res), cdcRound(kBarInch * res), true);
    const int32_t f =
        bar.found ? bar.line - tilt.SearchLines(kPatternHeightBand, res) : tilt.topLine;

    const double c = tilt.cosine;
    if ((!call.rearOfPair || bar.found) && W > cdcRound(c * kBandLeastWidthInch * res)) {
        const uint64_t entries = uint64_t(W) + 2 * kBandSpare;
        CdcScopedBlock<int32_t> block(entries);
        if (!block) {
            const int32_t result = NoMemory(site, entries * sizeof(int32_t));
            if (!call.rearOfPair)
                call.out.Write(site, sheet);
            return result;
        }
        std::fill(block.get(), block.get() + entries, 0);
        int32_t* projection = block.get() + kBandSpare;
        const int32_t len = cdcRound(res * bandInch * c);
        cdcLogLine(site, kStageLevel, "Get sample projection.\n");
        const int32_t first = f + cdcRound(kBandLines[0] * c * res);
        const int32_t end = f + cdcRound(kBandLines[1] * c * res);
        int32_t rows = std::max(0, end - first);
        const int32_t need = cdcRound(rows * kBandRowShare);
        const int32_t lineDark = cdcRound(kBandLineShare * len);
        for (int32_t y = first; y < end; ++y) {
            const int32_t x0 = -cdcRound((y - f) * tilt.tangent);
            int32_t dark = 0;
            for (int32_t i = 0; i < W; ++i) {
                const int64_t col = int64_t{x0} + i;
                if (col < 0 || col >= W)
                    continue;
                const int64_t line = int64_t{y} + offsets.get()[col];
                if (line < 0 || line >= H || I.pSmpImage[line * I.nSmpWidthStep + col] >= kBandDark)
                    continue;
                ++projection[col];
                ++dark;
            }
            if (dark <= lineDark)
                --rows;
        }
        if (rows >= need) {
            for (int32_t i = 0; i < W; ++i)
                projection[i] = projection[i] >= need ? 1 : -1;
            cdcLogLine(site, kStageLevel, "Compare.\n");
            auto sum = [&](int64_t from, int64_t to) {
                int64_t total = 0;
                for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, W); ++i)
                    total += projection[i];
                return total;
            };
            const int32_t foundLimit = cdcRound(kBandFoundShare * len);
            int64_t bestScore = 0;
            int32_t bestStart = 0;
            for (int32_t s = -kBandSpare; s < W + kBandSpare - foundLimit; ++s) {
                const int64_t score = -sum(s - kBandSpare, s) + sum(s, int64_t{s} + len) -
                                      sum(int64_t{s} + len, int64_t{s} + len + kBandSpare);
                if (score > bestScore) {
                    bestScore = score;
                    bestStart = s;
                }
            }
            if (bestScore > foundLimit) {
                sheet.type = call.mask & 0xd;
                sheet.leftX = bestStart;
                sheet.rightX = bestStart + len;
                PlaceEnds(sheet, tilt, f);
            }
        }
    }
    if (!call.rearOfPair) {
        call.out.Write(site, sheet);
        call.out.WriteHeight(site, kPatternHeightBand);
    }
    MoveTop(site, call, tilt, f, sheet.type);
    return CDC_SUCCESS;
}

}  // namespace

int cdcsCSRecognition_T3T4(int IsRearSide, int nIsDuplex, int CarrierSheetType, int* IsCarrierSheet,
                           int* IsCSInvert, int* CSLeftX, int* CSLeftY, int* CSRightX,
                           int* CSRightY, double* CSPtnHeight)
{
    const CdcLogSite site = CDC_LOG_SITE(kEntryLevel, kCdcUnitCSRecognition, "Out");
    const Outputs out{IsCarrierSheet, IsCSInvert, CSLeftX,    CSLeftY,
                      CSRightX,       CSRightY,   CSPtnHeight};
    const Call call = CallOf(IsRearSide, nIsDuplex, CarrierSheetType, out);
    cdcLogLine(site, kEntryLevel, "In\n");
    int32_t result = CDC_SUCCESS;
    if (call.info.nNeedReset[call.side] != 0) {
        // nothing to do
    } else if (!(Has(call.mask, 0x1) && Has(call.mask, 0x4)) && !Has(call.mask, 0x8)) {
        cdcLogLine(site, kOutputLevel, "Skip the recognition of Type 3 & 4 of Carrier sheet.\n");
    } else if (!NothingToDo(call)) {
        result = BandAttempt(site, call);
    }
    cdcLogLine(site, kEntryLevel, "MSGOut: %d\n", result);
    return result;
}

// AOPreprocessMain - the page driver: one page, block by block, to a degree.
//
//   AOP_Main, aoPageDriver   the export and its body
//   aoSizeWindow             the character size window of a resolution
//   aoSelectCandidates       the outer contours that are character candidates
//   aoSelectCharShapes       the outer contours handed to the matcher, with holes
//   aoFourAngles             the four readings of a text-line degree
//
// Method: every work area is allocated once, zero-filled, in a fixed order
// (the first failure ends the page with ERR_LOWMEMORY), and serves every
// block of both passes. The normal pass visits the blocks in the layout's
// order: threshold, two-value canvas, contours, candidates, text-line
// degree, the contour-position vote (which may end the page), shapes and
// the character step (which may too). Without a decision the blocks rich
// in holes are read again inverted, with the ink ranges of the normal
// pass, and the best seven-degree window of the score table wins. A page
// where nothing votes answers 0 with degree 0.
#include "orientation/AOMainSteps.h"

#include "orientation/matcher/AOdatabase.h"
#include "orientation/preprocess/AOPreprocess.h"
#include "orientation/recognition/AOContourPositionRecognition.h"

#include "frame/ImageView.h"
#include "frame/PackedPage.h"
#include "frame/debug.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kUnit = "AOPreprocess";
constexpr int32_t kExhaustive = 1;             // quality of a run without early stops
constexpr int32_t kFrameBlockInfos = 100;      // block-info records kept in the frame
constexpr uint32_t kVersionSize = 100;         // the version text's buffer
constexpr int32_t kNoLineDegree = -1;          // a block without a text-line degree
constexpr int32_t kLineDegreeTrace = 16310;    // added to the degree in its trace line
constexpr int32_t kFailedInk = -1024;          // ink bounds of a block without canvas
constexpr int32_t kCharacterStepSampling = 8;  // AOFourier's fixed sampling argument
constexpr double kMillimetresPerInch = 25.4;
constexpr double kLargestCharacterMm = 15.0;
constexpr int32_t kCanvasFirst = 1;  // traced shapes lie in rows and columns 1..598
constexpr int32_t kCanvasLast = AO_CANVAS_SIZE - 2;
constexpr int32_t kMaxCandidateHoles = AO_SHAPE_HOLES;  // a candidate may have 20 holes

struct Thresholds {
    int32_t decision;   // a score above it ends the page
    int32_t secondary;  // the contour-position recognition's secondary votes
};

Thresholds ThresholdsOf(int32_t quality)
{
    if (quality == kExhaustive)
        return {AO_EXHAUSTIVE_THRESHOLD, AO_EXHAUSTIVE_THRESHOLD};
    return {AO_DECISION_THRESHOLD, AO_MICR_GROUP_THRESHOLD};
}

// count zero-filled records from AllocateMemory; NULL when short or when
// the size does not fit its 32 bits.
template <typename T>
T* AllocateZeroed(int64_t count)
{
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
    if (count <= 0 || bytes > UINT32_MAX)
        return nullptr;
    return static_cast<T*>(
        AllocateMemory(nullptr, static_cast<uint32_t>(bytes), LF_ALLOC_ZEROFILL));
}

// Every work area of a page; NULL until allocated.
struct WorkAreas {
    uint8_t* canvas = nullptr;
    uint8_t* mark = nullptr;
    AOPContourPointStore store = {};
    AOPContourTable outer = {};
    AOPContourTable inner = {};
    AOPBlock* blocks = nullptr;
    int32_t blockCount = 0;
    int32_t step = 1;
    AOPBlockInfo* allocatedInfos = nullptr;  // pages of more than 100 blocks
    int32_t* lineWork = nullptr;             // handed on, not read
    int32_t* projections = nullptr;
    int32_t* histogram = nullptr;
    const AOCPR_FontPosition* fonts = nullptr;  // process-wide, never released here
    AOPCandidate* candidates = nullptr;
    int32_t* turnedX = nullptr;
    int32_t* turnedY = nullptr;
    int32_t* chainX = nullptr;
    int32_t* chainY = nullptr;
    AOPCharShape* shapes = nullptr;

    void Release()
    {
        FreeMemory(blocks);
        FreeMemory(canvas);
        FreeMemory(mark);
        FreeMemory(allocatedInfos);
        FreeMemory(store.points);
        FreeMemory(outer.contours);
        FreeMemory(inner.contours);
        FreeMemory(lineWork);
        FreeMemory(projections);
        FreeMemory(histogram);
        FreeMemory(candidates);
        FreeMemory(turnedX);
        FreeMemory(turnedY);
        FreeMemory(chainX);
        FreeMemory(chainY);
        FreeMemory(shapes);
    }
};

// One call of the driver: its arguments, its frame records and its areas.
struct PageRun {
    const uint8_t* src = nullptr;
    int32_t width = 0, height = 0, resolution = 0, bits = 0, bytesPerLine = 0, quality = 0;
    AOAreaRequest area = {};
    Thresholds thresholds = {};
    AOPSizeWindow window = {};
    double* degree = nullptr;

    AOScoreTable score = {};
    AOPBlockInfo frameInfos[kFrameBlockInfos] = {};
    AOPBlockInfoTable infos = {};
    WorkAreas a;
};

// --- Work areas, in their order -------------------------------------------------
// Each step logs its own failure line, so the line names the step.

bool AllocateCanvases(PageRun& run)
{
    run.a.canvas = AllocateZeroed<uint8_t>(AOP_CANVAS_BYTES);
    run.a.mark = run.a.canvas != nullptr ? AllocateZeroed<uint8_t>(AOP_CANVAS_BYTES) : nullptr;
    if (run.a.mark == nullptr) {
        aoLogPreprocessCrash(__LINE__);
        return false;
    }
    return true;
}

bool AllocateContourStores(PageRun& run)
{
    WorkAreas& a = run.a;
    a.store.points = AllocateZeroed<AOPContourPoint>(AO_POINT_STORE_CAPACITY);
    a.store.capacity = AO_POINT_STORE_CAPACITY;
    if (a.store.points != nullptr)
        a.outer.contours = AllocateZeroed<AOPContour>(AO_CONTOUR_TABLE_CAPACITY);
    a.outer.capacity = AO_CONTOUR_TABLE_CAPACITY;
    if (a.outer.contours != nullptr)
        a.inner.contours = AllocateZeroed<AOPContour>(AO_CONTOUR_TABLE_CAPACITY);
    a.inner.capacity = AO_CONTOUR_TABLE_CAPACITY;
    if (a.inner.contours == nullptr) {
        aoLogPreprocessCrash(__LINE__);
        return false;
    }
    return true;
}

bool LayOutBlocks(PageRun& run)
{
    const AOAreaRequest& r = run.area;
    int32_t blockWidth = 0;
    int32_t blockHeight = 0;
    if (aoProcessingBlocksOrder(run.width, run.height, run.resolution, r.assignedStrX,
                                r.assignedStrY, r.assignedEndX, r.assignedEndY, r.avoidStrX,
                                r.avoidStrY, r.avoidEndX, r.avoidEndY, &run.a.step, &blockWidth,
                                &blockHeight, &run.a.blocks, &run.a.blockCount) != 0) {
        aoLogPreprocessCrash(__LINE__);
        return false;
    }
    return true;
}

// The frame's records serve up to 100 blocks; more need their own, whose
// failure ends the page without a line of the driver's.
bool PrepareBlockInfos(PageRun& run)
{
    AOPBlockInfo* entries = run.frameInfos;
    if (run.a.blockCount > kFrameBlockInfos) {
        run.a.allocatedInfos = AllocateZeroed<AOPBlockInfo>(run.a.blockCount);
        if (run.a.allocatedInfos == nullptr)
            return false;
        entries = run.a.allocatedInfos;
    }
    run.infos.entries = entries;
    run.infos.current = entries;
    run.infos.count = run.a.blockCount;
    run.infos.processed = 0;
    return true;
}

bool AllocateLineWork(PageRun& run)
{
    WorkAreas& a = run.a;
    a.lineWork = AllocateZeroed<int32_t>(AOP_TEXT_LINE_WORK);
    if (a.lineWork != nullptr)
        a.projections = AllocateZeroed<int32_t>(AO_CONTOUR_TABLE_CAPACITY);
    if (a.projections != nullptr)
        a.histogram = AllocateZeroed<int32_t>(AOP_PROJECTION_BINS);
    if (a.histogram == nullptr) {
        aoLogPreprocessCrash(__LINE__);
        return false;
    }
    return true;
}

bool PrepareRecognition(PageRun& run)
{
    WorkAreas& a = run.a;
    a.fonts = AOCPR_FontsDataManager(AOCPR_FONTS_GET);
    if (a.fonts != nullptr)
        a.candidates = AllocateZeroed<AOPCandidate>(AO_CONTOUR_TABLE_CAPACITY);
    if (a.candidates != nullptr)
        a.turnedX = AllocateZeroed<int32_t>(AO_TURNED_POINTS_CAPACITY);
    if (a.turnedX != nullptr)
        a.turnedY = AllocateZeroed<int32_t>(AO_TURNED_POINTS_CAPACITY);
    if (a.turnedY != nullptr)
        a.chainX = AllocateZeroed<int32_t>(AO_CHAIN_CAPACITY);
    if (a.chainX != nullptr)
        a.chainY = AllocateZeroed<int32_t>(AO_CHAIN_CAPACITY);
    if (a.chainY == nullptr) {
        aoLogPreprocessCrash(__LINE__);
        return false;
    }
    return true;
}

bool AllocateShapes(PageRun& run)
{
    run.a.shapes = AllocateZeroed<AOPCharShape>(AO_CONTOUR_TABLE_CAPACITY);
    if (run.a.shapes == nullptr) {
        aoLogPreprocessCrash(__LINE__);
        return false;
    }
    return true;
}

constexpr bool (*kAllocationSteps[])(PageRun&) = {
    AllocateCanvases, AllocateContourStores, LayOutBlocks,  PrepareBlockInfos,
    AllocateLineWork, PrepareRecognition,    AllocateShapes};

// --- One block ----------------------------------------------------------------

enum class BlockResult { Next, Decided };

void TraceLine(int32_t lLine)
{
    MDBG(1, "", "", "[AO_P]\tline: %d\n", lLine);
}

void TraceValue(int32_t lLine, int32_t lValue)
{
    MDBG(1, "", "", "[AO_P]\tline: %d: %d\n", lLine, lValue);
}

// The block's box in inclusive page pixels and how its contours are found.
struct BlockBox {
    int32_t strX, strY, endX, endY, state;
};

// Frames the canvas with background and traces its contours into the
// emptied tables.
void TraceContours(PageRun& run, const BlockBox& box)
{
    WorkAreas& a = run.a;
    uint8_t* canvas = a.canvas;
    std::memset(canvas, 0, AO_CANVAS_SIZE);
    std::memset(canvas + (AO_CANVAS_SIZE - 1) * AO_CANVAS_SIZE, 0, AO_CANVAS_SIZE);
    for (int32_t y = 0; y < AO_CANVAS_SIZE; ++y) {
        canvas[y * AO_CANVAS_SIZE] = 0;
        canvas[y * AO_CANVAS_SIZE + AO_CANVAS_SIZE - 1] = 0;
    }
    a.store.count = 0;
    a.outer.count = 0;
    a.inner.count = 0;
    std::memset(a.mark, 0, AOP_CANVAS_BYTES);
    if (box.state == AOP_BLOCK_WHOLE) {
        aoFindContours(canvas, a.mark, &a.store, &a.outer, &a.inner, nullptr);
        return;
    }
    const AOAreaRequest& r = run.area;
    const AOPCanvasArea area =
        aoCanvasArea(box.strX, box.strY, a.step, r.assignedStrX, r.assignedStrY, r.assignedEndX,
                     r.assignedEndY, r.avoidStrX, r.avoidStrY, r.avoidEndX, r.avoidEndY);
    aoFindContours(canvas, a.mark, &a.store, &a.outer, &a.inner, &area);
}

BlockResult Decide(PageRun& run, int32_t lDegree)
{
    *run.degree = lDegree;
    return BlockResult::Decided;
}

// The votes of a traced block: contour positions, then characters.
BlockResult VoteBlock(PageRun& run, const BlockBox& box)
{
    WorkAreas& a = run.a;
    const int32_t decision = run.thresholds.decision;
    const int32_t candidates = aoSelectCandidates(a.outer, a.inner, run.window, a.candidates);

    int32_t lineDegree = kNoLineDegree;
    const int32_t degreeFound = aoDocumentDegree(a.candidates, candidates, a.projections,
                                                 a.histogram, AOP_PROJECTION_BINS, &lineDegree);
    TraceValue(__LINE__, lineDegree + kLineDegreeTrace);

    if (degreeFound == 0 && candidates >= 1) {
        const AOPFourAngles q = aoFourAngles(lineDegree);
        if (AOCPR_ContourPositionRecognition(lineDegree, q.a0, q.a180, q.a270, q.a90, a.candidates,
                                             candidates, decision, run.thresholds.secondary, 0,
                                             a.chainX, a.chainY, a.turnedX, a.turnedY, a.fonts,
                                             run.score) == 0) {
            TraceValue(__LINE__, run.score[q.a0]);
            TraceValue(__LINE__, run.score[q.a180]);
            if (run.score[q.a0] > decision) {
                TraceLine(__LINE__);
                return Decide(run, q.a0);
            }
            if (run.score[q.a180] > decision) {
                TraceLine(__LINE__);
                return Decide(run, q.a180);
            }
        }
    }

    const int32_t shapes = aoSelectCharShapes(a.outer, a.inner, a.shapes);
    const int32_t step = a.step;
    const int32_t endX = std::min(box.endX, run.width - 1);
    const int32_t endY = std::min(box.endY, run.height - 1);
    AOFourier(0, run.width, run.height, run.resolution, kCharacterStepSampling, box.strX / step,
              endX / step, box.strY / step, endY / step, 0, a.shapes, shapes, lineDegree, run.score,
              decision);
    int32_t best = 0;
    const int32_t sum = aoHighestScoreDegree(run.score, &best);
    TraceValue(__LINE__, sum);
    if (sum > decision) {
        TraceLine(__LINE__);
        return Decide(run, best);
    }
    return BlockResult::Next;
}

// --- The passes ---------------------------------------------------------------

BlockResult NormalPass(PageRun& run)
{
    WorkAreas& a = run.a;
    for (int32_t i = 0; i < a.blockCount; ++i) {
        AOPBlock& block = a.blocks[i];
        if (block.state == AOP_BLOCK_SKIPPED)
            continue;
        AOPBlockInfo& record = *run.infos.current;
        record.strX = block.strX;
        record.endX = block.endX;
        record.strY = block.strY;
        record.endY = block.endY;
        record.centreX = block.centreX;
        record.centreY = block.centreY;
        record.state = block.state;
        aoBlockThreshold(run.src, run.width, run.height, run.bits, a.step, block.strX, block.strY,
                         block.endX, block.endY, &record.inkLow, &record.inkHigh);
        if (aoTwoValueCanvas(run.src, run.width, run.height, run.bits, run.bytesPerLine, a.step,
                             block.strX, block.strY, block.endX, block.endY, a.canvas,
                             record.inkLow, record.inkHigh, AOP_NORMAL_PASS) != 0) {
            record.inkLow = kFailedInk;
            record.inkHigh = kFailedInk;
            continue;  // the record is not committed; the next block reuses it
        }
        const BlockBox box = {block.strX, block.strY, block.endX, block.endY, block.state};
        TraceContours(run, box);
        block.state = AOP_BLOCK_SKIPPED;
        record.outerCount = a.outer.count;
        record.innerCount = a.inner.count;
        ++run.infos.processed;
        ++run.infos.current;
        if (VoteBlock(run, box) == BlockResult::Decided)
            return BlockResult::Decided;
    }
    return BlockResult::Next;
}

// White text on dark ground: the blocks rich in holes again, inverted,
// with the ink ranges the normal pass found.
BlockResult InvertedPass(PageRun& run)
{
    WorkAreas& a = run.a;
    for (int32_t k = 0; k < run.infos.count; ++k) {
        AOPBlockInfo& record = run.infos.entries[k];
        if (aoTwoValueCanvas(run.src, run.width, run.height, run.bits, run.bytesPerLine, a.step,
                             record.strX, record.strY, record.endX, record.endY, a.canvas,
                             record.inkLow, record.inkHigh, AOP_INVERTED_PASS) != 0)
            continue;
        const BlockBox box = {record.strX, record.strY, record.endX, record.endY, record.state};
        TraceContours(run, box);
        record.state = AOP_BLOCK_SKIPPED;
        if (VoteBlock(run, box) == BlockResult::Decided)
            return BlockResult::Decided;
    }
    return BlockResult::Next;
}

void LogInputs(const PageRun& run)
{
    char version[kVersionSize] = {};
    MDBG(1, AOP_DEBUG_LOG, "", "AOP Start.\n");
    GetLibVersion(kVersionSize, version);
    MDBG(1, AOP_DEBUG_LOG, "", "Lumenforge version: %s\n", version);
    const AOAreaRequest& r = run.area;
    const struct {
        const char* format;
        int32_t value;
    } lines[] = {{"ImgW: %d\n", run.width},
                 {"ImgH: %d\n", run.height},
                 {"Res: %d\n", run.resolution},
                 {"BitsPerPixel: %d\n", run.bits},
                 {"BytesPerLine: %d\n", run.bytesPerLine},
                 {"quality: %d\n", run.quality},
                 {"AssignedAreaStrX: %d\n", r.assignedStrX},
                 {"AssignedAreaStrY: %d\n", r.assignedStrY},
                 {"AssignedAreaEndX: %d\n", r.assignedEndX},
                 {"AssignedAreaEndY: %d\n", r.assignedEndY},
                 {"AvoidAreaStrX: %d\n", r.avoidStrX},
                 {"AvoidAreaStrY: %d\n", r.avoidStrY},
                 {"AvoidAreaEndX: %d\n", r.avoidEndX},
                 {"AvoidAreaEndY: %d\n", r.avoidEndY}};
    MDBG(1, AOP_DEBUG_LOG, "", "Input:\n");
    for (const auto& line : lines) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        MDBG(1, AOP_DEBUG_LOG, "", line.format, line.value);
#pragma GCC diagnostic pop
    }
}

int32_t RunPage(PageRun& run)
{
    for (const auto step : kAllocationSteps)
        if (!step(run))
            return ERR_LOWMEMORY;
    AOInitResultStruct();
    if (NormalPass(run) == BlockResult::Decided)
        return ERR_SUCCESS;
    aoReorderBlocksForBlackBackground(&run.infos);
    if (InvertedPass(run) == BlockResult::Decided)
        return ERR_SUCCESS;
    int32_t best = 0;
    aoHighestScoreDegree(run.score, &best);
    *run.degree = best;
    return ERR_SUCCESS;
}

}  // namespace

AOPSizeWindow aoSizeWindow(int32_t Res)
{
    const double res = Res;
    return {static_cast<int32_t>(res / kMillimetresPerInch),
            static_cast<int32_t>(res * kLargestCharacterMm / kMillimetresPerInch)};
}

namespace {

bool OffTheEdge(const AOPContour& c)
{
    return c.minX != kCanvasFirst && c.maxX != kCanvasLast && c.minY != kCanvasFirst &&
           c.maxY != kCanvasLast;
}

bool Within(const AOPContour& hole, const AOPContour& c)
{
    return hole.minX >= c.minX && hole.maxX <= c.maxX && hole.minY >= c.minY && hole.maxY <= c.maxY;
}

bool InWindow(int32_t size, const AOPSizeWindow& window)
{
    return window.smallest <= size && size <= window.largest;
}

}  // namespace

int32_t aoSelectCandidates(const AOPContourTable& outer, const AOPContourTable& inner,
                           const AOPSizeWindow& window, AOPCandidate* pCandidates)
{
    int32_t n = 0;
    for (int32_t i = 0; i < outer.count; ++i) {
        AOPContour& c = outer.contours[i];
        if (!InWindow(c.width, window) || !InWindow(c.height, window) || !OffTheEdge(c))
            continue;
        int32_t holes = 0;
        for (int32_t j = 0; j < inner.count && holes <= kMaxCandidateHoles; ++j)
            holes += Within(inner.contours[j], c) ? 1 : 0;
        if (holes > kMaxCandidateHoles)
            continue;
        AOPCandidate& k = pCandidates[n++];
        k = {};
        k.outer = &c;
        k.holeCount = holes;
        k.width = c.width;
        k.height = c.height;
        k.minX = c.minX;
        k.maxX = c.maxX;
        k.minY = c.minY;
        k.maxY = c.maxY;
        k.centreX = c.centreX;
        k.centreY = c.centreY;
    }
    return n;
}

int32_t aoSelectCharShapes(const AOPContourTable& outer, const AOPContourTable& inner,
                           AOPCharShape* pShapes)
{
    int32_t n = 0;
    for (int32_t i = 0; i < outer.count; ++i) {
        AOPContour& c = outer.contours[i];
        if (!OffTheEdge(c))
            continue;
        AOPCharShape& shape = pShapes[n];
        int32_t holes = 0;
        for (int32_t j = 0; j < inner.count && holes < AO_SHAPE_HOLES; ++j)
            if (Within(inner.contours[j], c))
                shape.holes[holes++] = &inner.contours[j];
        if (holes >= AO_SHAPE_HOLES)
            continue;  // 20 holes or more: the next shape overwrites this one
        shape.outer = &c;
        shape.holeCount = holes;
        ++n;
    }
    return n;
}

AOPFourAngles aoFourAngles(int32_t lLineDegree)
{
    const int32_t a0 = ((AO_DEGREES - lLineDegree) % AO_DEGREES + AO_DEGREES) % AO_DEGREES;
    return {a0, (a0 + 180) % AO_DEGREES, (a0 + 270) % AO_DEGREES, (a0 + 90) % AO_DEGREES};
}

int32_t aoPageDriver(const uint8_t* pSrc, int32_t ImgW, int32_t ImgH, int32_t Res,
                     int32_t BitsPerPixel, int32_t BytesPerLine, int32_t quality,
                     const AOAreaRequest& area, double* AODegree)
{
    PageRun run;
    run.src = pSrc;
    run.width = ImgW;
    run.height = ImgH;
    run.resolution = Res;
    run.bits = BitsPerPixel;
    run.bytesPerLine = BytesPerLine;
    run.quality = quality;
    run.area = area;
    run.thresholds = ThresholdsOf(quality);
    run.window = aoSizeWindow(Res);
    run.degree = AODegree;
    run.area.quality = quality;
    LogInputs(run);
    if (pSrc == nullptr || AODegree == nullptr)
        return ERR_BADVALUE;
    if (area.assignedStrY >= area.assignedEndY || area.assignedStrX >= area.assignedEndX) {
        MDBG(1, AOP_DEBUG_LOG, "", "Assigned area error.[%s, %d]\n", kUnit, __LINE__);
        return ERR_BADVALUE;
    }
    // Rows must fit their stride (0: packed rows); the passes read rows
    // packed, so a padded page is packed once for them.
    LFPackedPage packed;
    if (ImgW > 0 && ImgH > 0 && (BitsPerPixel == 1 || BitsPerPixel == 8 || BitsPerPixel == 24)) {
        const LFConstImageView page{pSrc, static_cast<uint32_t>(ImgW), static_cast<uint32_t>(ImgH),
                                    0, static_cast<uint32_t>(BitsPerPixel)};
        if (!LFStrideFits(page.RowBytes(), BytesPerLine)) {
            MDBG(1, AOP_DEBUG_LOG, "", "Bytes per line error.[%s, %d]\n", kUnit, __LINE__);
            return ERR_BADVALUE;
        }
        LFConstImageView view = page;
        view.stride = LFRowStride(page.RowBytes(), static_cast<uint64_t>(BytesPerLine));
        if (!packed.Pack(view)) {
            aoLogPreprocessCrash(__LINE__);
            return ERR_LOWMEMORY;
        }
        run.src = packed.Data();
        run.bytesPerLine = static_cast<int32_t>(page.RowBytes());
    }
    *AODegree = 0.0;
    MDBG(1, "", "", "[AO_P]\tline: %d: %d: %d\n", __LINE__, quality, run.thresholds.decision);

    const int32_t code = RunPage(run);
    run.a.Release();
    if (code != ERR_SUCCESS)
        *AODegree = 0.0;
    MDBG(1, AOP_DEBUG_LOG, "", "AODegree=%f\n", *AODegree);
    MDBG(1, AOP_DEBUG_LOG, "", "AOP End.\n\n");
    return code;
}

extern "C" {

int32_t AOP_Main(const uint8_t* pSrc, int32_t ImgW, int32_t ImgH, int32_t Res, int32_t BitsPerPixel,
                 int32_t BytesPerLine, int32_t quality, int32_t AssignedAreaStrX,
                 int32_t AssignedAreaStrY, int32_t AssignedAreaEndX, int32_t AssignedAreaEndY,
                 int32_t AvoidAreaStrX, int32_t AvoidAreaStrY, int32_t AvoidAreaEndX,
                 int32_t AvoidAreaEndY, double* AODegree)
{
    const AOAreaRequest area = {quality,          AssignedAreaStrX, AssignedAreaStrY,
                                AssignedAreaEndX, AssignedAreaEndY, AvoidAreaStrX,
                                AvoidAreaStrY,    AvoidAreaEndX,    AvoidAreaEndY};
    try {
        return aoPageDriver(pSrc, ImgW, ImgH, Res, BitsPerPixel, BytesPerLine, quality, area,
                            AODegree);
    } catch (...) {
        return ERR_LOWMEMORY;
    }
}

}  // extern "C"

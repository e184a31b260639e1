// BpFullResolution - the full-resolution check (contract in
// BpFullResolution.h).
//
// The largest group with result 0 sets the accumulated area to its own box
// when its counts pass; each later group with result 0 and passing counts
// adds its box and is judged by its own count over the accumulated area.
#include "blankpage/verdict/BpFullResolution.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kGrowBefore = 5;
constexpr int32_t kGrowAfter = 7;
constexpr int32_t kBrightSample = 240;    // a line with a sample above this is not counted
constexpr int32_t kBrightAbovePaper = 10;  // on paper above 230: that far above the paper level
constexpr int32_t kLeastStepsInLine = 4;  // more than 3 steps
constexpr int32_t kEdgeContrast = 10;     // outside and inside differ by more than this
constexpr int32_t kPaperNear = 9;         // inside this near the paper level
constexpr int32_t kLeastOtherGroup = 10;  // smaller groups are not looked at
constexpr double kPercent = 100.0;

enum EdgeResult : int32_t { kContent = 0, kVerticalEdge = 1, kHorizontalEdge = 2 };

struct Box {
    int32_t left, top, right, bottom;
    int32_t bw, bh, qw, qh;
};

// Samples of the source page.
class Samples {
public:
    explicit Samples(const BpSourcePage& s)
        : src_(s.pSrc), width_(s.lWidth), step_(s.bits == 8 ? 1 : 3)
    {}
    int32_t At(int32_t x, int32_t y) const { return src_[(int64_t{y} * width_ + x) * step_ + 1]; }
    // The mean (sum >> 2) of four samples down a column or along a row.
    int32_t ColumnMean(int32_t x, int32_t y) const
    {
        return (At(x, y) + At(x, y + 1) + At(x, y + 2) + At(x, y + 3)) >> 2;
    }
    int32_t RowMean(int32_t x, int32_t y) const
    {
        return (At(x, y) + At(x + 1, y) + At(x + 2, y) + At(x + 3, y)) >> 2;
    }

private:
    const uint8_t* src_;
    int32_t width_;
    int32_t step_;
};

Box SourceBox(const BpCall& call, int32_t id)
{
    const int32_t* g = call.BPInfoClass[id].lWord;
    const int32_t scale = call.derived.scale;
    const int32_t Mf = call.EdgeMargin * scale;
    const int32_t width = call.source.lWidth, height = call.source.lHeight;
    Box b{};
    b.left = std::max((g[kBpGroupMinX] + 1) * scale - kGrowBefore, Mf);
    b.top = std::max((g[kBpGroupMinY] + 1) * scale - kGrowBefore, Mf);
    b.right = (g[kBpGroupMaxX] + 1) * scale + kGrowAfter;
    b.bottom = (g[kBpGroupMaxY] + 1) * scale + kGrowAfter;
    if (b.right >= width - Mf)
        b.right = width - 1 - Mf;
    if (b.bottom >= height - Mf)
        b.bottom = height - 1 - Mf;
    b.bw = std::abs(b.left - b.right);
    b.bh = std::abs(b.top - b.bottom);
    b.qw = b.bw / 4 + 1;
    b.qh = b.bh / 4 + 1;
    return b;
}

// Whether the box is a thin line along an edge of the page, and which way.
int32_t EdgeLine(const BpCall& call, const Samples& s, const Box& b)
{
    const int32_t width = call.source.lWidth, height = call.source.lHeight;
    const int32_t mm5 = call.derived.Width5mm, mm10 = call.derived.Width10mm;
    const int32_t paper = call.levels.PaperLevel;
    const int32_t r0 = b.top + 2 * b.qh, c0 = b.left + 2 * b.qw;
    const auto fires = [paper](int32_t A, int32_t B) {
        return std::abs(A - B) > kEdgeContrast && std::abs(B - paper) <= kPaperNear;
    };
    int32_t result = kContent;
    const bool tall = b.bw < mm5 && b.bh > mm10;
    const bool wide = b.bh < mm5 && b.bw > mm10;
    if (b.left < mm10 && tall) {
        const int32_t A = s.ColumnMean(std::max(b.left - mm5, 0), r0);
        const int32_t B = s.ColumnMean(std::min(b.right + mm10, width - 1), r0);
        if (std::abs(A - B) > kEdgeContrast)
            result = std::abs(B - paper) <= kPaperNear ? kVerticalEdge : kContent;
    }
    if (b.right > width - 1 - mm10 && tall) {
        const int32_t A = s.ColumnMean(std::min(b.right + mm5, width - 1), r0);
        const int32_t B = s.ColumnMean(std::max(b.left - mm10, 0), r0);
        if (fires(A, B))
            result = kVerticalEdge;
    }
    if (b.top < mm10 && wide) {
        const int32_t A = s.RowMean(c0, std::max(b.top - mm5, 0));
        const int32_t B = s.RowMean(c0, std::min(b.bottom + mm10, height - 1));
        if (fires(A, B))
            result = kHorizontalEdge;
    }
    if (b.bottom > height - 1 - mm10 && wide) {
        const int32_t A = s.RowMean(c0, std::min(b.bottom + mm5, height - 1));
        const int32_t B = s.RowMean(c0, std::max(b.top - mm10, 0));
        if (fires(A, B))
            result = kHorizontalEdge;
    }
    return result;
}

struct LineCounts {
    bool columns;  // a quarter of the columns count, and that is a millimetre
    bool rows;
};

// The level a line's samples must not pass. Paper at 230 keeps 10 levels
// of noise below 240; brighter paper keeps the same above its own level,
// or most of its lines would hold a paper sample above 240.
int32_t BrightLevel(const BpCall& call)
{
    return std::max(kBrightSample, call.levels.PaperLevel + kBrightAbovePaper);
}

LineCounts CountLines(const BpCall& call, const Samples& s, const Box& b)
{
    const int32_t th = call.thresholds.TransitionTH;
    const int32_t brightLevel = BrightLevel(call);
    int32_t rows = 0;
    for (int32_t y = b.top; y < b.bottom; ++y) {
        int32_t steps = 0;
        bool bright = false;
        for (int32_t x = b.left; x < b.right; ++x) {
            const int32_t v = s.At(x, y);
            bright |= v > brightLevel;
            steps += std::abs(v - s.At(x + 1, y)) > th;
        }
        rows += !bright && steps >= kLeastStepsInLine;
    }
    int32_t columns = 0;
    for (int32_t x = b.left; x < b.right; ++x) {
        int32_t steps = 0;
        bool bright = false;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const int32_t v = s.At(x, y);
            bright |= v > brightLevel;
            steps += std::abs(v - s.At(x, y + 1)) > th;
        }
        columns += !bright && steps >= kLeastStepsInLine;
    }
    const int32_t MinWidth = call.derived.MinWidth;
    return {columns >= b.qw && b.qw >= MinWidth, rows >= b.qh && b.qh >= MinWidth};
}

bool Dense(int32_t count, double area, const BpThresholds& t)
{
    return static_cast<int32_t>(count / area * kPercent) >= t.DensityTH && area > t.AreaTH;
}

// An edge line that its own direction shows as content.
bool EdgeLineContent(int32_t edge, const LineCounts& counts)
{
    return (edge == kVerticalEdge && counts.columns) || (edge == kHorizontalEdge && counts.rows);
}

}  // namespace

int32_t bpFullResolutionVerdict(const BpCall* pCall)
{
    const BpCall& call = *pCall;
    const BpVerdictValues& V = call.verdict;
    const Samples s(call.source);
    double area = 0.0;

    const Box largest = SourceBox(call, V.nLargestGroup);
    const int32_t edge = EdgeLine(call, s, largest);
    const LineCounts counts = CountLines(call, s, largest);
    if (edge == kContent && (counts.columns || counts.rows)) {
        area = static_cast<double>(largest.bw) * largest.bh;
        if (Dense(V.InfoDataClassNumMax, area, call.thresholds))
            return 0;
    }
    if (EdgeLineContent(edge, counts))
        return 0;

    for (int32_t id = 1; id <= V.nGroups; ++id) {
        const int32_t count = call.BPInfoClass[id].lWord[kBpGroupCount];
        if (count == V.InfoDataClassNumMax || count < kLeastOtherGroup)
            continue;
        const Box b = SourceBox(call, id);
        const int32_t e = EdgeLine(call, s, b);
        const LineCounts c = CountLines(call, s, b);
        if (e == kContent && (c.columns || c.rows)) {
            area += static_cast<double>(b.bw) * b.bh;
            if (Dense(count, area, call.thresholds))
                return 0;
        }
        if (EdgeLineContent(e, c))
            return 0;
    }
    return 1;
}

// BpBackgroundFill - backing mask and fill (contract in BpBackgroundFill.h).
//
// The row and column passes are one scan over "lines": a line is a row (or
// a column), a cell's position along it is the column (or the row), and
// the neighbouring lines lie across it.
#include "blankpage/firststage/BpBackgroundFill.h"

#include "frame/BinaryImage.h"

namespace {

constexpr uint8_t kBacking = 0;
constexpr uint8_t kPaper = 255;
constexpr uint8_t kWhite = 255;
constexpr int kOutside = -1;  // neither backing nor paper
constexpr int32_t kLightLevel = 128;
constexpr int32_t kLightPaperLevel = 180;  // both above: paper and backing light
constexpr int32_t kLightEndRows = 19;      // rows kept out of such a mask at both ends
constexpr int32_t kFrameCells = 2;         // frame cells at each end of a line
constexpr int32_t kClosingErosions = 3;

class FillLines {
public:
    FillLines(uint8_t* G, const uint8_t* M, int32_t w, int32_t h, bool byColumns)
        : G_(G), M_(M), w_(w), h_(h), byColumns_(byColumns)
    {}

    void Run()
    {
        const int32_t lines = byColumns_ ? w_ : h_;
        const int32_t length = byColumns_ ? h_ : w_;
        for (int32_t line = 0; line < lines; ++line) {
            PaintFrame(line, lines, length);
            const int32_t ends[2] = {0, length - 1};
            const int32_t steps[2] = {1, -1};
            bool stopped[2] = {false, false};
            for (int32_t k = 0; k < length && !(stopped[0] && stopped[1]); ++k)
                for (int s = 0; s < 2; ++s)
                    if (!stopped[s])
                        stopped[s] = Step(ends[s] + k * steps[s], line, steps[s], ends[s]);
        }
    }

private:
    // M at a cell given along and across, kOutside beyond the page.
    int At(int32_t along, int32_t line) const
    {
        const int32_t x = byColumns_ ? line : along;
        const int32_t y = byColumns_ ? along : line;
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return kOutside;
        return M_[int64_t{y} * w_ + x];
    }

    void Paint(int32_t along, int32_t line)
    {
        const int32_t x = byColumns_ ? line : along;
        const int32_t y = byColumns_ ? along : line;
        G_[int64_t{y} * w_ + x] = kWhite;
    }

    void PaintFrame(int32_t line, int32_t lines, int32_t length)
    {
        if (line == 0 || line == lines - 1) {
            for (int32_t i = 0; i < length; ++i)
                Paint(i, line);
            return;
        }
        for (int32_t k = 0; k < kFrameCells; ++k) {
            Paint(k, line);
            Paint(length - 1 - k, line);
        }
    }

    // Backing at the cell, the previous cell and both its neighbours
    // across; paper at the next cell and somewhere beside or beyond it.
    bool Notch(int32_t i, int32_t line, int32_t d) const
    {
        const int32_t prev = i - d, next = i + d, beyond = i + 2 * d;
        if (At(i, line) != kBacking || At(prev, line) != kBacking ||
            At(prev, line - 1) != kBacking || At(prev, line + 1) != kBacking ||
            At(next, line) != kPaper)
            return false;
        return At(next, line - 1) == kPaper || At(next, line + 1) == kPaper ||
               At(beyond, line) == kPaper || At(beyond, line - 1) == kPaper ||
               At(beyond, line + 1) == kPaper;
    }

    // One step of the scanner from end `end` moving by d, at cell i; true
    // when it stops for the rest of the line.
    bool Step(int32_t i, int32_t line, int32_t d, int32_t end)
    {
        if (At(i, line) == kBacking && At(i + d, line) == kBacking) {
            Paint(i, line);
            return false;
        }
        if (At(end + 2 * d, line) == kPaper)
            return true;
        if (Notch(i, line, d)) {
            Paint(i, line);
            return true;
        }
        return false;
    }

    uint8_t* G_;
    const uint8_t* M_;
    int32_t w_, h_;
    bool byColumns_;
};

}  // namespace

bool bpBackingMatches(int32_t BackLevel, uint8_t BackgroundColor)
{
    return (BackLevel < kLightLevel) == !bpLightBacking(BackgroundColor);
}

void bpBuildBackingMask(const uint8_t* G, int32_t w, int32_t h, BpLevels* L, uint8_t* M)
{
    const int64_t count = int64_t{w} * h - 1;
    const int32_t valley = L->ValleyLevel;
    if (L->PaperLevel == L->SecondPeakLevel) {
        for (int64_t i = 0; i < count; ++i)
            M[i] = G[i] < valley ? kBacking : kPaper;
        L->nMaxHistIndex = L->PaperLevel;
        return;
    }
    if (L->BackLevel > kLightPaperLevel && L->PaperLevel > kLightPaperLevel &&
        L->PaperLevel < L->BackLevel) {
        for (int64_t i = 0; i < count; ++i) {
            const int64_t row = i / w;
            const bool inside = row > kLightEndRows && row < h - kLightEndRows;
            M[i] = G[i] < valley && inside ? kPaper : kBacking;
        }
    } else if (L->BackLevel < kLightLevel) {
        for (int64_t i = 0; i < count; ++i)
            M[i] = G[i] < valley ? kPaper : kBacking;
    } else {
        for (int64_t i = 0; i < count; ++i)
            M[i] = G[i] < valley ? kBacking : kPaper;
    }
    L->nMaxHistIndex = L->FirstPeakLevel;
}

void bpTrimPaperMask(uint8_t* M, uint8_t* scratch, int32_t w, int32_t h)
{
    LFDilationBinaryImage(M, w, h, scratch, w, h, kBacking);
    uint8_t* from = scratch;
    uint8_t* to = M;
    for (int k = 0; k < kClosingErosions; ++k) {
        LFErosionBinaryImage(from, w, h, to, w, h, kBacking);
        uint8_t* const done = to;
        to = from;
        from = done;
    }
}

void bpFillRows(uint8_t* G, const uint8_t* M, int32_t w, int32_t h)
{
    FillLines(G, M, w, h, false).Run();
}

void bpFillColumns(uint8_t* G, const uint8_t* M, int32_t w, int32_t h)
{
    FillLines(G, M, w, h, true).Run();
}

// PunchedPage - see the header.
#include "PunchedPage.h"

#include "FixtureRandom.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace qtxtest {

namespace {

// Each pixel is tested at a 4 by 4 grid of points, so coverage runs from 0 to 16, and kFull marks
// a fully punched pixel.
constexpr int kSamples = 4;  // per pixel and axis
constexpr int kFull = kSamples * kSamples;
constexpr double kMmPerInch = 25.4;
// The distance between the centres of neighbouring round holes, the same for every seed.
constexpr double kRoundPitchMm = 80.0;
// Holes reach at most about 16 mm from an edge (round: 12 mm in plus a 4 mm radius), so print kept
// 30 mm from every edge never meets a hole.
constexpr double kPrintMarginMm = 30.0;

// The page size in pixels and components, plus the millimetre-to-pixel scale taken from the dpi.
struct Sheet {
    int width, height, components;
    double pxPerMm;
};

// Noise of -2..2 for byte i of a page, the same for every page of a seed.
int NoiseAt(uint64_t seed, size_t i)
{
    // The result depends only on seed and i and draws no generator state, so the noise stays the
    // same whatever order the pixels are visited in.
    uint64_t z = seed + (uint64_t(i) + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<int>((z ^ (z >> 31)) % 5) - 2;
}

// Hole centres along the edge, in mm from the edge's start.
std::vector<double> Spread(int count, double pitch, double length)
{
    std::vector<double> at;
    // The row is centred on the edge. Two holes at pitch 80 on a 297 mm edge give first = 68.5, so
    // the centres are at 68.5 and 148.5.
    const double first = (length - (count - 1) * pitch) / 2.0;
    for (int i = 0; i < count; ++i)
        at.push_back(first + i * pitch);
    return at;
}

// Holes in mm: (along the edge, away from it), sizes.
struct HoleMm {
    double along, away, size;
};

// These draws share one generator with DrawPunchedPage and Print. Changing how many values are
// drawn, or their order, changes every later value for a seed.
std::vector<HoleMm> LayOut(const PunchedPageSpec& spec, double edgeLength, FixtureRandom& rnd)
{
    std::vector<HoleMm> holes;
    if (spec.pattern == PunchPattern::SquareRow) {
        // The side is 4 to 6 mm, and the pitch adds a gap of 3 to 6 mm; both are drawn in tenths
        // of a millimetre.
        const double side = rnd.Uniform(40, 60) / 10.0;
        const double pitch = side + rnd.Uniform(30, 60) / 10.0;
        // The row spans at least the chosen part of the edge.
        const double span = edgeLength * rnd.Uniform(75, 85) / 100.0;
        // The count is chosen so that the row, from the near side of the first hole to the far
        // side of the last, covers at least span. With side 5, pitch 9 and span 240: ceil(235 / 9)
        // + 1 = 28 holes, 248 mm long.
        const int count = static_cast<int>(std::ceil((span - side) / pitch)) + 1;
        if (count < 6)
            throw std::invalid_argument("edge too short for a row of square holes");
        // The hole centres sit 6 to 9 mm in from the edge.
        const double away = rnd.Uniform(60, 90) / 10.0;
        for (double along : Spread(count, pitch, edgeLength))
            holes.push_back({along, away, side});
        return holes;
    }
    // Every pattern other than SquareRow is round: 2 holes for TwoRound, otherwise 4.
    const int count = spec.pattern == PunchPattern::TwoRound ? 2 : 4;
    const double diameter = rnd.Uniform(55, 80) / 10.0;
    // The holes span (count - 1) pitches plus one diameter, with 10 mm spare at each end. Four
    // holes need up to 268 mm and two up to 108 mm.
    if ((count - 1) * kRoundPitchMm + diameter + 20.0 > edgeLength)
        throw std::invalid_argument("edge too short for the round holes");
    const double away = rnd.Uniform(100, 120) / 10.0;
    for (double along : Spread(count, kRoundPitchMm, edgeLength))
        holes.push_back({along, away, diameter});
    return holes;
}

// The part of pixel (x, y) inside the hole, in 1/16.
int Coverage(const PunchedHole& h, int x, int y)
{
    // Sample points sit at the centres of the sub-cells, (s + 0.5) / 4, measured from the hole
    // centre; pixel x covers [x, x + 1).
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
        const double py = y + (sy + 0.5) / kSamples - h.centreY;
        for (int sx = 0; sx < kSamples; ++sx) {
            const double px = x + (sx + 0.5) / kSamples - h.centreX;
            if (h.round) {
                // A round hole uses width as its diameter and ignores height.
                const double r = h.width / 2.0;
                inside += px * px + py * py <= r * r ? 1 : 0;
            } else {
                inside += std::fabs(px) <= h.width / 2.0 && std::fabs(py) <= h.height / 2.0 ? 1 : 0;
            }
        }
    }
    return inside;
}

// Blocks of print: rows of bars 2 mm high, 5 mm apart, inside the margin.
void Print(RawImage& img, const Sheet& s, FixtureRandom& rnd)
{
    // Sizes are cut to whole pixels. The bar is at least 1 pixel and the pitch at least bar + 1,
    // so y always advances.
    const int margin = static_cast<int>(kPrintMarginMm * s.pxPerMm);
    const int bar = std::max(1, static_cast<int>(2.0 * s.pxPerMm));
    const int pitch = std::max(bar + 1, static_cast<int>(5.0 * s.pxPerMm));
    // A row is drawn only if it fits wholly above the bottom margin.
    for (int y = margin; y + bar < s.height - margin; y += pitch) {
        int x = margin;
        while (x < s.width - margin) {
            // Segments are 8 to 40 mm long, cut short at the right margin so no bar runs into it.
            const int len =
                std::min(static_cast<int>(rnd.Uniform(8, 40) * s.pxPerMm), s.width - margin - x);
            // Every component gets the same ink value, so the print is grey even on colour pages.
            const int ink = rnd.Uniform(30, 80);
            for (int yy = y; yy < y + bar; ++yy)
                for (int xx = x; xx < x + len; ++xx)
                    for (int c = 0; c < s.components; ++c)
                        img.pixels[(size_t(yy) * s.width + xx) * s.components + c] =
                            static_cast<uint8_t>(ink);
            // Gaps are 2 to 6 mm. x may step past the margin, which ends the row.
            x += len + static_cast<int>(rnd.Uniform(2, 6) * s.pxPerMm);
        }
    }
}

}  // namespace

std::string PunchedPageSpec::Describe() const
{
    // Each name is picked by the enumerator's integer value, so adding or reordering enumerators
    // needs the same change in these arrays.
    static const char* const kPatterns[] = {"two round", "four round", "square row"};
    static const char* const kEdges[] = {"left", "top", "right", "bottom"};
    std::ostringstream out;
    out << kPatterns[static_cast<int>(pattern)] << " holes, " << kEdges[static_cast<int>(edge)]
        << " edge, " << (darkBacking ? "dark" : "light") << " backing, "
        << (components == 1 ? "grey" : "colour") << ", " << dpi << " dpi, " << widthMm << " x "
        << heightMm << " mm, seed " << seed;
    return out.str();
}

PunchedPage DrawPunchedPage(const PunchedPageSpec& spec)
{
    // Stream 1 draws shapes and tones, while streams 2 and 3 seed the paper and backing noise.
    // Changing the draws on stream 1 therefore leaves the noise unchanged.
    FixtureRandom rnd(SubSeed(spec.seed, 1));
    PunchedPage out;
    Sheet s;
    // For example, 300 dpi gives 11.81 px/mm, and a 210 mm width becomes 2480 pixels after
    // truncation.
    s.pxPerMm = spec.dpi / kMmPerInch;
    s.width = static_cast<int>(spec.widthMm * s.pxPerMm);
    s.height = static_cast<int>(spec.heightMm * s.pxPerMm);
    s.components = spec.components;
    // A dark backing (10–30) sits under brighter paper (225–245), and a light one (240–255) above
    // paper of 215–230, so a hole always contrasts with the paper.
    out.backing = spec.darkBacking ? rnd.Uniform(10, 30) : rnd.Uniform(240, 255);
    out.paper = spec.darkBacking ? rnd.Uniform(225, 245) : rnd.Uniform(215, 230);
    // Only colour pages get a per-channel tint; a grey page keeps zero, so its one channel is
    // paper plus noise.
    int tint[3] = {0, 0, 0};
    if (spec.components == 3)
        for (int& t : tint)
            t = rnd.Uniform(-6, 6);

    // Pixels are interleaved: byte (y * width + x) * components + c.
    const size_t count = size_t(s.width) * size_t(s.height) * size_t(s.components);
    out.clean = RawImage{s.width, s.height, s.components, std::vector<uint8_t>(count)};
    const uint64_t paperNoise = SubSeed(spec.seed, 2), backingNoise = SubSeed(spec.seed, 3);
    for (size_t i = 0; i < count; ++i) {
        const int c = static_cast<int>(i % size_t(s.components));
        out.clean.pixels[i] =
            static_cast<uint8_t>(std::clamp(out.paper + tint[c] + NoiseAt(paperNoise, i), 0, 255));
    }
    // The bars overwrite the paper, so printed pixels carry no noise.
    Print(out.clean, s, rnd);

    // On the left and right edges the holes run along the height.
    const bool vertical = spec.edge == PunchEdge::Left || spec.edge == PunchEdge::Right;
    const double edgeLength = vertical ? spec.heightMm : spec.widthMm;
    for (const HoleMm& h : LayOut(spec, edgeLength, rnd)) {
        PunchedHole hole;
        hole.round = spec.pattern != PunchPattern::SquareRow;
        hole.width = hole.height = h.size * s.pxPerMm;
        // along is measured from the top on vertical edges and from the left on horizontal ones.
        // On the right and bottom edges, away is measured back from the far side.
        const double along = h.along * s.pxPerMm, away = h.away * s.pxPerMm;
        switch (spec.edge) {
        case PunchEdge::Left:
            hole.centreX = away, hole.centreY = along;
            break;
        case PunchEdge::Right:
            hole.centreX = s.width - away, hole.centreY = along;
            break;
        case PunchEdge::Top:
            hole.centreX = along, hole.centreY = away;
            break;
        case PunchEdge::Bottom:
            hole.centreX = along, hole.centreY = s.height - away;
            break;
        }
        out.holes.push_back(hole);
    }

    // clean keeps the unpunched sheet as a reference; only page receives the holes.
    out.page = out.clean;
    // One coverage value per pixel, shared by all components, and zero wherever no hole touches.
    out.coverage.assign(size_t(s.width) * size_t(s.height), 0);
    for (const PunchedHole& h : out.holes) {
        // The hole's box is padded by one pixel so that pixels cut by its rim are sampled. It is
        // clamped to the image, so a hole near the border stays in range.
        const int x0 = std::max(0, static_cast<int>(std::floor(h.centreX - h.width / 2.0)) - 1);
        const int x1 =
            std::min(s.width - 1, static_cast<int>(std::ceil(h.centreX + h.width / 2.0)) + 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(h.centreY - h.height / 2.0)) - 1);
        const int y1 =
            std::min(s.height - 1, static_cast<int>(std::ceil(h.centreY + h.height / 2.0)) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const int cover = Coverage(h, x, y);
                // Pixels wholly outside the hole keep their clean value.
                if (cover == 0)
                    continue;
                const size_t at = size_t(y) * size_t(s.width) + size_t(x);
                out.coverage[at] = static_cast<uint8_t>(cover);
                for (int c = 0; c < s.components; ++c) {
                    const size_t i = at * size_t(s.components) + size_t(c);
                    // A rounded blend by coverage. With clean 220, noisy backing 20 and cover 8:
                    // (220 * 8 + 20 * 8 + 8) / 16 = 120.
                    out.page.pixels[i] = static_cast<uint8_t>(
                        (out.clean.pixels[i] * (kFull - cover) +
                         std::clamp(out.backing + NoiseAt(backingNoise, i), 0, 255) * cover +
                         kFull / 2) /
                        kFull);
                }
            }
    }
    return out;
}

}  // namespace qtxtest

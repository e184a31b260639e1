// The multi-document crop's whole analysis (preparation, then the region
// finder) on the fixture kit's A4 layouts at 300 dpi, grey and colour,
// over backings from 8 to 30 and several seeds: how often every document
// is found exactly once, and per kind of document the worst and mean angle
// error (against max(0.1 degrees, 5.5 / L), L the longer side in page
// pixels) and the least and mean intersection over union of its frame
// (goal 0.99). Documents running off the page are counted, not scored.
// A report, not a benchmark: nothing is timed.
//
//     multidoc_quality_report [--pages N]   (N layouts at most; all by default)
#include "McdAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace qtxtest;
using namespace mcdtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Layout {
    std::string name;
    MultiDocPageSpec spec;
};

std::vector<Layout> Layouts()
{
    std::vector<Layout> out;
    const int backings[] = {8, 15, 22, 30};
    const char* edges[] = {"top", "bottom", "left", "right"};
    const PageEdge edgeOf[] = {PageEdge::Top, PageEdge::Bottom, PageEdge::Left, PageEdge::Right};
    for (int components : {1, 3}) {
        const std::string c = components == 1 ? "grey" : "colour";
        uint64_t seed = components == 1 ? 100 : 200;
        for (int variant : {0, 1})
            for (int backing : backings)
                out.push_back({"mixed v" + std::to_string(variant) + " backing " +
                                   std::to_string(backing) + " " + c,
                               MixedLayout(300, components, backing, variant, ++seed)});
        // The mixed layout turned further, up to 10 degrees either way.
        const double steep[] = {7.0, -10.0, -5.0, 9.5};
        for (int variant : {0, 1}) {
            MultiDocPageSpec spec = MixedLayout(300, components, 20, variant, ++seed);
            for (size_t d = 0; d < spec.docs.size(); ++d)
                spec.docs[d].angleDeg = variant == 0 ? steep[d] : -steep[d];
            out.push_back({"steep v" + std::to_string(variant) + " " + c, spec});
        }
        out.push_back({"cut card " + c, CutCardLayout(300, components, 18, ++seed)});
        out.push_back({"off page " + c, OffPageLayout(300, components, 12, ++seed)});
        out.push_back({"orientation " + c, OrientationLayout(300, components, 26, ++seed)});
        for (int e = 0; e < 4; ++e) {
            MultiDocPageSpec spec = MixedLayout(300, components, 10 + 4 * e, e % 2, ++seed);
            spec.lidShadow = edgeOf[e];
            out.push_back({std::string("stripe ") + edges[e] + " " + c, spec});
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    size_t most = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--pages") == 0)
            most = static_cast<size_t>(std::strtoul(argv[i + 1], nullptr, 10));

    std::map<std::string, KindFigures> byKind;
    int pages = 0, pagesOneToOne = 0;
    const std::vector<Layout> layouts = Layouts();
    for (const Layout& l : layouts) {
        if (most != 0 && static_cast<size_t>(pages) == most)
            break;
        const MultiDocPage page = MakeMultiDocPage(l.spec);
        const Analysis a = AnalysePage(page);
        const Scores s = ScoreAnalysis(page, a);
        ++pages;
        pagesOneToOne += s.OneToOne() ? 1 : 0;
        std::printf("%-32s result %d, %zu records for %zu documents%s\n", l.name.c_str(), a.result,
                    a.docs.size(), page.docs.size(), s.OneToOne() ? "" : "  MISS (found not once)");
        AddFigures(page, s, byKind);
        for (size_t d = 0; d < page.docs.size(); ++d) {
            const DocTruth& doc = page.docs[d];
            const double bound = AngleBound(doc);
            if (s.recordsPerDoc[d] == 1 && !doc.offPage &&
                (s.angleError[d] > bound || s.iou[d] < kLeastIoU))
                std::printf("    MISS %s %zu: angle error %.4f deg (bound %.4f), IoU %.4f\n",
                            KindName(doc.kind).c_str(), d, s.angleError[d] * 180.0 / kPi,
                            bound * 180.0 / kPi, s.iou[d]);
        }
    }
    std::printf("\n%d pages, %d with every document found exactly once\n", pages, pagesOneToOne);
    std::printf("%-12s %5s %12s %12s %9s %10s %9s %7s %7s\n", "kind", "docs", "worst deg",
                "mean deg", "of bound", "least IoU", "mean IoU", "angle>", "IoU<");
    for (const auto& [kind, f] : byKind)
        std::printf("%-12s %5d %12.4f %12.4f %9.2f %10.4f %9.4f %7d %7d\n", kind.c_str(), f.docs,
                    f.worstDeg, f.sumDeg / f.docs, f.worstOfBound, f.leastIoU, f.sumIoU / f.docs,
                    f.angleMisses, f.iouMisses);
    return 0;
}

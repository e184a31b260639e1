#include "McdAnalysis.h"

#include <gtest/gtest.h>

#include <cstdio>
#include "frame/debug.h"

using namespace qtxtest;
using namespace mcdtest;

TEST(McdRegionQuality, Explore)
{
    for (int layout = 0; layout < 6; ++layout) {
        MultiDocPageSpec spec;
        switch (layout) {
        case 0: spec = MixedLayout(300, 1, 15); break;
        case 1: spec = MixedLayout(300, 3, 25, 1, 7); break;
        case 2: spec = CutCardLayout(300, 1, 12); break;
        case 3: spec = OffPageLayout(300, 1, 20); break;
        case 4: spec = MixedLayout(300, 1, 10, 0, 3); spec.lidShadow = PageEdge::Left; break;
        case 5: spec = OrientationLayout(300, 1, 18); break;
        }
        const MultiDocPage page = MakeMultiDocPage(spec);
        std::snprintf(DebugPath, sizeof DebugPath, "/tmp/md5x/l%d", layout); nDebugLevel = 2;
        const Analysis a = AnalysePage(page);
        nDebugLevel = 0;
        const Scores s = ScoreAnalysis(page, a);
        std::printf("layout %d: mark %d result %d records %zu unmatched %d\n", layout, a.markResult, a.result, a.docs.size(), s.unmatched);
        for (size_t d = 0; d < page.docs.size(); ++d)
            std::printf("  doc %zu %s: records %d angle err %.4f deg (bound %.4f) iou %.4f\n", d, KindName(page.docs[d].kind).c_str(), s.recordsPerDoc[d], s.angleError[d]*180/3.14159265, AngleBound(page.docs[d])*180/3.14159265, s.iou[d]);
        for (const DocRecord& r : a.docs)
            std::printf("  rec box %d %d %d %d frame %d %d %d %d theta %.5f\n", r.min_x, r.min_y, r.max_x, r.max_y, r.str_x, r.str_y, r.end_x, r.end_y, r.theta);
    }
}

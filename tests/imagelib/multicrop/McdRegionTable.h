// Crafted region records for the region finder's steps: one row a region,
// held in the parallel lists the steps work on.
#pragma once

#include "multicrop/regions/McdRegionFinder.h"

#include <cstdint>
#include <vector>

namespace mcdtest {

struct RegionRow {
    int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // page (or map) box
    int32_t str_x = 0, str_y = 0, end_x = 0, end_y = 0;  // frame
    double theta = 0.0;
    int32_t label = 0;
};

// A region with its frame and page box both [x0, x1) x [y0, y1).
inline RegionRow Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double theta = 0.0)
{
    RegionRow r;
    r.min_x = r.str_x = x0;
    r.min_y = r.str_y = y0;
    r.max_x = r.end_x = x1;
    r.max_y = r.end_y = y1;
    r.theta = theta;
    return r;
}
// A region known only by its map box (inclusive).
inline RegionRow MapBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t label = 0)
{
    RegionRow r;
    r.min_x = x0;
    r.min_y = y0;
    r.max_x = x1;
    r.max_y = y1;
    r.label = label;
    return r;
}

class RegionTable {
public:
    explicit RegionTable(const std::vector<RegionRow>& rows)
    {
        for (const RegionRow& r : rows) {
            min_x.push_back(r.min_x);
            min_y.push_back(r.min_y);
            max_x.push_back(r.max_x);
            max_y.push_back(r.max_y);
            str_x.push_back(r.str_x);
            str_y.push_back(r.str_y);
            end_x.push_back(r.end_x);
            end_y.push_back(r.end_y);
            theta.push_back(r.theta);
            area_label.push_back(r.label);
        }
        view.area_label = area_label.data();
        view.min_x = min_x.data();
        view.min_y = min_y.data();
        view.max_x = max_x.data();
        view.max_y = max_y.data();
        view.str_x = str_x.data();
        view.str_y = str_y.data();
        view.end_x = end_x.data();
        view.end_y = end_y.data();
        view.theta = theta.data();
        view.count = static_cast<int32_t>(rows.size());
    }
    RegionTable(const RegionTable&) = delete;
    RegionTable& operator=(const RegionTable&) = delete;

    int32_t Count() const { return view.count; }
    RegionRow Row(int32_t i) const
    {
        RegionRow r;
        r.min_x = min_x[i];
        r.min_y = min_y[i];
        r.max_x = max_x[i];
        r.max_y = max_y[i];
        r.str_x = str_x[i];
        r.str_y = str_y[i];
        r.end_x = end_x[i];
        r.end_y = end_y[i];
        r.theta = theta[i];
        r.label = area_label[i];
        return r;
    }

    std::vector<int32_t> min_x, min_y, max_x, max_y, str_x, str_y, end_x, end_y, area_label;
    std::vector<double> theta;
    McdRegions view;
};

// The frame's left, top, right and bottom, for comparing rows.
inline std::vector<int32_t> FrameOf(const RegionRow& r)
{
    return {r.str_x, r.str_y, r.end_x, r.end_y};
}
inline std::vector<int32_t> BoxOf(const RegionRow& r)
{
    return {r.min_x, r.min_y, r.max_x, r.max_y};
}

}  // namespace mcdtest

// PhotoGrayWord - does the work image hold text-like content?
//
//   CheckWord(work, w, h, insert_h, v, option)   -1 low memory, 0 no, 1 yes
//
// The image is cut into p x p blocks (p = 10, or a 150th of the shorter
// side on large images). A block is busy when its values spread (standard
// deviation above 10, or above 5 with a wide range or quartile gap, or
// with values reaching v); its pixels below the block mean are dark
// pixels. Each dark pixel weighs by where it lies: little in the top and
// bottom ninth, most in the centre band, and central ones (inside the left
// and right ninths) are also counted apart. Enough weight with enough of
// it central means text; the scan stops as soon as that is certain.
// Blocks never overlap, so the copy (0 read as 255) is only read.
#include "colour/photogray/PhotoGray.h"

#include "frame/CreateBuffer.h"
#include "frame/debug.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace photogray {

namespace {

constexpr uint32_t kBlock = 10;
constexpr uint32_t kLargeSide = 1000;  // above: blocks of a 150th of the shorter side
constexpr uint32_t kLargeBlockDivisor = 150;
constexpr uint32_t kBands = 9;         // row bands and column margins: ninths
constexpr uint32_t kWeightScale = 10;  // L = 10 x (w + h)
constexpr double kBusySpread = 10.0;
constexpr double kMaybeBusySpread = 5.0;
constexpr int kWideSpread = 100;     // range + q3 - q1 above this
constexpr uint32_t kDarkShare = 50;  // early answer needs w x h / 50 dark pixels

struct BlockStats {
    int mean;
    double deviation;
    int range;
    int maximum;
    int q1;
    int q3;
};

BlockStats Statistics(const uint8_t* values, uint32_t n)
{
    uint32_t hist[kLevels] = {};
    uint64_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        ++hist[values[i]];
        sum += values[i];
    }
    BlockStats st{};
    st.mean = static_cast<int>(sum / n);
    double squares = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double d = values[i] - st.mean;
        squares += d * d;
    }
    st.deviation = std::sqrt(squares / n);
    const auto [lo, hi] = std::minmax_element(values, values + n);
    st.range = *hi - *lo;
    st.maximum = *hi;
    // Quartiles: the first level whose running count reaches a quarter
    // (three quarters); one reached at level 0 goes to the next level.
    uint32_t running = hist[0];
    st.q1 = st.q3 = -1;
    for (int level = 1; level < kLevels && st.q3 < 0; ++level) {
        running += hist[level];
        if (st.q1 < 0 && running >= n / 4)
            st.q1 = level;
        if (running >= 3 * n / 4)
            st.q3 = level;
    }
    return st;
}

}  // namespace

int32_t CheckWord(const uint8_t* work, uint32_t w, uint32_t h, int32_t insert_h, uint8_t v,
                  int32_t option)
{
    MDBG(kLvEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitCheckWord, __LINE__, __func__);
    MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] v=%d,option=%d\n", kUnitCheckWord, __LINE__, v,
         static_cast<int>(option));
    const uint32_t side = std::min(w, h);
    uint32_t p = side > kLargeSide ? side / kLargeBlockDivisor : kBlock;
    p = std::min(p, side);
    const int64_t a = h < kBands ? 1 : h / kBands;
    const int64_t r = w <= kBands - 1 ? 1 : w / kBands;
    const int64_t Hp = static_cast<int64_t>(h) - std::clamp<int64_t>(insert_h, 0, h);
    const int64_t L = kWeightScale * (static_cast<int64_t>(w) + h);
    const uint64_t n = static_cast<uint64_t>(w) * h;

    uint8_t* copy = nullptr;
    if (MUCCreateArray(static_cast<int>(n), &copy) == 0) {
        MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out(low memory)\n", kUnitCheckWord, __LINE__,
             __func__);
        return -1;
    }
    uint8_t* block = nullptr;
    if (MUCCreateArray(static_cast<int>(p * p), &block) == 0) {
        MUCDeleteArray(&copy);
        MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out(low memory) \n\n", kUnitCheckWord,
             __LINE__, __func__);
        return -1;
    }
    for (uint64_t i = 0; i < n; ++i)
        copy[i] = work[i] == 0 ? 255 : work[i];

    int64_t W = 0;  // weight
    int64_t D = 0;  // dark pixels
    int64_t C = 0;  // central dark pixels
    auto central = [&](int64_t X) { return r < X && X < static_cast<int64_t>(w) - r; };
    auto near = [&](int64_t R, int64_t k, int64_t last) { return R < k * a || R > last - k * a; };
    int32_t answer = -1;
    for (int64_t y = 0; y < Hp && answer < 0; y += p) {
        if (y == Hp - 1)
            continue;  // a last single row is not looked at
        for (int64_t x = 0; x < w && answer < 0; x += p) {
            // Rows below and columns right of the image repeat the last one.
            for (uint32_t dy = 0; dy < p; ++dy) {
                const int64_t R = std::min<int64_t>(y + dy, h - 1);
                for (uint32_t dx = 0; dx < p; ++dx) {
                    const int64_t X = std::min<int64_t>(x + dx, w - 1);
                    block[dy * p + dx] = copy[R * w + X];
                }
            }
            const BlockStats st = Statistics(block, p * p);
            const bool busy = st.deviation > kBusySpread ||
                              (st.deviation > kMaybeBusySpread &&
                               (st.range + st.q3 - st.q1 > kWideSpread || st.maximum + 1 >= v));
            if (!busy)
                continue;
            for (uint32_t dy = 0; dy < p; ++dy) {
                const int64_t R = y + dy;
                for (uint32_t dx = 0; dx < p; ++dx) {
                    if (block[dy * p + dx] >= st.mean)
                        continue;
                    const int64_t X = x + dx;
                    ++D;
                    if (near(R, 1, Hp)) {
                        W += 1;
                    } else if (X >= w) {
                        W += near(R, 2, Hp) ? 6 : near(R, 3, Hp) ? 11 : near(R, 4, Hp) ? 16 : 21;
                    } else if (central(X) && near(R, 2, h)) {
                        W += 6;
                        ++C;
                    } else if (central(X) && near(R, 3, h)) {
                        W += 11;
                        ++C;
                    } else if (4 * a <= R && R <= h - 4 * a) {
                        W += 21;
                        C += central(X) ? 1 : 0;
                    } else if (central(X)) {
                        W += 16;
                        ++C;
                    } else {
                        W += 21;
                    }
                }
            }
            if (W >= 2 * L && D >= static_cast<int64_t>(n / kDarkShare) && y < h - 2 * a &&
                D / 3 < C)
                answer = 1;
        }
    }
    MUCDeleteArray(&block);
    MUCDeleteArray(&copy);
    if (answer < 0) {
        MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] sum=%d, countall=%d\n", kUnitCheckWord, __LINE__,
             static_cast<int>(W), static_cast<int>(D));
        if (W < L || C < D / 2)
            answer = 20 * L >= W ? 0 : 1;
        else
            answer = 1;
    }
    MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitCheckWord, __LINE__, __func__);
    return answer;
}

}  // namespace photogray

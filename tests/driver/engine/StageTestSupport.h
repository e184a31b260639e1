// Helpers for line-pipeline tests: build a chain from stage requests and
// run byte vectors through it.
#ifndef QTX_TESTS_ENGINE_STAGETESTSUPPORT_H
#define QTX_TESTS_ENGINE_STAGETESTSUPPORT_H

#include "device/ScanParameter.h"
#include "pipeline/ImageProcess.h"
#include "pipeline/ImageProcessStageTable.h"
#include "pipeline/ScaleParameter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

template <typename Record>
CImageProcess_InitializeParameter Stage(uint32_t id, const Record& record)
{
    return {id, &record};
}

// Runs one block; fails the test when the chain refuses it.
inline Bytes RunBlock(CImageProcess& chain, const Bytes& in)
{
    const uint8_t* out = nullptr;
    uint32_t outLength = 0;
    EXPECT_TRUE(chain.Process(in.data(), static_cast<uint32_t>(in.size()), &out, &outLength))
        << "last error " << chain.GetLastError();
    return out ? Bytes(out, out + outLength) : Bytes();
}

// Splits a page into blocks of the given line counts (cycled) and returns
// the concatenated output.
inline Bytes RunPage(CImageProcess& chain, const Bytes& page, size_t lineBytes,
                     const std::vector<size_t>& blockLines)
{
    Bytes all;
    size_t at = 0;
    for (size_t i = 0; at < page.size(); ++i) {
        const size_t take = std::min(page.size() - at, blockLines[i % blockLines.size()] * lineBytes);
        Bytes block(page.begin() + at, page.begin() + at + take);
        const Bytes out = RunBlock(chain, block);
        all.insert(all.end(), out.begin(), out.end());
        at += take;
    }
    return all;
}

// A one-stage chain over a record; asserts it builds.
template <typename Record>
void BuildSingle(CImageProcess& chain, uint32_t id, const Record& record)
{
    const CImageProcess_InitializeParameter request = Stage(id, record);
    ASSERT_TRUE(chain.Initialize(1, &request)) << "last error " << chain.GetLastError();
}

// A scaler record filled through the record's own setter, so the same
// test reads on either build line: the depth from the device ScanMode and
// bits per pixel, the line rate from SL -> DL (byRate: N / D instead).
inline CImageProcess_Parameter_Scale ScaleRecord(uint32_t w, uint32_t sl, uint32_t dw, uint32_t dl,
                                                 uint32_t scanMode, uint8_t bitsPerPixel,
                                                 bool byRate = false, uint32_t n = 0, uint32_t d = 0)
{
    CImageProcess_Parameter_Scale p{};
    p.dwSrcWidth = w;
    p.dwSrcLength = sl;
    p.dwDestWidth = dw;
    p.dwDestLength = dl;
    p.dwYRateFraction[0] = n;
    p.dwYRateFraction[1] = d;
    p.blYByRate = byRate ? 1 : 0;
    const uint32_t kind = ScanModeKind(scanMode);
    SetScaleDepth(p, IsBiLevelKind(kind), kind == kKindColor, bitsPerPixel);
    return p;
}

#endif

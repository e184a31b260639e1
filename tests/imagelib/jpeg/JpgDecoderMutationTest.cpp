// Damaged streams: a bounded, seeded run of bit flips, truncations at every
// segment boundary, overwritten lengths and inserted markers. Every answer
// must be one of the decoder's listed codes, nothing may be left allocated
// or kept, and (under ASan/UBSan) nothing may be read or written out of
// bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "JpgTestSupport.h"
#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgDecoderState.h"

using namespace jpgtest;

namespace {

const std::set<std::pair<int32_t, int32_t>> kListedCodes = {
    {ERR_SUCCESS, SS_SUCCESS},        {ERR_ILLEGALDATA, SS_ILLEGALDATA}, {ERR_ILLEGALDATA, SS_PROCESSFAIL},
    {ERR_NOTSUPPORT, SS_ILLEGALDATA}, {ERR_NOTSUPPORT, SS_BADSCANMODE},  {ERR_LOWMEMORY, SS_LOWMEMORY},
    {ERR_BADVALUE, SS_ILLEGALDATA},   {ERR_UNKNOWN, SS_ILLEGALDATA},
};

void Check(const Bytes &stream, const std::string &what)
{
    // Header only.
    int32_t bits, width, height, status;
    const LF_MSG info = jpgGetJFIFImageInfo(stream.data(), static_cast<uint32_t>(stream.size()), &bits, &width,
                                            &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            &status);
    ASSERT_TRUE(kListedCodes.count({info, status})) << what << ": header " << info << "/" << status;
    // Whole page.
    const Decoded whole = DecodeWhole(stream);
    ASSERT_TRUE(kListedCodes.count({whole.msg, whole.status})) << what << ": " << whole.msg << "/" << whole.status;
    ASSERT_FALSE(jpgHasDecoderState()) << what;
    if (whole.msg == 0 && whole.height <= 4096) {
        // Strips of a page that decoded whole decode to the same lines.
        const Decoded strips = DecodeInStrips(stream, 16);
        ASSERT_EQ(strips.msg, 0) << what;
        ASSERT_EQ(strips.pixels, whole.pixels) << what;
    }
    ASSERT_FALSE(jpgHasDecoderState()) << what;
}

std::vector<size_t> MarkerOffsets(const Bytes &s)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == 0xFF && s[i + 1] != 0x00 && s[i + 1] != 0xFF)
            at.push_back(i);
    return at;
}

}  // namespace

TEST(JpgDecoderMutation, DamagedStreamsAnswerListedCodes)
{
    std::vector<Bytes> bases = {
        EncodePattern(48, 40, 1, 75),
        EncodePattern(64, 48, 3, 60, 2, 2, 3),
        EncodePattern(40, 40, 3, 90, 2, 1, 0, 1),
        EncodePattern(33, 17, 3, 50, 1, 2, 1),
    };
    std::mt19937 rng(20240611);
    const uint8_t markers[] = {0x00, 0xC0, 0xC2, 0xC4, 0xC8, 0xCC, 0xD0, 0xD3, 0xD7, 0xD8, 0xD9, 0xDA,
                               0xDB, 0xDC, 0xDD, 0xE0, 0xE1, 0xE5, 0xFE, 0xFF};
    for (size_t b = 0; b < bases.size(); ++b) {
        const Bytes &base = bases[b];
        const std::string name = "base " + std::to_string(b);
        Check(base, name);
        // Truncation at every marker and just inside it.
        for (const size_t at : MarkerOffsets(base)) {
            for (const size_t cut : {at, at + 1, at + 3, at + 5}) {
                if (cut > 0 && cut < base.size())
                    Check(Bytes(base.begin(), base.begin() + static_cast<long>(cut)), name + " cut " + std::to_string(cut));
            }
        }
        // Truncation at every byte of the entropy data's tail, with and
        // without an end marker: the last blocks are decoded watching the
        // end of data, the ones before them are not.
        const size_t sos = FindMarker(base, 0xDA);
        const size_t eoi = base.size() - 2;
        ASSERT_LT(sos, eoi) << name;
        for (size_t cut = std::max(sos + 4, eoi > 320 ? eoi - 320 : size_t{0}); cut < eoi; ++cut) {
            Bytes s(base.begin(), base.begin() + static_cast<long>(cut));
            Check(s, name + " tail cut " + std::to_string(cut));
            s.insert(s.end(), {0xFF, 0xD9});
            Check(s, name + " tail cut with end " + std::to_string(cut));
        }
        for (int i = 0; i < 400; ++i) {  // bit flips
            Bytes s = base;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; ++f)
                s[rng() % s.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            Check(s, name + " flips " + std::to_string(i));
        }
        const std::vector<size_t> offsets = MarkerOffsets(base);
        for (int i = 0; i < 60; ++i) {  // lengths overwritten
            Bytes s = base;
            const size_t at = offsets[rng() % offsets.size()] + 2;
            if (at + 1 < s.size()) {
                s[at] = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng() % 4);
                s[at + 1] = static_cast<uint8_t>(rng());
            }
            Check(s, name + " length " + std::to_string(i));
        }
        for (int i = 0; i < 150; ++i) {  // inserted markers
            const size_t at = 2 + rng() % (base.size() - 2);
            Bytes s = Insert(base, at, {0xFF, markers[rng() % sizeof(markers)]});
            if (rng() % 2 == 0)
                s = Insert(s, at + 2, {0x00, static_cast<uint8_t>(rng() % 40)});
            Check(s, name + " marker " + std::to_string(i));
        }
    }
}

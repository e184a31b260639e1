// The MCU decoder on hand-coded blocks: each block once at the start of a
// long segment (its MCU ends far from the data's end) and once as the whole
// segment (it ends at the data's end). Both must give the coefficients the
// block codes, read exactly its bits and answer damage alike. An MCU of
// each sampling whose data ends inside its last block stops there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jpeg/JpgDecode.h"
#include "jpeg/JpgIdct.h"
#include "jpeg/JpgStandardTables.h"
#include "jpeg/JpgTables.h"

namespace {

// Bits most significant first; the last byte is filled with one-bits as
// an encoder pads a segment.
class McuBitWriter {
public:
    void Put(uint32_t bits, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            if (used_ % 8 == 0)
                bytes_.push_back(0);
            if ((bits >> i) & 1)
                bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    size_t BitCount() const { return used_; }
    std::vector<uint8_t> Padded() const
    {
        std::vector<uint8_t> out = bytes_;
        if (used_ % 8 != 0)
            out.back() |= static_cast<uint8_t>(0xFF >> (used_ % 8));
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

JPGHuffTable McuTable(const JpgStandardHuffman& standard, bool ac)
{
    JPGHuffTable t{};
    for (int l = 1; l <= 16; ++l)
        t.bits[l] = standard.bits[l - 1];
    t.count = standard.count;
    std::memcpy(t.values, standard.values, static_cast<size_t>(standard.count));
    EXPECT_EQ(jpgBuildHuffTb(&t), JPGMsg_Ok);
    if (ac)
        jpgBuildAcFastTable(&t);
    return t;
}

// Small factors, with their IDCT multipliers.
JPGQuantTable McuQuant()
{
    JPGQuantTable quant{};
    for (int k = 0; k < 64; ++k)
        quant.values[k] = static_cast<uint8_t>(1 + k % 7);
    EXPECT_EQ(jpgBuildQuantTb(&quant, 12), JPGMsg_Ok);
    return quant;
}

// What a test block holds: a DC difference, then AC symbols (run, size,
// value), raw bits, or the end of the block.
struct McuItem {
    enum Kind { Dc, Ac, Raw, End } kind;
    int run, size, value;
};

McuItem DcDiff(int v)
{
    return {McuItem::Dc, 0, 0, v};
}
McuItem AcTerm(int run, int v)
{
    return {McuItem::Ac, run, -1, v};
}
McuItem ZeroRun()  // sixteen zeros (0xF0)
{
    return {McuItem::Ac, 15, 0, 0};
}
McuItem RawOnes(int n)
{
    return {McuItem::Raw, 0, n, 0};
}
McuItem EndOfBlock()
{
    return {McuItem::End, 0, 0, 0};
}

int Category(int v)
{
    int s = 0;
    for (int a = v < 0 ? -v : v; a != 0; a >>= 1)
        ++s;
    return s;
}

void PutCode(McuBitWriter& w, const JPGHuffTable& t, int symbol)
{
    const uint32_t code = t.symbolCode[symbol];
    ASSERT_EQ(t.values[t.symbolIndex[symbol]], symbol) << "symbol not in the table";
    w.Put(code >> 8, static_cast<int>(code & 0xFF));
}

void PutValue(McuBitWriter& w, int v, int s)
{
    if (s > 0)
        w.Put(static_cast<uint32_t>(v >= 0 ? v : v + (1 << s) - 1), s);
}

void PutBlock(McuBitWriter& w, const JPGHuffTable& dc, const JPGHuffTable& ac,
              const std::vector<McuItem>& items)
{
    for (const McuItem& item : items) {
        if (item.kind == McuItem::Dc) {
            const int s = Category(item.value);
            PutCode(w, dc, s);
            PutValue(w, item.value, s);
        } else if (item.kind == McuItem::Ac) {
            const int s = item.size < 0 ? Category(item.value) : item.size;
            PutCode(w, ac, (item.run << 4) | s);
            PutValue(w, item.value, s);
        } else if (item.kind == McuItem::Raw) {
            for (int i = 0; i < item.size; ++i)
                w.Put(1, 1);
        } else {
            PutCode(w, ac, 0x00);
        }
    }
}

// The coefficients (natural order) of a well-formed block.
std::vector<int32_t> McuCoefficients(const std::vector<McuItem>& items)
{
    std::vector<int32_t> coef(64, 0);
    int k = 1;
    for (const McuItem& item : items) {
        if (item.kind == McuItem::Dc) {
            coef[0] = item.value;
        } else if (item.kind == McuItem::Ac) {
            k += item.run;
            if (item.size != 0)
                coef[kJpgZigZagToNatural[k]] = item.value;
            ++k;
        }
    }
    return coef;
}

struct McuRun {
    int32_t result;
    uint64_t position;  // bits read
    int32_t mcuCount, predictor;
    std::vector<uint8_t> samples;  // the first component's
};

// The blocks of a frame's MCU: its components, the first with h x v
// blocks, the others with one.
struct McuLayout {
    int components, h, v;
};
constexpr McuLayout kGreyMcu = {1, 1, 1};

// Decodes one MCU from the start of `data`; every component uses the same
// tables.
McuRun DecodeOneMcu(const std::vector<uint8_t>& data, JPGHuffTable* dc, JPGHuffTable* ac,
                    JPGQuantTable* quant, const McuLayout& layout = kGreyMcu)
{
    std::vector<uint8_t> block(data);
    block.resize(data.size() + kJpgSegmentSpare, 0);
    JPGECS segment{};
    segment.data = block.data();
    segment.length = static_cast<int32_t>(data.size());
    segment.capacity = static_cast<int32_t>(block.size());
    JPGJfifInfo info{};
    info.components = layout.components;
    info.precision = 8;
    info.dc[0] = dc;
    info.ac[0] = ac;
    info.quant[0] = quant;
    std::vector<uint8_t> planeSamples[kJpgMaxComponents];
    JpgMcuRowPlanes planes{};
    for (int c = 0; c < layout.components; ++c) {
        info.H[c] = static_cast<uint8_t>(c == 0 ? layout.h : 1);
        info.V[c] = static_cast<uint8_t>(c == 0 ? layout.v : 1);
        planeSamples[c].assign(size_t{64} * info.H[c] * info.V[c], 0xEE);
        planes.plane[c] = planeSamples[c].data();
        planes.stride[c] = 8 * info.H[c];
    }
    McuRun run;
    run.result = jpgDecodeMCURun(&info, &segment, planes, 0, 1, false);
    run.samples = planeSamples[0];
    run.position =
        static_cast<uint64_t>(segment.bytePos) * 8 + static_cast<uint64_t>(segment.bitPos);
    run.mcuCount = segment.mcuCount;
    run.predictor = segment.dcPred[0];
    return run;
}

}  // namespace

TEST(JpgMcuDecode, BlocksFarFromAndAtTheDataEndDecodeAlike)
{
    JPGHuffTable dc = McuTable(kJpgLuminanceDC, false);
    JPGHuffTable ac = McuTable(kJpgLuminanceAC, true);
    JPGQuantTable quant = McuQuant();

    std::vector<McuItem> manyShort = {DcDiff(3)};  // more lookups than one refill covers
    for (int i = 0; i < 14; ++i)
        manyShort.push_back(AcTerm(i % 3, (i % 2 ? -1 : 1) * (1 + i % 3)));
    manyShort.push_back(EndOfBlock());
    std::vector<McuItem> full = {DcDiff(-1)};  // 63 terms: no end-of-block code follows
    for (int i = 0; i < 63; ++i)
        full.push_back(AcTerm(0, i % 2 ? 1 : -1));
    std::vector<McuItem> mixed = {DcDiff(-2047)};  // long codes and wide values among short ones
    for (int i = 0; i < 9; ++i) {
        mixed.push_back(AcTerm(0, 1));
        mixed.push_back(AcTerm(i % 4, i % 2 ? 1000 : -513));
    }
    mixed.push_back(EndOfBlock());

    const struct {
        const char* name;
        std::vector<McuItem> items;
        bool damaged;
    } cases[] = {
        {"DC only", {DcDiff(5), EndOfBlock()}, false},
        {"DC zero", {DcDiff(0), AcTerm(0, 2), EndOfBlock()}, false},
        {"many short terms", manyShort, false},
        {"long and short terms", mixed, false},
        // Four terms of ten bits each (code and value) leave the buffer too
        // few bits for a 16-bit code with ten value bits.
        {"a long code after four ten-bit terms",
         {DcDiff(2), AcTerm(0, 17), AcTerm(0, -20), AcTerm(0, 31), AcTerm(0, -16), AcTerm(0, 700),
          EndOfBlock()},
         false},
        {"zero runs, then a term",
         {DcDiff(1), ZeroRun(), ZeroRun(), AcTerm(3, -7), EndOfBlock()},
         false},
        {"term at 63, no end code", full, false},
        {"zero runs up to 63", {DcDiff(1), ZeroRun(), ZeroRun(), ZeroRun(), AcTerm(14, 1)}, false},
        {"short run past 63",
         {DcDiff(1), AcTerm(7, 1), AcTerm(7, 1), AcTerm(7, 1), AcTerm(7, 1), AcTerm(7, 1),
          AcTerm(7, 1), AcTerm(7, 1), AcTerm(7, 1)},
         true},
        {"long run past 63", {DcDiff(1), ZeroRun(), ZeroRun(), ZeroRun(), AcTerm(15, 1)}, true},
        {"zero runs past 64",
         {DcDiff(1), ZeroRun(), ZeroRun(), ZeroRun(), ZeroRun(), EndOfBlock()},
         true},
        {"AC code not in the table", {DcDiff(1), AcTerm(0, 1), RawOnes(16)}, true},
        {"DC code not in the table", {RawOnes(16)}, true},
    };
    for (const auto& c : cases) {
        McuBitWriter alone;
        PutBlock(alone, dc, ac, c.items);
        const size_t blockBits = alone.BitCount();
        // Far: plenty of plain blocks (DC 0, end of block) follow.
        McuBitWriter far;
        PutBlock(far, dc, ac, c.items);
        for (int i = 0; i < 800; ++i)
            PutBlock(far, dc, ac, {DcDiff(0), EndOfBlock()});
        for (const bool atEnd : {false, true}) {
            const std::string what =
                std::string(c.name) + (atEnd ? ", at the end" : ", far from it");
            const McuRun got =
                DecodeOneMcu(atEnd ? alone.Padded() : far.Padded(), &dc, &ac, &quant);
            if (c.damaged) {
                EXPECT_EQ(got.result, JPGMsg_DamagedData) << what;
                EXPECT_EQ(got.mcuCount, 0) << what;
                continue;
            }
            ASSERT_EQ(got.result, JPGMsg_Ok) << what;
            EXPECT_EQ(got.position, blockBits) << what;
            EXPECT_EQ(got.mcuCount, 1) << what;
            const std::vector<int32_t> coef = McuCoefficients(c.items);
            EXPECT_EQ(got.predictor, coef[0]) << what;
            std::vector<uint8_t> expected(64);
            jpgIdctBlockScalar(coef.data(), quant.factors, expected.data(), 8);
            EXPECT_EQ(got.samples, expected) << what;
        }
    }
}

// An MCU whose data ends inside its last block, after blocks that take the
// longest coding these tables allow: a DC term of 11 bits and 63 AC terms
// of a 16-bit code and 10 value bits, 1658 bits a block. The last block's
// DC term is as wide as puts the end of its 62nd AC term on a byte, and the
// data ends there. So the MCU starts further from the end than all its
// blocks but one can take at the decoder's longest coding of a block
// (1980 bits), yet its last block reaches the end: only a margin of the
// whole MCU's longest coding sends it to the decoder that watches the end.
// The last block stops at the end; read on, it would take the zeros behind
// the data for terms.
TEST(JpgMcuDecode, AnMcuCutInItsLastBlockStopsAtTheDataEnd)
{
    JPGHuffTable dc = McuTable(kJpgLuminanceDC, false);
    JPGHuffTable ac = McuTable(kJpgLuminanceAC, true);
    JPGQuantTable quant = McuQuant();
    std::vector<McuItem> longest = {DcDiff(-2047)};
    for (int i = 0; i < 63; ++i)
        longest.push_back(AcTerm(0, i % 2 ? 1023 : -512));

    const struct {
        const char* name;
        McuLayout layout;
    } samplings[] = {
        {"grey", kGreyMcu}, {"4:4:4", {3, 1, 1}}, {"4:2:2", {3, 2, 1}}, {"4:2:0", {3, 2, 2}}};
    for (const auto& sampling : samplings) {
        const McuLayout& layout = sampling.layout;
        McuBitWriter firstBlocks;
        for (int b = 1; b < layout.h * layout.v + layout.components - 1; ++b)
            PutBlock(firstBlocks, dc, ac, longest);
        std::vector<uint8_t> data;
        for (const int dcValue : {-2047, -1023, -511, -255}) {
            std::vector<McuItem> lastBlock(longest.begin(), longest.end() - 1);
            lastBlock[0] = DcDiff(dcValue);
            McuBitWriter w = firstBlocks;
            PutBlock(w, dc, ac, lastBlock);
            if (w.BitCount() % 8 == 0) {
                data = w.Padded();
                break;
            }
        }
        ASSERT_FALSE(data.empty()) << sampling.name;
        const McuRun got = DecodeOneMcu(data, &dc, &ac, &quant, layout);
        EXPECT_EQ(got.result, JPGMsg_Ok) << sampling.name;
        EXPECT_EQ(got.position, data.size() * 8) << sampling.name << ": read past the data's end";
        EXPECT_EQ(got.mcuCount, 1) << sampling.name;
    }
}

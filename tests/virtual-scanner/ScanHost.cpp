/*
 * Runs a scanner job from the host side and checks what comes back. ScanHost turns single commands
 * into exchanges on a HostLink; StartJob needs them in the order reserve, lamp check, window,
 * tables. ReadPage then repeats READs until a status other than 0. After a READ ends with status 2
 * its sense is fetched at once, and the end size in that sense lets PageBytes trim the page to its
 * true length. WrapEntropy turns bare entropy-coded data into a baseline JPEG that can be decoded,
 * Expected renders what a page should show, and SplitInterleaved separates a duplex stream into
 * its sides.
 */
#include "ScanHost.h"

#include <algorithm>

#include <jpeglib.h>

namespace vscantest {
namespace {

// Writes v big-endian over n bytes starting at 'at'; b must already hold at + n bytes. For
// example, Put(b, 3, 96, 2) sets b[3] = 0 and b[4] = 96.
void Put(Bytes &b, size_t at, uint64_t v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
}

void Append16(Bytes &b, unsigned v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// Position i of the zigzag sequence is this natural-order index.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                             41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                             30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

void AppendDqt(Bytes &b, int id, const uint8_t *natural)
{
    b.insert(b.end(), {0xFF, 0xDB});
    // The length 67 counts 2 length bytes, 1 id byte and 64 entries. The table arrives in natural
    // order and is written in zigzag order.
    Append16(b, 67);
    b.push_back(static_cast<uint8_t>(id));
    for (int i = 0; i < 64; ++i)
        b.push_back(natural[kZigzag[i]]);
}

void AppendDht(Bytes &b, int cls, int id, const JHUFF_TBL *t)
{
    // bits[1..16] give the number of codes of each length, so their sum is the number of symbols
    // in huffval. The segment length counts 2 length bytes, 1 class/id byte and 16 counts.
    int count = 0;
    for (int i = 1; i <= 16; ++i)
        count += t->bits[i];
    b.insert(b.end(), {0xFF, 0xC4});
    Append16(b, static_cast<unsigned>(3 + 16 + count));
    b.push_back(static_cast<uint8_t>(cls << 4 | id));
    for (int i = 1; i <= 16; ++i)
        b.push_back(t->bits[i]);
    for (int i = 0; i < count; ++i)
        b.push_back(t->huffval[i]);
}

}  // namespace

// Builds the 96-byte window block. Bytes 15 and 19 rescale the pixel counts to a base of 300 in 64
// bits, so 160 pixels at resolution 150 give 320. Bytes 35 and 39 give the bytes per line (times 3
// for colour) and the mode bits.
Bytes WindowBytes(const WindowSpec &w)
{
    Bytes b(96, 0);
    Put(b, 0, kControlId, 2);
    b[2] = 2;
    Put(b, 3, 96, 2);
    Put(b, 5, 300, 2);
    Put(b, 15, uint64_t{w.pixels} * 300 / w.resolution, 4);
    Put(b, 19, uint64_t{w.lines} * 300 / w.resolution, 4);
    Put(b, 23, w.resolution, 2);
    Put(b, 25, w.resolution, 2);
    Put(b, 27, w.pixels, 4);
    Put(b, 31, w.lines, 4);
    Put(b, 35, uint64_t{w.pixels} * (w.colour ? 3 : 1), 4);
    Put(b, 39, w.colour ? 0x80 : 0x10, 4);
    Put(b, 43, w.method, 2);
    if (w.jpeg) {
        b[45] = 4;                   // JPEG (with CtrlMode bit 1, as the backend asks)
        // A negative variant falls back to 3 for colour and 4 for grey.
        b[46] = static_cast<uint8_t>(w.variant >= 0 ? w.variant : w.colour ? 3 : 4);  // 0x05000004, 0x06000002
        b[47] = 0x84;
    }
    if (w.ultrasonic)
        b[62] = 0x10;
    b[63] = 0x04;
    return b;
}

// Every entry of both tables gets v, so FlatTables(8) quantises every coefficient by 8.
Tables FlatTables(uint8_t v)
{
    Tables t;
    std::fill(std::begin(t.luminance), std::end(t.luminance), v);
    std::fill(std::begin(t.chrominance), std::end(t.chrominance), v);
    return t;
}

// Reads a big-endian word from the sense. Bytes past its end count as 0, so a missing sense gives
// 0 rather than reading out of range.
uint32_t Transfer::senseWord(size_t at) const
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | (at + i < sense.size() ? sense[at + i] : 0);
    return v;
}

uint32_t Transfer::endSize() const
{
    return senseWord(9);
}

uint8_t ScanHost::Reserve(uint8_t kind)
{
    std::array<uint8_t, 12> b = Block(0xE6);
    b[11] = kind;
    // Only status[2] is returned, and it is 0 both on success and when no 3-byte status arrived.
    return link_.Exchange(b, 0).status[2];
}

uint8_t ScanHost::Release(uint8_t kind)
{
    std::array<uint8_t, 12> b = Block(0xE7);
    b[11] = kind;
    return link_.Exchange(b, 0).status[2];
}

uint8_t ScanHost::MediaCheck()
{
    std::array<uint8_t, 12> b = Block(0xE8);
    b[10] = 5;
    const Result r = link_.Exchange(b, 5);
    // 0xFF is returned when the exchange fails; otherwise the result is byte 4 of the 5-byte
    // reply.
    return r.ok() ? r.data[4] : 0xFF;
}

uint8_t ScanHost::SetWindow(const WindowSpec &w)
{
    std::array<uint8_t, 12> b = Block(0xE4);
    b[10] = 96;
    return link_.Exchange(b, 0, WindowBytes(w)).status[2];
}

uint8_t ScanHost::SendTables(const Tables &t)
{
    // 132 bytes: a 4-byte header, then 64 luminance and 64 chrominance entries.
    Bytes block(132, 0);
    block[2] = 1;
    block[3] = 0x84;
    std::copy(std::begin(t.luminance), std::end(t.luminance), block.begin() + 4);
    std::copy(std::begin(t.chrominance), std::end(t.chrominance), block.begin() + 68);
    return link_.Exchange(SendBlock(0x8B, 132), 0, block).status[2];
}

Transfer ScanHost::Read(uint32_t size, uint16_t type, int timeoutMs)
{
    Transfer t;
    const Result r = link_.Exchange(ReadBlock(type, size), size, {}, timeoutMs);
    t.data = r.data;
    // A negative data or status result marks a timeout and leaves status at its default.
    if (r.dataResult < 0 || r.statusResult < 0) {
        t.timedOut = true;
        return t;
    }
    t.status = r.status[2];
    // Status 2 sends command 0xE3 for 44 bytes straight after the READ, so the sense describes
    // that READ; endSize later takes bytes 9-12 of it.
    if (t.status == 2) {
        std::array<uint8_t, 12> b = Block(0xE3);
        b[10] = 44;
        t.sense = link_.Exchange(b, 44).data;
    }
    return t;
}

void ScanHost::StartJob(const WindowSpec &w, const Tables &t)
{
    EXPECT_EQ(Reserve(2), 0);
    // at() throws if fewer than 5 bytes came back.
    EXPECT_EQ(Read(5, 0xA0).data.at(4), 1);  // lamp on
    EXPECT_EQ(SetWindow(w), 0);
    EXPECT_EQ(SendTables(t), 0);
}

std::vector<Transfer> ScanHost::ReadPage(uint32_t size, int maxTransfers)
{
    std::vector<Transfer> all;
    for (int i = 0; i < maxTransfers; ++i) {
        all.push_back(Read(size));
        const Transfer &t = all.back();
        // The transfer that ends the page stays in the result, so back() is the last transfer,
        // whether it ended the page, failed or timed out.
        if (t.timedOut || t.status != 0)
            break;
    }
    return all;
}

Bytes Concatenate(const std::vector<Transfer> &transfers, uint64_t &effective)
{
    Bytes all;
    effective = 0;
    for (size_t i = 0; i < transfers.size(); ++i) {
        all.insert(all.end(), transfers[i].data.begin(), transfers[i].data.end());
        // Only a last transfer with status 2 counts by its sense end size; every other transfer
        // counts its full data. For example, two 64-byte reads where the second ends with end size
        // 20 give 128 bytes and an effective length of 84.
        effective += i + 1 < transfers.size() || transfers[i].status != 2 ? transfers[i].data.size()
                                                                           : transfers[i].endSize();
    }
    return all;
}

Bytes PageBytes(const std::vector<Transfer> &transfers)
{
    uint64_t effective = 0;
    Bytes all = Concatenate(transfers, effective);
    // The page is only ever trimmed: an end size larger than the data leaves the data whole.
    all.resize(std::min<uint64_t>(effective, all.size()));
    return all;
}

Bytes WrapEntropy(const Bytes &entropy, const Tables &t, uint32_t width, uint32_t height, bool colour)
{
    // The standard Huffman tables as libjpeg sets them by default.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // cinfo is used only to obtain libjpeg's default Huffman tables; jpeg_set_defaults fills table
    // slots 0 and 1 from the RGB input settings given before it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);

    Bytes b{0xFF, 0xD8};
    AppendDqt(b, 0, t.luminance);
    if (colour)
        AppendDqt(b, 1, t.chrominance);
    b.insert(b.end(), {0xFF, 0xC0});
    // The SOF length is 8 plus 3 per component, so 11 for grey and 17 for colour. Each component
    // is sampled 1x1 (0x11).
    Append16(b, colour ? 17 : 11);
    b.push_back(8);
    Append16(b, height);
    Append16(b, width);
    if (colour) {
        b.insert(b.end(), {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1});
    } else {
        b.insert(b.end(), {1, 1, 0x11, 0});
    }
    AppendDht(b, 0, 0, cinfo.dc_huff_tbl_ptrs[0]);
    AppendDht(b, 1, 0, cinfo.ac_huff_tbl_ptrs[0]);
    if (colour) {
        AppendDht(b, 0, 1, cinfo.dc_huff_tbl_ptrs[1]);
        AppendDht(b, 1, 1, cinfo.ac_huff_tbl_ptrs[1]);
    }
    jpeg_destroy_compress(&cinfo);
    // The SOS length is 6 plus 2 per component. Component 1 uses tables 0, components 2 and 3 use
    // tables 1, and coefficients run 0-63 in a single scan.
    if (colour)
        b.insert(b.end(), {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
    else
        b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
    b.insert(b.end(), entropy.begin(), entropy.end());
    return b;
}

qtxtest::RawImage Expected(int sheet, int side, uint32_t width, uint32_t height, bool colour)
{
    qtxtest::RawImage img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.components = colour ? 3 : 1;
    img.pixels.resize(static_cast<size_t>(width) * height * static_cast<size_t>(img.components));
    // Renders scanner 0's sheet and side into a buffer of width x height x components bytes.
    EXPECT_EQ(vscan_render_page(0, sheet, side, img.width, img.height, img.components, img.pixels.data()), 0)
        << vscan_last_error();
    return img;
}

int MaxDifference(const qtxtest::RawImage &a, const qtxtest::RawImage &b)
{
    // Images of different shapes count as the largest possible gap.
    if (a.width != b.width || a.height != b.height || a.components != b.components)
        return 255;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i])));
    return worst;
}

void SplitInterleaved(const Bytes &stream, uint64_t total, uint32_t block, bool withGap, Bytes &front, Bytes &rear)
{
    // The stream alternates block-sized chunks, front then rear, and each side is half of total.
    // For example, total 2500 with block 1000 gives front [0,1000) and [2000,2250). Rear is
    // [1000,2000) plus its tail at 3000 with a gap, or at 2250 without. Bytes past the stream's
    // end are taken as 0.
    const uint64_t side = total / 2;
    const uint64_t pairs = side / block;
    const uint64_t tail = side % block;
    front.clear();
    rear.clear();
    auto take = [&](Bytes &to, uint64_t at, uint64_t n) {
        for (uint64_t i = 0; i < n; ++i)
            to.push_back(at + i < stream.size() ? stream[at + i] : 0);
    };
    for (uint64_t p = 0; p < pairs; ++p) {
        take(front, 2 * p * block, block);
        take(rear, 2 * p * block + block, block);
    }
    const uint64_t at = 2 * pairs * block;
    take(front, at, tail);
    take(rear, at + (withGap ? block : tail), tail);
}

}  // namespace vscantest

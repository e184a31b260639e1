// The host side of a scan job against the stand-in, in the order the
// driver's engine runs it: reserve the unit for the job, check the feeder
// and the lamp, set the window, send the JPEG tables, then per sheet
// reserve, read the image in transfers, release, check the feeder.
// Also: the window bytes, a minimal JFIF header for entropy-coded data,
// and the split of interleaved duplex data.
#pragma once

#include "Fixture.h"
#include "JpegOracle.h"

#include <string>
#include <vector>

namespace vscantest {

// SET WINDOW data (96 bytes) for a page of pixels x lines.
struct WindowSpec {
    uint32_t pixels = 160;
    uint32_t lines = 120;
    uint16_t resolution = 300;
    bool colour = false;
    bool jpeg = true;
    uint16_t method = 1;  // 0 flatbed, 1 feeder, 4 duplex, 5 rear
    bool ultrasonic = false;  // multifeed detection
    int variant = -1;         // JPEG format variant (default: grey 4, colour 3)
};
Bytes WindowBytes(const WindowSpec &w);

// Quantisation tables in natural order: luminance then chrominance.
struct Tables {
    uint8_t luminance[64];
    uint8_t chrominance[64];
};
// Every entry v (grey pages of flat levels decode exactly with v = 8).
Tables FlatTables(uint8_t v);

// One image READ as the host sees it: the data, the status and, after a
// check condition, the sense block that REQUEST SENSE returned.
struct Transfer {
    Bytes data;
    uint8_t status = 0xFF;
    Bytes sense;
    bool timedOut = false;
    uint16_t code() const { return sense.size() >= 9 ? static_cast<uint16_t>(sense[7] << 8 | sense[8]) : 0; }
    uint8_t key() const { return sense.size() >= 6 ? sense[5] & 0x0F : 0; }
    uint32_t endSize() const;
    uint32_t senseWord(size_t at) const;  // big-endian 32 bits of the sense block
};

class ScanHost {
public:
    explicit ScanHost(HostLink &link) : link_(link) {}

    uint8_t Reserve(uint8_t kind);
    uint8_t Release(uint8_t kind);
    // MEDIA CHECK mode 0: byte 4 of the reply.
    uint8_t MediaCheck();
    uint8_t SetWindow(const WindowSpec &w);
    uint8_t SendTables(const Tables &t);
    Transfer Read(uint32_t size, uint16_t type = 0x00, int timeoutMs = kTimeoutMs);

    // The job's opening steps: RESERVE 2, lamp READ, SET WINDOW, tables.
    void StartJob(const WindowSpec &w, const Tables &t);
    // Reads transfers of size until a page event; returns them all.
    std::vector<Transfer> ReadPage(uint32_t size, int maxTransfers = 10000);

private:
    HostLink &link_;
};

// The bytes a page's transfers carried up to its end (the end size of the
// last one).
Bytes PageBytes(const std::vector<Transfer> &transfers);

// A JFIF stream around entropy-coded data: SOI, DQT, SOF0, the standard
// Huffman tables, SOS (one interleaved scan, 1x1 sampling, quantisation
// tables 0, 1, 1), the data.
Bytes WrapEntropy(const Bytes &entropy, const Tables &t, uint32_t width, uint32_t height, bool colour);

// The picture the stand-in says is on a side (sheet from 1, 0 flatbed).
qtxtest::RawImage Expected(int sheet, int side, uint32_t width, uint32_t height, bool colour);

// Largest difference between two pictures of the same size (255 when the
// sizes differ).
int MaxDifference(const qtxtest::RawImage &a, const qtxtest::RawImage &b);

// The two sides of an interleaved duplex page: total effective bytes of a
// stream that alternates blocks of block bytes, front first; when a side's
// length is not a whole number of blocks the final pair is contiguous or,
// withGap, has its rear part one block after the front part.
void SplitInterleaved(const Bytes &stream, uint64_t total, uint32_t block, bool withGap, Bytes &front, Bytes &rear);

// All bytes of the transfers, one after the other, and the effective
// total (every transfer but the last counts whole, the last its end size).
Bytes Concatenate(const std::vector<Transfer> &transfers, uint64_t &effective);

}  // namespace vscantest

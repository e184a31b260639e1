// A scan job for the read-out and worker-thread tests, without a device: a
// scanner item with a test model, the job buffers laid out as the job start
// lays them out, pipes the test creates, and hand-written packets.
#pragma once

#include "FakeModel.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/ScannerItem.h"
#include "pipeline/ExtPipe.h"
#include "pipeline/PipePacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

namespace workertest {

// Builds a version-200 scan request at 300 dpi in both directions; fields not set here stay zero,
// and BytesPerLine uses integer division, so 256 pixels at 8 bits give 256 bytes while 10 pixels
// at 1 bit give 1.
inline SCANPARAMETER_UNION Request(uint32_t scanMode, uint8_t bits, uint32_t pixels, uint32_t lines,
                                   uint16_t method)
{
    SCANPARAMETER_UNION u = {};
    SCANPARAMETER_VER200 &p = u.Ver200;
    p.Version = 200;
    p.Size = 116;
    p.XRes = p.YRes = 300;
    p.PixelNum = pixels;
    p.LineNum = lines;
    p.ScanMode = scanMode;
    p.BitsPerPixel = bits;
    p.BytesPerLine = pixels * bits / 8;
    p.ScanMethod = method;
    return u;
}

using Bytes = std::vector<uint8_t>;

// Bytes first, first + 1, ... (mod 256).
inline Bytes Pattern(size_t n, uint32_t first = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// Both ends are included, so Slice(b, 0, 3) returns four bytes; to must be below b.size() and from
// at most to + 1.
inline Bytes Slice(const Bytes &b, size_t from, size_t to)  // [from, to]
{
    return Bytes(b.begin() + from, b.begin() + to + 1);
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The size goes into both dwSize and dwEffectiveSize, and TakeInto reads exactly dwSize payload
// bytes after the header, so the size must match the payload that Put writes after it.
inline PIPE_PACKET_HEADER Header(int32_t type, uint32_t size = 0)
{
    PIPE_PACKET_HEADER h = {};
    h.type = type;
    h.bADFStatus = 1;
    h.dwSize = size;
    h.dwEffectiveSize = size;
    return h;
}

struct Packet {
    PIPE_PACKET_HEADER header;
    Bytes payload;
};

// The header and the payload go in as two pipe writes, and an empty payload skips the second; a
// failed ASSERT here returns only from Put, not from the calling test.
inline void Put(CExtPipe *pipe, const PIPE_PACKET_HEADER &h, const Bytes &payload = {})
{
    ASSERT_TRUE(pipe->Write(sizeof h, reinterpret_cast<const uint8_t *>(&h)));
    if (!payload.empty()) {
        ASSERT_TRUE(pipe->Write(static_cast<uint32_t>(payload.size()), payload.data()));
    }
}

inline void PutImage(CExtPipe *pipe, const Bytes &data, bool last = false, int32_t message = 0)
{
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_IMAGE, static_cast<uint32_t>(data.size()));
    h.blLastImagePacket = last ? 1 : 0;
    h.lMessageStatusLong = message;
    Put(pipe, h, data);
}

// A status travels as an image packet with no payload, so ImageBytes adds nothing for it.
inline void PutStatus(CExtPipe *pipe, int32_t status)
{
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_IMAGE);
    h.lStatusLong = status;
    Put(pipe, h);
}

// Restart interval 7 and quant tables 1..64 and 100..163 are fixed, distinct values, so a test can
// see whether they come through from this record.
inline PIPE_PAGE_INFO PageInfo(uint32_t width, uint32_t height, uint32_t size, uint32_t bytesPerLine,
                               uint32_t modeBits = 0x10)
{
    PIPE_PAGE_INFO info = {};
    info.dwWidth = width;
    info.dwHeight = height;
    info.dwImageSize = size;
    info.dwBytesPerLine = bytesPerLine;
    info.dwModeBits = modeBits;
    info.wJpegRestartInterval = 7;
    for (int i = 0; i < 64; ++i) {
        info.bLumaQuantTable[i] = static_cast<uint8_t>(i + 1);
        info.bChromaQuantTable[i] = static_cast<uint8_t>(100 + i);
    }
    return info;
}

// The page information's values, copied out of the packed record.
struct PageFields {
    uint32_t width, height, imageSize, restartInterval, bytesPerLine, modeBits;
    bool operator==(const PageFields &o) const
    {
        return width == o.width && height == o.height && imageSize == o.imageSize &&
               restartInterval == o.restartInterval && bytesPerLine == o.bytesPerLine && modeBits == o.modeBits;
    }
};

inline PageFields Fields(const PIPE_PAGE_INFO &info)
{
    return {info.dwWidth, info.dwHeight, info.dwImageSize, info.wJpegRestartInterval, info.dwBytesPerLine,
            info.dwModeBits};
}

inline std::ostream &operator<<(std::ostream &os, const PageFields &f)
{
    return os << "{width " << f.width << ", height " << f.height << ", size " << f.imageSize << ", DRI "
              << f.restartInterval << ", bytes per line " << f.bytesPerLine << ", mode bits 0x" << std::hex
              << f.modeBits << std::dec << "}";
}

inline void PutPageInfo(CExtPipe *pipe, const PIPE_PAGE_INFO &info)
{
    // The record goes out as its raw bytes, with a payload size of sizeof info.
    const auto *p = reinterpret_cast<const uint8_t *>(&info);
    Put(pipe, Header(PIPE_PACKET_PAGE_INFO, sizeof info), Bytes(p, p + sizeof info));
}

// The end of a page as the I/O thread writes it: page information, end of
// page (counted into the pipe), end of cycle.
inline void PutPageEnd(CExtPipe *pipe, const PIPE_PAGE_INFO &info, bool jobEnd = false)
{
    // The page count is raised only after the end-of-page packet is in the pipe; the end of cycle
    // carries blJobEnd only when jobEnd is set.
    PutPageInfo(pipe, info);
    Put(pipe, Header(PIPE_PACKET_EOP));
    pipe->IncreasePageCount();
    PIPE_PACKET_HEADER cycle = Header(PIPE_PACKET_END_JOB);
    cycle.blJobEnd = jobEnd ? 1 : 0;
    Put(pipe, cycle);
}

inline void PutJobEnd(CExtPipe *pipe)
{
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_END_JOB);
    h.blJobEnd = 1;
    Put(pipe, h);
}

// The next packet; false when the pipe answers false (broken).
inline bool TakeInto(CExtPipe *pipe, Packet *p)
{
    *p = {};
    // *p was reset first, so a failed header read leaves a zeroed packet; a size of 0 needs no
    // second read and counts as success.
    if (!pipe->Read(sizeof p->header, reinterpret_cast<uint8_t *>(&p->header)))
        return false;
    p->payload.resize(p->header.dwSize);
    return p->header.dwSize == 0 || pipe->Read(p->header.dwSize, p->payload.data());
}

inline Packet Take(CExtPipe *pipe)
{
    Packet p;
    EXPECT_TRUE(TakeInto(pipe, &p));
    return p;
}

// Every packet up to and including the job's last one (waits for them).
inline std::vector<Packet> TakeJob(CExtPipe *pipe)
{
    std::vector<Packet> all;
    Packet p;
    // An end-of-cycle packet without blJobEnd does not stop the loop; only the first one with
    // blJobEnd does, and that packet is included in the result.
    while (TakeInto(pipe, &p)) {
        all.push_back(p);
        if (p.header.type == PIPE_PACKET_END_JOB && p.header.blJobEnd)
            return all;
    }
    // A broken pipe records a test failure but still returns the packets taken so far.
    ADD_FAILURE() << "the pipe broke before the job's last packet";
    return all;
}

inline Bytes TakeBytes(CExtPipe *pipe, size_t n)
{
    Bytes b(n);
    EXPECT_TRUE(pipe->Read(static_cast<uint32_t>(n), b.data()));
    return b;
}

// Bytes held in a pipe and not read.
inline int64_t Held(CExtPipe *pipe)
{
    // Counts only the data part of the pipe's sizes, which includes packet headers as well as
    // payloads.
    return pipe->GetSizes().data;
}

// Image payloads of a packet list, joined.
inline Bytes ImageBytes(const std::vector<Packet> &packets)
{
    Bytes all;
    for (const Packet &p : packets) {
        if (p.header.type == PIPE_PACKET_IMAGE)
            all.insert(all.end(), p.payload.begin(), p.payload.end());
    }
    return all;
}

inline std::vector<int32_t> Types(const std::vector<Packet> &packets)
{
    std::vector<int32_t> types;
    for (const Packet &p : packets)
        types.push_back(p.header.type);
    return types;
}

class WorkerTestJob {
public:
    static constexpr uint32_t kTransferSize = 0x10000;

    CScannerManagerScannerItem item;
    FakeModel *model;

    // The job buffer holds kTotalUnits units of transferSize bytes, zero-filled; the transfer
    // buffer is unit 0 and the rear-transfer and image buffers start at their unit offsets, e.g.
    // kImageOffset * 0x10000 bytes in with the default size.
    explicit WorkerTestJob(uint32_t transferSize = kTransferSize) : model(new FakeModel)
    {
        item.pScanner = model;
        item.dwTransferSize = transferSize;
        m_jobBuffer.reset(new uint8_t[size_t{JobBufferLayout::kTotalUnits} * transferSize]());
        item.pJobBuffer = m_jobBuffer.get();
        item.pTransferBuffer = item.pJobBuffer;
        item.pRearTransferBuffer = item.pJobBuffer + size_t{JobBufferLayout::kRearTransferOffset} * transferSize;
        item.pImageBuffer = item.pJobBuffer + size_t{JobBufferLayout::kImageOffset} * transferSize;
        // The IR planes live in a separate zero-filled buffer, with plane i starting at i *
        // transferSize.
        m_irBuffer.reset(new uint8_t[size_t{JobBufferLayout::kIRPlanes} * transferSize]());
        item.pIRBuffer = m_irBuffer.get();
        for (uint32_t i = 0; i < JobBufferLayout::kIRPlanes; ++i)
            item.pIRPlane[i] = item.pIRBuffer + size_t{i} * transferSize;
        std::strcpy(item.DeviceInformation.szSerialNumber, "SN0001");
        item.bPageADFStatus = 1;
        // Padding values 220..225 differ from each other, so a test can tell which one filled a
        // page.
        for (int i = 0; i < 6; ++i)
            item.PaddingValues[i] = static_cast<uint8_t>(220 + i);
    }
    // The item's pScanner points at this model, so the item must not be used once the job is
    // destroyed.
    ~WorkerTestJob()
    {
        delete model;
    }
    // Copies are deleted because each copy would delete the same model and share the buffers.
    WorkerTestJob(const WorkerTestJob &) = delete;
    WorkerTestJob &operator=(const WorkerTestJob &) = delete;

    // A pipe of the job (sizes as the job start passes them).
    CExtPipe *NewPipe(int64_t minimum = 0, int64_t maximum = 0)
    {
        // Each pipe is built from the item's BatchScanSettings and owned by the job; the returned
        // pointer stays valid for the job's lifetime.
        m_pipes.push_back(std::make_unique<CExtPipe>(item.BatchScanSettings, minimum, maximum));
        return m_pipes.back().get();
    }

    // The application's and the device's parameters can differ; the one-argument form below passes
    // the same request for both.
    void SetScan(const SCANPARAMETER_UNION &app, const SCANPARAMETER_UNION &device)
    {
        model->SetParameters(app, device);
    }
    void SetScan(const SCANPARAMETER_UNION &both) { SetScan(both, both); }

private:
    std::unique_ptr<uint8_t[]> m_jobBuffer;
    std::unique_ptr<uint8_t[]> m_irBuffer;
    std::vector<std::unique_ptr<CExtPipe>> m_pipes;
};

}  // namespace workertest

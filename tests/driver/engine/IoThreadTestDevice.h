// A job for I/O-thread tests without USB: the engine test item with the
// job's transfer buffers and I/O pipes, and a small scripted feeder behind
// the scripted command object. The test plays the job start (fields, pipes)
// and reads back every packet the thread wrote.
#pragma once

#include "EngineTestItem.h"
#include "device/DeviceFeatures.h"
#include "engine/IOThread.h"
#include "engine/IOThreadJob.h"
#include "pipeline/ExtPipe.h"
#include "pipeline/PipePacket.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One sheet side as the feeder delivers it: its bytes, then how its last
// read ends (ASC/ASCQ of the sense; 0x8004 end of page, 0x8021 blank page,
// 0x8022 end of file). A non-zero failAt makes the read that reaches that
// byte fail with failAscAscq instead.
struct TestSheet {
    std::vector<uint8_t> bytes;
    uint16_t endAscAscq = 0x8004;
    uint32_t failAt = 0;
    uint16_t failAscAscq = 0;
    bool failKeepsData = false; // the failing read still moves its data (multifeed as message)
    uint32_t width = 0;         // reported in the page-end sense block
    std::vector<uint8_t> rear = {}; // rear side, read right after the front (both-buffer duplex)
};

inline std::vector<uint8_t> TestBytes(uint32_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

struct TestPacket {
    PIPE_PACKET_HEADER header;
    std::vector<uint8_t> payload;
    int32_t Type() const { return header.type; }
};

class IoThreadTestJob {
public:
    static constexpr uint32_t kTransfer = 0x1000;

    EngineTestItem t;
    std::vector<TestSheet> sheets;
    std::vector<uint16_t> sendFailures; // data types of SENDs that fail
    // Replies for the next image reads, before the sheets; values the
    // device lists for READ 0x42 (page ends inside one transfer).
    std::deque<ScriptedIo::Reply> imageReplies;
    std::deque<uint32_t> endOfPageList;
    // Called before every image read with the number of reads so far.
    std::function<void(uint32_t)> onImageRead;
    // Asked first for every exchange; true: *reply answers it.
    std::function<bool(const ScriptedIo::Exchange &, ScriptedIo::Reply *)> answerFirst;
    // The read that ends a sheet goes on with the next sheet's first bytes
    // (the device reports the end's position in the transfer).
    bool sheetsRunOn = false;
    // A RELEASE UNIT 0 before the sheet's end ejects the rest of it.
    bool ejectOnRelease = false;
    std::unique_ptr<CExtPipe> front, rear;
    std::vector<uint8_t> jobBuffer = std::vector<uint8_t>(16 * kTransfer);

    IoThreadTestJob()
    {
        t.model->features = {kFeatureNoCalibration};
        CScannerManagerScannerItem &item = t.item;
        item.dwTransferSize = kTransfer;
        item.pJobBuffer = jobBuffer.data();
        item.pTransferBuffer = jobBuffer.data();
        item.pRearTransferBuffer = jobBuffer.data() + 4 * kTransfer;
        item.bSensorADFStatus = 1;
        front = std::make_unique<CExtPipe>(BatchScanSettingsRecord{}, 0, 16 * 1024 * 1024);
        rear = std::make_unique<CExtPipe>(BatchScanSettingsRecord{}, 0, 16 * 1024 * 1024);
        item.pFrontIOPipe = front.get();
        item.pRearIOPipe = rear.get();
        t.io->SetResponder([this](const ScriptedIo::Exchange &e) { return Respond(e); });
    }

    // A grey request of pixels x lines (one byte a pixel) by method.
    void Request(uint16_t method, uint32_t pixels, uint32_t lines, uint32_t extParam0 = 0)
    {
        SCANPARAMETER_UNION u = TestRequest(2, 8, pixels, lines, method);
        u.Ver200.ExtParam0 = extParam0;
        t.model->SetParameters(u);
        t.item.qwPageImageSize = int64_t{pixels} * lines;
        t.item.blMultiFeedAsMessage = (extParam0 & 0x30) == 0;
        t.item.blSkewAsMessage = (extParam0 & 0x1C0) == 0x40;
    }

    void Run() { RunIOThread(&t.item); }

    void SetCtrlMode(uint16_t ctrlMode)
    {
        SCANPARAMETER_UNION u;
        t.model->GetNewScanParameter(&u);
        u.Ver200.CtrlMode = ctrlMode;
        t.model->SetParameters(u);
        t.item.blContinuousScan = IsContinuousScan(ctrlMode);
    }

    // The packets a pipe holds now (without waiting), or, with toJobEnd,
    // every packet up to the job's last one (waiting for them).
    static std::vector<TestPacket> Packets(CExtPipe *pipe, bool toJobEnd = false)
    {
        std::vector<TestPacket> out;
        pipe->blNoWaitRead = toJobEnd ? 0 : 1;
        for (;;) {
            TestPacket p;
            if (!pipe->Read(sizeof p.header, reinterpret_cast<uint8_t *>(&p.header)))
                break;
            p.payload.resize(p.header.dwSize);
            if (p.header.dwSize > 0 && !pipe->Read(p.header.dwSize, p.payload.data())) {
                ADD_FAILURE() << "packet payload missing";
                break;
            }
            out.push_back(p);
            if (toJobEnd && p.header.type == PIPE_PACKET_END_JOB && p.header.blJobEnd)
                break;
        }
        return out;
    }
    std::vector<TestPacket> FrontPackets() { return Packets(front.get()); }

    // The image bytes of the packets (their effective part).
    static std::vector<uint8_t> ImageBytes(const std::vector<TestPacket> &packets)
    {
        std::vector<uint8_t> out;
        for (const TestPacket &p : packets)
            if (p.Type() == PIPE_PACKET_IMAGE)
                out.insert(out.end(), p.payload.begin(), p.payload.begin() + p.header.dwEffectiveSize);
        return out;
    }

    // Packet types in order, image packets as "I<size>", status reports as "S<status>".
    static std::string Shape(const std::vector<TestPacket> &packets)
    {
        std::string s;
        for (const TestPacket &p : packets) {
            const PIPE_PACKET_HEADER &h = p.header;
            char text[64];
            switch (h.type) {
            case PIPE_PACKET_IMAGE:
                if (h.dwSize == 0 && h.lStatusLong != 0)
                    std::snprintf(text, sizeof text, "S%d", h.lStatusLong);
                else
                    std::snprintf(text, sizeof text, "I%u", h.dwSize);
                break;
            case PIPE_PACKET_PAGE_INFO: std::snprintf(text, sizeof text, "P"); break;
            case PIPE_PACKET_EOP: std::snprintf(text, sizeof text, "EOP"); break;
            case PIPE_PACKET_EOF: std::snprintf(text, sizeof text, "EOF"); break;
            case PIPE_PACKET_END_JOB:
                std::snprintf(text, sizeof text, "END%s(%d)", h.blJobEnd ? "JOB" : "", h.lStatusLong);
                break;
            default: std::snprintf(text, sizeof text, "?%d", h.type); break;
            }
            if (!s.empty())
                s += ' ';
            s += text;
        }
        return s;
    }

    std::vector<ScriptedIo::Command> Commands() { return t.io->Commands(); }
    // Opcodes (and READ/SEND types, unit parameters) without image reads.
    std::string CommandShape()
    {
        std::string s;
        for (const auto &c : Commands()) {
            char text[32];
            switch (c.opcode) {
            case KW_OP_READ:
                if (c.dataType == 0)
                    continue;
                std::snprintf(text, sizeof text, "READ%02X", c.dataType);
                break;
            case KW_OP_SEND: std::snprintf(text, sizeof text, "SEND%02X", c.dataType); break;
            case KW_OP_RESERVE_UNIT: std::snprintf(text, sizeof text, "RESERVE%u", c.parameter); break;
            case KW_OP_RELEASE_UNIT: std::snprintf(text, sizeof text, "RELEASE%u", c.parameter); break;
            case KW_OP_MEDIA_CHECK: std::snprintf(text, sizeof text, "MEDIA"); break;
            case KW_OP_SET_WINDOW: std::snprintf(text, sizeof text, "WINDOW"); break;
            case KW_OP_REQUEST_SENSE: continue;
            default: std::snprintf(text, sizeof text, "%02X", c.opcode); break;
            }
            if (!s.empty())
                s += ' ';
            s += text;
        }
        return s;
    }

private:
    ScriptedIo::Reply Respond(const ScriptedIo::Exchange &e)
    {
        ScriptedIo::Reply r;
        if (answerFirst && answerFirst(e, &r))
            return r;
        if (e.Opcode() == KW_OP_SEND) {
            for (uint16_t type : sendFailures)
                if (type == e.DataType()) {
                    r.status = KW_STATUS_CHECK_CONDITION;
                    r.sense = ScriptedIo::Sense(5, 0x2600);
                }
            return r;
        }
        if (e.Opcode() == KW_OP_RELEASE_UNIT && e.block[11] == 0 && m_offset > 0 && ejectOnRelease) {
            // A release in the middle of a sheet ejects it.
            ++m_sheet;
            m_offset = m_rearOffset = 0;
            m_rearNext = m_frontEnded = false;
            return r;
        }
        if (e.Opcode() == KW_OP_MEDIA_CHECK) {
            r.data.assign(5, 0);
            r.data[4] = m_sheet < sheets.size() ? 1 : 0;
            return r;
        }
        if (e.Opcode() == KW_OP_READ && e.DataType() == 0x42) {
            r.data.assign(4, 0);
            if (!endOfPageList.empty()) {
                PutDeviceDWORD(r.data.data(), endOfPageList.front());
                endOfPageList.pop_front();
            }
            return r;
        }
        if (e.Opcode() != KW_OP_READ || e.DataType() != 0)
            return r;
        if (onImageRead)
            onImageRead(m_imageReads);
        ++m_imageReads;
        if (!imageReplies.empty()) {
            r = imageReplies.front();
            imageReplies.pop_front();
            return r;
        }
        if (m_sheet >= sheets.size()) {
            r.status = KW_STATUS_CHECK_CONDITION;
            r.sense = ScriptedIo::Sense(0, 0x8003); // no paper
            return r;
        }
        TestSheet &sheet = sheets[m_sheet];
        if (!sheet.rear.empty() && m_rearNext) {
            // The rear read of a both-sided transfer: as long as the front's.
            m_rearNext = false;
            const uint32_t n = std::min<uint32_t>(m_lastFront, static_cast<uint32_t>(sheet.rear.size()) - m_rearOffset);
            r.data.assign(sheet.rear.begin() + m_rearOffset, sheet.rear.begin() + m_rearOffset + n);
            m_rearOffset += n;
            if (m_frontEnded) {
                r.status = KW_STATUS_CHECK_CONDITION;
                r.sense = ScriptedIo::Sense(0, sheet.endAscAscq, n);
                ++m_sheet;
                m_offset = m_rearOffset = 0;
                m_frontEnded = false;
            }
            return r;
        }
        const uint32_t left = static_cast<uint32_t>(sheet.bytes.size()) - m_offset;
        const uint32_t n = std::min(e.inLength, left);
        if (sheet.failAt != 0 && m_offset < sheet.failAt && m_offset + e.inLength >= sheet.failAt) {
            sheet.failAt = 0;
            r.status = KW_STATUS_CHECK_CONDITION;
            r.sense = ScriptedIo::Sense(0, sheet.failAscAscq);
            if (sheet.failKeepsData) {
                r.data.assign(sheet.bytes.begin() + m_offset, sheet.bytes.begin() + m_offset + n);
                m_offset += n;
            }
            return r;
        }
        r.data.assign(sheet.bytes.begin() + m_offset, sheet.bytes.begin() + m_offset + n);
        m_offset += n;
        const bool ended = n < e.inLength || m_offset == sheet.bytes.size();
        if (ended) {
            r.status = KW_STATUS_CHECK_CONDITION;
            r.sense = ScriptedIo::Sense(0, sheet.endAscAscq, n);
            PutDeviceDWORD(r.sense.data() + 19, sheet.width);
        }
        if (!sheet.rear.empty()) {
            m_rearNext = true;
            m_lastFront = n;
            m_frontEnded = ended;
        } else if (ended) {
            ++m_sheet;
            m_offset = 0;
            if (sheetsRunOn && m_sheet < sheets.size()) {
                const std::vector<uint8_t> &next = sheets[m_sheet].bytes;
                m_offset = std::min<uint32_t>(e.inLength - n, static_cast<uint32_t>(next.size()) - 1);
                r.data.insert(r.data.end(), next.begin(), next.begin() + m_offset);
            }
        }
        return r;
    }

    size_t m_sheet = 0;
    uint32_t m_offset = 0;
    uint32_t m_imageReads = 0;
    bool m_rearNext = false;
    bool m_frontEnded = false;
    uint32_t m_lastFront = 0;
    uint32_t m_rearOffset = 0;
};

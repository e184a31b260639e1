// A command object whose exchanges follow a script instead of a device
// (the "fake I/O" of the engine tests): each non-sense exchange takes the
// next scripted reply (data for a read, the status byte and, after a check
// condition, the sense block that the following REQUEST SENSE returns), so
// the command object's sense interpretation and side merge still run.
// Blocks and sent data are recorded.
//
// For whole jobs the script can also be a responder function, asked for
// every exchange the queue does not answer, and a reply can force a status
// no sense block yields (for example the multiple-end-of-page statuses of
// an image read). The object is safe to use from the I/O thread while the
// test thread queues replies; with WaitForReplies(true) an exchange that
// finds no reply blocks until one is queued or Close() is called.
#pragma once

#include "device/IoObject.h"
#include "support/ByteOrder.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class ScriptedIo : public IoObject {
public:
    struct Reply {
        std::vector<uint8_t> data; // read data (padded with zeros to the asked length)
        uint8_t status = KW_STATUS_GOOD;
        std::vector<uint8_t> sense; // served by the REQUEST SENSE after status 2
        bool transportFails = false;
        // Non-zero: the exchange moves its data, then fails with this status
        // (no sense block can say it).
        int32_t forcedStatus = 0;
    };

    // What an exchange asked for, as the responder sees it.
    struct Exchange {
        const uint8_t *block;
        uint32_t inLength;
        uint32_t outLength;
        const uint8_t *dataOut; // written data (outLength bytes), or none
        uint8_t Opcode() const { return block[0]; }
        uint16_t DataType() const { return GetDeviceWORD(block + 3); }
    };
    using Responder = std::function<Reply(const Exchange &)>;

    // Recorded exchanges; read them when no thread exchanges any more.
    std::deque<Reply> replies;
    std::vector<std::vector<uint8_t>> blocks;  // every command block, in order
    std::vector<std::vector<uint8_t>> written; // data written by data-out exchanges

    void Queue(Reply reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        replies.push_back(std::move(reply));
        m_changed.notify_all();
    }
    // A good reply carrying data.
    void QueueData(std::vector<uint8_t> data)
    {
        Reply reply;
        reply.data = std::move(data);
        Queue(std::move(reply));
    }
    // A check condition with its sense block.
    void QueueCheck(std::vector<uint8_t> sense)
    {
        Reply reply;
        reply.status = KW_STATUS_CHECK_CONDITION;
        reply.sense = std::move(sense);
        Queue(std::move(reply));
    }
    void SetResponder(Responder responder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(responder);
    }
    void WaitForReplies(bool wait)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wait = wait;
    }
    // Ends every wait: exchanges without a reply fail from now on.
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // Blocks until an exchange waits for a reply (WaitForReplies mode).
    void AwaitWaitingExchange()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting || m_closed; });
    }
    size_t ExchangeCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return blocks.size();
    }

    // A check condition whose sense block has the given key and ASC/ASCQ,
    // the end size and image information filled from the arguments.
    static std::vector<uint8_t> Sense(uint8_t key, uint16_t ascAscq, uint32_t endSize = 0,
                                      uint8_t responseCode = 0x70)
    {
        std::vector<uint8_t> s(kSenseBlockSize, 0);
        s[4] = responseCode;
        s[5] = key;
        s[7] = static_cast<uint8_t>(ascAscq >> 8);
        s[8] = static_cast<uint8_t>(ascAscq);
        PutDeviceDWORD(s.data() + 9, endSize);
        return s;
    }

    // The command blocks (opcode, and data type for READ and SEND) in order.
    struct Command {
        uint8_t opcode;
        uint16_t dataType; // READ / SEND only
        uint8_t parameter; // byte 11 (RESERVE / RELEASE UNIT)
        bool operator==(const Command &o) const
        {
            return opcode == o.opcode && dataType == o.dataType && parameter == o.parameter;
        }
    };
    std::vector<Command> Commands()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Command> out;
        for (const auto &b : blocks) {
            const bool typed = b[0] == KW_OP_READ || b[0] == KW_OP_SEND;
            const bool unit = b[0] == KW_OP_RESERVE_UNIT || b[0] == KW_OP_RELEASE_UNIT;
            out.push_back({b[0], typed ? GetDeviceWORD(b.data() + 3) : uint16_t{0},
                           unit ? b[11] : uint8_t{0}});
        }
        return out;
    }

    bool DoIo(uint8_t *pBlock, uint8_t *pData, uint32_t inLength, uint32_t outLength) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        blocks.emplace_back(pBlock, pBlock + kCommandBlockSize);
        if (pBlock[0] == KW_OP_REQUEST_SENSE) {
            CopyReply(pData, inLength, m_pendingSense);
            m_pendingSense.assign(kSenseBlockSize, 0);
            m_pendingSense[4] = 0x70;
            return true;
        }
        if (inLength == 0 && outLength > 0)
            written.emplace_back(pData, pData + outLength);

        Reply reply;
        if (!NextReply(lock, {pBlock, inLength, outLength, inLength == 0 ? pData : nullptr}, reply)) {
            SetLastStatus(-QUIB_SYSTEM_ERROR);
            return false;
        }
        if (reply.transportFails) {
            SetLastStatus(-QUIB_SYSTEM_ERROR);
            return false;
        }
        if (inLength > 0)
            CopyReply(pData, inLength, reply.data);
        if (reply.forcedStatus != 0) {
            SetLastStatus(reply.forcedStatus);
            return false;
        }
        if (reply.status == KW_STATUS_CHECK_CONDITION) {
            m_pendingSense = reply.sense;
            lock.unlock();
            return RequestSense(0);
        }
        if (reply.status != KW_STATUS_GOOD) {
            SetLastStatus(-QUIB_SYSTEM_ERROR);
            return false;
        }
        return true;
    }

    bool GetButtonStatus(uint8_t *pButtons8) override
    {
        std::memset(pButtons8, 0, 8);
        return true;
    }

private:
    bool NextReply(std::unique_lock<std::mutex> &lock, const Exchange &exchange, Reply &reply)
    {
        for (;;) {
            if (!replies.empty()) {
                reply = std::move(replies.front());
                replies.pop_front();
                return true;
            }
            if (m_responder) {
                reply = m_responder(exchange);
                return true;
            }
            if (!m_wait || m_closed)
                return false;
            m_waiting = true;
            m_changed.notify_all();
            m_changed.wait(lock);
            m_waiting = false;
        }
    }

    static void CopyReply(uint8_t *out, uint32_t length, const std::vector<uint8_t> &reply)
    {
        std::memset(out, 0, length); // the device pads to the asked length
        const size_t n = std::min<size_t>(length, reply.size());
        if (n > 0)
            std::memcpy(out, reply.data(), n);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Responder m_responder;
    bool m_wait = false;
    bool m_closed = false;
    bool m_waiting = false;
    std::vector<uint8_t> m_pendingSense = std::vector<uint8_t>(kSenseBlockSize, 0);
};

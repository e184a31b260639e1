// A command object whose exchanges follow a script instead of a device:
// each non-sense exchange takes the next scripted reply (data for a read,
// the status byte and, after a check condition, the sense block that the
// following REQUEST SENSE returns). Blocks and sent data are recorded.
#pragma once

#include "device/IoObject.h"
#include "support/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

class ScriptedIo : public IoObject {
public:
    struct Reply {
        std::vector<uint8_t> data; // read data (padded with zeros to the asked length)
        uint8_t status = KW_STATUS_GOOD;
        std::vector<uint8_t> sense; // served by the REQUEST SENSE after status 2
        bool transportFails = false;
    };

    std::deque<Reply> replies;
    std::vector<std::vector<uint8_t>> blocks;  // every command block, in order
    std::vector<std::vector<uint8_t>> written; // data written by data-out exchanges

    void Queue(Reply reply) { replies.push_back(std::move(reply)); }
    // A good reply carrying data.
    void QueueData(std::vector<uint8_t> data)
    {
        Reply reply;
        reply.data = std::move(data);
        replies.push_back(std::move(reply));
    }
    // A check condition with its sense block.
    void QueueCheck(std::vector<uint8_t> sense)
    {
        Reply reply;
        reply.status = KW_STATUS_CHECK_CONDITION;
        reply.sense = std::move(sense);
        replies.push_back(std::move(reply));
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

    bool DoIo(uint8_t *pBlock, uint8_t *pData, uint32_t inLength, uint32_t outLength) override
    {
        blocks.emplace_back(pBlock, pBlock + kCommandBlockSize);
        if (pBlock[0] == KW_OP_REQUEST_SENSE) {
            CopyReply(pData, inLength, m_pendingSense);
            m_pendingSense.assign(kSenseBlockSize, 0);
            m_pendingSense[4] = 0x70;
            return true;
        }
        if (replies.empty()) {
            SetLastStatus(-QUIB_SYSTEM_ERROR);
            return false;
        }
        Reply reply = replies.front();
        replies.pop_front();
        if (reply.transportFails) {
            SetLastStatus(-QUIB_SYSTEM_ERROR);
            return false;
        }
        if (inLength > 0) {
            CopyReply(pData, inLength, reply.data);
        } else if (outLength > 0) {
            written.emplace_back(pData, pData + outLength);
        }
        if (reply.status == KW_STATUS_CHECK_CONDITION) {
            m_pendingSense = reply.sense;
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
    static void CopyReply(uint8_t *out, uint32_t length, const std::vector<uint8_t> &reply)
    {
        std::memset(out, 0, length); // the device pads to the asked length
        const size_t n = std::min<size_t>(length, reply.size());
        if (n > 0)
            std::memcpy(out, reply.data(), n);
    }

    std::vector<uint8_t> m_pendingSense = std::vector<uint8_t>(kSenseBlockSize, 0);
};

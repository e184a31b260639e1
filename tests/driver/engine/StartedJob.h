// A job for tests of the job start: the I/O test job without the buffers
// and pipes the job start lays out itself, a lamp that is on and the duplex
// arrangement the test gives; ReadPage takes a page as the read thread does.
#pragma once

#include "IoThreadTestDevice.h"
#include "engine/PageStartEnd.h"
#include "engine/ReadScan.h"

#include <gtest/gtest.h>

#include <vector>

// A job the job start builds: the I/O test job without the buffers and
// pipes it lays out itself, a lamp that is on and the duplex arrangement
// the test gives.
class StartedJob : public IoThreadTestJob {
public:
    uint8_t duplexReply = 0;

    StartedJob()
    {
        CScannerManagerScannerItem &item = t.item;
        item.pJobBuffer = item.pTransferBuffer = item.pRearTransferBuffer = nullptr;
        item.pFrontIOPipe = item.pRearIOPipe = nullptr;
        item.bSensorADFStatus = 0;
        t.model->transferSize = kTransfer;
        answerFirst = [this](const ScriptedIo::Exchange &e, ScriptedIo::Reply *r) {
            if (e.Opcode() == KW_OP_READ && e.DataType() == 0xA0) {
                r->data = {0, 0, 0, 0, 1};  // lamp on
                return true;
            }
            if (e.Opcode() == KW_OP_READ && e.DataType() == 0xB2) {
                r->data = {0, 0, 0, 0, duplexReply, 0, 0};
                return true;
            }
            return false;
        };
    }

    // One page as the read thread takes it, in requests of one transfer.
    std::vector<uint8_t> ReadPage()
    {
        CScannerManagerScannerItem &item = t.item;
        EXPECT_TRUE(StartPage(&item));
        ++item.lPagesStarted;
        std::vector<uint8_t> page;
        std::vector<uint8_t> buffer(kTransfer);
        for (int guard = 0; guard < 1000; ++guard) {
            READSCAN_PARAM p = {};
            p.pBuffer = buffer.data();
            p.dwBufferSize = kTransfer;
            const bool ok = ReadScanInternal(&item, &p);
            page.insert(page.end(), buffer.begin(), buffer.begin() + p.dwEffectiveSize);
            if (!ok || p.blEOP)
                break;
        }
        return page;
    }
};

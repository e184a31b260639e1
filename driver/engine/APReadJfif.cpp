// APReadJfif.cpp - the application-read thread's JFIF delivery: a JPEG
// page is collected in the JFIF writer and delivered once, at its end.
#include "engine/APReadPage.h"

#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/ReadScan.h"
#include "engine/ScanCancel.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/JfifWriter.h"
#include "pipeline/StatusList.h"
#include "support/DebugLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// JFIF subsampling of a JPEG scan mode; -1 keeps the record's value.
int32_t JfifSubsamplingOf(uint32_t scanMode)
{
    switch (scanMode) {
    case kScanModeJpegColor3:
        return 3;
    case kScanModeJpegColor4:
        return 1;
    case kScanModeJpegColor5:
    case kScanModeJpegGray:
        return 0;
    default:
        return -1;
    }
}

}  // namespace

// Data of the page is fed to the JFIF writer without calling the application; only the end of the
// page or file produces one call with the whole finished output. The return value tells the thread
// whether to go on.
bool PageDeliverer::DeliverJpeg(const Portion& portion, int32_t status)
{
    _JFIF& jfif = m_item->JFIFRecord;
    if (portion.eop || portion.eof) {
        int result = kJfifOk;
        // A last portion of 0 bytes skips the data write and goes straight to the finishing call.
        if (portion.size != 0)
            result = KWJFIFWrite(&jfif, m_item->pAPBuffer, static_cast<int32_t>(portion.size), 0);
        if (result != kJfifOk)
            return WriterFailed(result);
        // The header fields are filled after the last data write and before the finishing call
        // with flag 1, which passes no data.
        jfif.bits = static_cast<int32_t>(m_request.bitsPerPixel);
        jfif.width = static_cast<int32_t>(m_item->dwPageWidth);
        jfif.height = static_cast<int32_t>(m_item->dwPageHeight);
        jfif.xDensity = m_request.xRes;
        jfif.yDensity = m_request.yRes;
        const int32_t subsampling = JfifSubsamplingOf(m_request.scanMode);
        if (subsampling >= 0)
            jfif.subsampling = subsampling;
        jfif.luminanceTable = m_item->DQT_Y;
        jfif.chrominanceTable = m_item->DQT_C;
        result = KWJFIFWrite(&jfif, nullptr, 0, 1);
        if (result != kJfifOk)
            return WriterFailed(result);

        // The finished image is jfif.length bytes at jfif.output, and that buffer, not the AP
        // buffer, is dumped and delivered.
        const uint32_t length = static_cast<uint32_t>(jfif.length);
        AppendDump(jfif.output, length);
        // The page is counted and the next dump name built only after this page's bytes are
        // appended, so they land in the old file.
        if (m_item->blContinuousScan) {
            m_item->lPagesStarted += 1;
            StartNextContinuousDump("jpg");
        }
        if (m_keptMessage != 0)
            AnalyzeStatusToList(status, m_keptMessage, portion.eop, portion.eof,
                                &m_item->StatusList);
        m_item->dwPageImageSize = length;
        // The kept message replaces this request's message so the delivery reports it.
        m_message = m_keptMessage != 0 ? m_keptMessage : m_message;
        return DeliverData(jfif.output, length, portion, status);
    }
    // An error in the middle of the page calls the application with no data, and the thread goes
    // on only if it answers 0.
    if (status != 0) {
        DbgPrintf(1, " *** CallBack --> Has error lStatus=%ld", static_cast<long>(status));
        return Call(nullptr, 0, 0, 0);
    }
    DbgPrintf(1, " *** Write to KWJFIF size=%d", static_cast<int>(portion.size));
    if (portion.size == 0)
        return true;  // an empty write would end the stream early
    const int result = KWJFIFWrite(&jfif, m_item->pAPBuffer, static_cast<int32_t>(portion.size), 0);
    return result == kJfifOk ? true : WriterFailed(result);
}

bool PageDeliverer::WriterFailed(int result)
{
    DbgPrintf(1, " ****** KWJFIFRet has error = %d", result);
    int32_t status = AnalyzeKWJFIFWriterErr(result);
    if (status == 0)
        status = kUnknownError;  // a failed write is never reported as success
    // DeliverError always returns false, so a writer failure ends the thread.
    return DeliverError(status);
}

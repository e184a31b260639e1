// IOThreadJob.h - the I/O thread's state and steps (inside the engine only).
//
//   DuplexArrangement     how the device lays out the two sides of a scan
//   IOThreadJob           one run of the thread: the once-per-job section,
//                         page set-up and read loop (IOThread.cpp and its
//                         IOThreadPackets/Downloads/PageSetup/ReadLoop.cpp), loop
//                         control, cycle end and stage exceptions
//                         (IOThreadCycleEnd.cpp)
//
// A failed step throws a StepFailure carrying its stage (IOThreadStage);
// the run turns it into withdrawn paper and the job's last packets.
#pragma once

#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/StepFailure.h"
#include "engine/WorkerDumps.h"
#include "pipeline/PipePacket.h"

#include <cstdint>

class CExtPipe;
class IoObject;
struct CScannerManagerScannerItem;

// The I/O thread's stages, by the number its exception line logs.
enum IOThreadStage : int32_t {
    kStageOncePerJob = 0,  // the job's preparation and once-per-job section
    kStagePageSetUp = 1,   // a page's window, calibration and unit
    kStageReading = 2,     // the page's reads
    kStageCycleEnd = 3,    // unit release and media check
};

struct DuplexArrangement {
    enum ReadSides : uint8_t { kFrontBuffer = 0, kRearBuffer = 1, kBothBuffers = 2 };
    uint8_t readSides = kFrontBuffer;
    bool separateSidePipes = false;     // the rear side goes into pRearIOPipe
    bool eofSeparatedSides = false;     // the device ends each side with an end of file
    bool countsSheets = false;          // the job page limit counts sheets
    bool doubleLength = false;          // one page holds both sides
    bool frontKeepsUnit = false;        // a front page does not release the unit
    bool wholeTransferAtPageEnd = false;
    bool alternatingSidePages = false;  // front and rear come as pages of their own
    bool dropTailAfterContinuousEnd = false;
    // The rear pipe carries packets of its own (arrangements 6 and 7);
    // otherwise the rear side travels as bare bytes beside the front packets.
    bool rearPackets = false;
};

// The arrangement of a scan: for ScanMethod 4 by the device's duplex mode
// (outside 1 to 7 as 7, but with a bare-byte rear pipe), else by the
// method; feature37 drops the transfer tail after a continuous page end.
DuplexArrangement DuplexArrangementFor(uint16_t scanMethod, DeviceDuplexMode mode, bool feature37);

class IOThreadJob {
public:
    static constexpr int64_t kUncountedRemaining = 1234567; // compressed pages are read to their end
    static constexpr uint32_t kWindowSize = 96;
    static constexpr uint32_t kTuningBlockSize = 10;
    static constexpr uint32_t kJpegTableBlockSize = 132;
    static constexpr uint32_t kMediaCheckSize = 5;
    static constexpr uint32_t kReadControlInfoSize = 36;

    explicit IOThreadJob(CScannerManagerScannerItem *pItem);
    // The whole body, up to (not including) the thread's end.
    void Run();

private:
    // --- IOThreadDownloads.cpp, IOThreadPageSetup.cpp, IOThreadReadLoop.cpp
    void Prepare();
    void OncePerJob();
    void SendTuningWords();
    void SendOrReadJpegTables();
    // The page's set-up that moves no paper (window, calibration), then,
    // in page mode, the wait for the page's start just before the sheet is
    // fed, so the device is ready when the application asks for the page.
    void PreparePage();
    bool WaitForPageStart(); // page mode; false: cancelled, the job is over
    void FeedPage();
    // Alternating side pages: the page under way is a sheet's rear.
    bool IsRearPageOfSheet() const;
    // RESERVE UNIT unit (0 or 3: feed a sheet), repeated while the device
    // answers that its lamp warms up; false with the last answer's status.
    bool ReserveSheet(uint8_t unit);
    void KeepJobWindow();
    void SendPageWindow(IOThreadStage stageOnFailure);
    int64_t PageRemaining() const;
    void ReadPage();
    void HandleReadFailure(uint32_t &size, uint32_t transfer);
    void NoteMultifeedMessage();
    void MultipleEndOfPage(uint32_t &size, uint32_t transfer);
    // The side's last transfer: whole lines only in modes up to lastWholeLineMode
    // (the page end and the end of file differ there); returns the shift used.
    uint32_t WriteLastTransfer(uint32_t& size, uint32_t transfer, uint32_t lastWholeLineMode);
    void PageEnd(uint32_t size, uint32_t transfer);
    void ContinuousPageEnd(uint32_t size, uint32_t transfer, bool pageInfo);
    void EndOfFile(uint32_t size, uint32_t transfer);
    void PlainData(uint32_t transfer);
    void ErrorReport();
    void NameDumps();
    void RenameFrontDumpForSideEnd();

    // --- IOThreadCycleEnd.cpp
    bool LoopControl();
    bool EndCycle(); // true: the job ends
    bool ReleaseUnitAtCycleEnd(bool &noMediaCheck);
    void TreatEndStatus(int32_t status, const char *where, bool &ok, bool &noMediaCheck);
    void StageException(int stage);
    int32_t FailureStatus() const;

    // --- packets (IOThreadPackets.cpp)
    PIPE_PACKET_HEADER Header(int32_t type) const;
    int32_t TakePendingMessage();
    void Write(CExtPipe *pipe, const void *data, uint32_t size);
    void WriteHeader(CExtPipe *pipe, const PIPE_PACKET_HEADER &header);
    // An image packet: size bytes of front into pFrontIOPipe and, with
    // separate side pipes, of rear into pRearIOPipe (with its own header
    // only when the rear pipe carries packets).
    void WriteImage(const uint8_t *front, const uint8_t *rear, uint32_t size, uint32_t effective,
                    bool last);
    void WriteEOFDuplexRawData(uint32_t counter, bool last, uint32_t size, uint32_t effective,
                               uint32_t offset);
    void WriteStatusPacket(CExtPipe *pipe, int32_t type, int32_t status, int32_t message, bool jobEnd);
    void WritePageInfo(CExtPipe *pipe);
    // Page information, then an end of page or end of file, counted in.
    void WriteSideEnd(CExtPipe *pipe, int32_t type, int32_t message, bool pageInfo = true);
    void WriteMicr(CExtPipe *pipe);
    // The pipes that get the job's control packets: front, and rear when
    // the rear pipe carries packets.
    template <typename F>
    void ForPacketPipes(F f)
    {
        f(m_front);
        if (m_arrangement.rearPackets && m_rear)
            f(m_rear);
    }
    void AppendDumps(const uint8_t *front, const uint8_t *rear, uint32_t size);
    bool ReadControl() const;
    bool ReadControlNoCallback() const;
    bool Feature(uint32_t id) const;
    bool IsRearSideOfSeparatedSides() const
    {
        return m_arrangement.eofSeparatedSides && (m_sideEndCounter & 1) != 0;
    }

    CScannerManagerScannerItem *m_item;
    IoObject *m_io;
    CScanner *m_model;
    CExtPipe *m_front;
    CExtPipe *m_rear;

    // Derived once per job.
    SCANPARAMETER_UNION m_parameters = {};
    uint8_t m_inquiry[inquiry::kKeptSize] = {};
    uint32_t m_bytesPerLine = 0;
    uint32_t m_modeType = 0;
    bool m_compressed = false;
    bool m_adf = false;
    bool m_hwProcess = false;
    bool m_forwardMultifeed = false;
    bool m_continuous = false;
    uint32_t m_pageLimit = 0;
    DuplexArrangement m_arrangement;
    uint8_t m_quantTables[128] = {}; // luminance, then chrominance
    uint8_t m_keptWindow[kWindowSize] = {}; // the job's window (second line)

    uint8_t m_jobADFStatus = 0;
    int32_t m_pendingMessage = 0;
    // A multifeed reported as a message on this sheet: the job ends with
    // the sheet, so the sheets behind it stay in the feeder.
    bool m_multifeedInSheet = false;
    // Writes while ending on an exception do not throw again.
    bool m_bestEffortWrites = false;
    bool m_brokenPipe = false;
    bool m_readControlThrow = false;

    // Page-cycle state.
    IOThreadStage m_stage = kStageOncePerJob;
    uint32_t m_page = 0;
    uint32_t m_sideEndCounter = 0;
    int64_t m_remaining = 0;
    int64_t m_bytesWritten = 0;
    uint32_t m_shift = 0;
    uint32_t m_carry = 0;
    bool m_pageEndSeen = false;
    bool m_seriesPageEnd = false;  // the page end closes a multiple end-of-page series
    bool m_eofSeen = false;
    bool m_multifeedSeen = false;
    bool m_blankPage = false;
    bool m_skewError = false;
    bool m_cancelled = false;
    bool m_hardwareCancel = false;
    bool m_ioErrorCancel = false;
    bool m_readOk = false;
    bool m_micr = false;

    DumpSerial m_dumpSerial;
    char m_frontDump[kDumpNameSize] = {};
    char m_rearDump[kDumpNameSize] = {};
};

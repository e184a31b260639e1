// The job fields of a scanner item: what the engine keeps for one scan
// job (flags derived from the scan request, sizes, buffers, pipes, stage
// chains, per-job counters). The scanner item derives from this record, so
// the fields are plain members of the item.
//
// Unless noted, the job start sets a field before any worker thread exists
// and the threads only read it. The item owns every buffer, pipe and chain
// here from the job start until the job end, which frees them; the
// request-derived fields keep their values until the next job start.
//
// Further job fields of the item live with the item itself: the gamma
// flag, padding values and luminance weights, the JPEG tables (DQT_Y and
// DQT_C hold the quantisation tables the job start computes and the page
// information refreshes), the pages-started counter, the job bytes (blJobStarted, blJobActive,
// blCancel), the thread handles, the page-mode handshake, lStatus and
// lMessage, and the background-capture state.
#pragma once

#include "pipeline/BatchScanSettings.h"
#include "pipeline/JfifWriter.h"

#include <atomic>
#include <cstdint>

class CExtPipe;
class CImageProcess;

struct ScannerJobState {
    static constexpr int kJobPipeCount = 5;

    // Derived from the scan request and the model at job start.
    bool blContinuousScan = false;      // CtrlMode bit 2 set and bit 0 clear
    bool blUnknownLength = false;       // device-side LineNum is -1: scan to the sheet's end
    bool blDuplexContinuous = false;    // device duplex, continuous, feature 44 absent
    bool blRearPage = false;            // the job delivers a rear side
    bool blIRUV = false;                // mode class 8 or 10: an infrared plane
    bool blUVPlane = false;             // mode class 9 or 10: an ultraviolet plane
    bool bTwoSideRead = false;          // duplex arrangement 7
    bool blEOFDuplexRearPipe = false;   // duplex arrangement 6
    bool blRearOnly = false;            // device scans duplex, the application wants the rear only
    bool blR2EOPStyle = false;          // a page's data may start in the transfer that ended the previous
    bool blDeMuxDuplex = false;         // both sides interleaved in one stream
    bool blMultiFeedAsMessage = false;  // ExtParam0 & 0x30 == 0
    bool blSkewAsMessage = false;       // (ExtParam0 & 0x1C0) == 0x40
    bool blJPEGMode = false;            // mode class 3 to 6
    uint32_t dwDeMuxBlockSize = 0;      // one side's block in the interleaved stream
    BatchScanSettingsRecord BatchScanSettings;
    uint32_t dwTransferSize = 0;        // one device read
    uint32_t dwDuplexMode = 0;          // duplex arrangement (0 without duplex)

    // Set by the I/O thread at the first end of file of a scan whose
    // ScanMethod is not 4; read by the exports and the page end.
    std::atomic<bool> blEOFSeen{false};

    // Page counters of the job (the pages-started counter is the item's).
    uint32_t dwEOFPageCount = 0;        // page ends counted by the page-end rule (PageEndRule.h)
    uint32_t dwAPEndPage = 0;           // page the application confirmed; under the cancel section

    bool blGammaSent = false;           // the I/O thread sent the gamma tables in this job

    CImageProcess *pFrontImageProcess = nullptr;  // line-pipeline chains, or none
    CImageProcess *pRearImageProcess = nullptr;
    CImageProcess *pIRUVImageProcess = nullptr;

    bool blRearPageOfSheet = false;     // the rear side of the ended front page follows
    uint8_t bSensorADFStatus = 0;       // feeder status of the last media check (bit 0: paper)
    // Set by the I/O thread when its media check after a page found the
    // feeder empty and so ended the job. Once that page has ended,
    // bSensorADFStatus holds the check: the first feeder check after it
    // answers from it instead of asking the device again (KWSensorStatus);
    // a job start or stop forgets it. A check that failed never sets it.
    std::atomic<bool> blJobEndedOnEmptyFeeder{false};
    uint8_t bRearADFStatus = 0;         // feeder status kept for the coming rear page
    int64_t qwPageImageSize = 0;        // estimated device-side bytes of one page

    // Job buffer (16 transfer units) and the views into it.
    uint8_t *pJobBuffer = nullptr;
    uint8_t *pTransferBuffer = nullptr;
    uint8_t *pRearTransferBuffer = nullptr;
    uint8_t *pImageBuffer = nullptr;
    // De-IR buffer (3 transfer units, IR/UV jobs only) and its planes.
    uint8_t *pIRBuffer = nullptr;
    uint8_t *pIRPlane[3] = {nullptr, nullptr, nullptr};
    uint8_t *pAPBuffer = nullptr;       // the application read thread's buffer
    uint64_t qwAPBufferSize = 0;        // bytes at pAPBuffer
    // The job start fixed dwBlockSize (a smaller application buffer), so
    // KWStartScan keeps it.
    bool blBlockSizeFixed = false;

    uint32_t dwLineUnit = 0;            // alignment unit of a device read
    uint32_t dwReadBlockSize = 0;       // size of one device read

    // The pipe graph; several roles may name one pipe.
    CExtPipe *pFrontIOPipe = nullptr;
    CExtPipe *pRearIOPipe = nullptr;
    CExtPipe *pFrontDeDuplexPipe = nullptr;
    CExtPipe *pRearDeDuplexPipe = nullptr;
    CExtPipe *pDeIRNormalPipe = nullptr;
    CExtPipe *pDeIRPipe = nullptr;
    CExtPipe *pDeIRUVPipe = nullptr;
    CExtPipe *pFrontIPInputPipe = nullptr;
    CExtPipe *pRearIPInputPipe = nullptr;
    CExtPipe *pFrontIPOutputPipe = nullptr;
    CExtPipe *pRearIPOutputPipe = nullptr;
    CExtPipe *pFrontReadPipe = nullptr;
    CExtPipe *pRearReadPipe = nullptr;
    CExtPipe *pJobPipes[kJobPipeCount] = {};  // the distinct pipes the job owns

    // Multifeed forwarding from a front page to its rear page.
    bool blForwardToRear = false;
    bool blForwardAsMessage = false;
    int32_t lForwardCode = 0;
    bool blStopWithMessage = false;

    uint8_t MICRRecord[12] = {};        // the last MICR packet
    uint8_t MICRText[80] = {};

    // The read thread's JFIF writer record: cleared at the start of each
    // JPEG page, freed when the thread ends.
    _JFIF JFIFRecord = {};
    // The page's raw dumps of the read thread (debug level above 2), named
    // by the page start; empty when not dumping.
    char szAPRawFrontName[128] = {};
    char szAPRawRearName[128] = {};

    // A page that an end of file split across deliveries, carried from one
    // read thread to the next.
    bool blEOFPagePart = false;
    uint32_t dwEOFLinesDelivered = 0;
    uint32_t dwEOFPartLines = 0;
    // Second line: the read thread met the end of such a split page. The
    // page end reads and clears it after joining that thread, so the join
    // orders the two and no lock is needed.
    bool blSplitPageEnded = false;
};

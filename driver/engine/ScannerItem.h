// CScannerManagerScannerItem: everything the driver keeps for one device,
// shared by the exports, the scanner manager and the scan engine; the
// device layer sees only its ScannerDeviceState part. A new item holds the
// defaults its constructor sets (noted below); every other field starts at
// zero.
//
// Fields that several threads touch are atomics or are guarded by the lock
// named beside them.
#pragma once

#include "device/DeviceInformation.h"
#include "device/ScannerDeviceState.h"
#include "engine/BackgroundEvent.h"
#include "engine/CancelFlag.h"
#include "engine/PageModeGate.h"
#include "engine/ReadOutState.h"
#include "engine/ScannerJobState.h"
#include "kwdriver.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

// The device objects and what the device layer reads of the item
// (ScannerDeviceState), the engine's job fields (ScannerJobState), the page
// read-out's state (ScannerReadOutState), the page-mode handshake
// (PageModeGate), the cancel (CancelFlag) and the background event
// (BackgroundEvent) are members of the item too.
struct CScannerManagerScannerItem : ScannerDeviceState,
                                    ScannerJobState,
                                    ScannerReadOutState,
                                    PageModeGate,
                                    CancelFlag,
                                    BackgroundEvent {
    // The standard JPEG tables, the luminance weights, the padding and
    // background defaults; the locks come with the gate, flag and event.
    CScannerManagerScannerItem();
    CScannerManagerScannerItem(const CScannerManagerScannerItem&) = delete;
    CScannerManagerScannerItem& operator=(const CScannerManagerScannerItem&) = delete;

    // Next item of the manager's list.
    CScannerManagerScannerItem* pNext = nullptr;

    // A reserved word, cleared when the item is added (the transport and
    // model objects are in ScannerDeviceState).
    uint32_t dwReserved = 0;

    // The device record as the enumeration found it, and whether a
    // KWInitializeDevice has opened the device; both set by the first
    // successful one.
    KwDrvDeviceInformation DeviceInformation = {};
    bool blDeviceOpened = false;

    // Host-image sending: the send block, the buffer of the image to send
    // and its length; the host-image mode KWStartRead sets for its job, and
    // the read-control mode (a job without callback only feeds and
    // withdraws the paper).
    uint8_t SendImageBlock[36] = {};
    uint32_t dwSendBufferLength = 0;
    uint8_t* pSendBuffer = nullptr;
    // KWStopRead clears it while the job's I/O thread may be reading it.
    std::atomic<uint8_t> bHostImageMode{0};
    uint8_t bReadControl = 0;

    // The ability record KWGetDeviceAbility hands out (owned, with its
    // texts).
    DEVICEABILITY_VER200* pDeviceAbility = nullptr;

    // The image information KWRequestImageInfo hands out by pointer (the
    // button record is in ScannerDeviceState).
    IMAGEINFORMATION_VER200 ImageInformation = {};

    // The gamma tables KWSetGamma keeps (owned): two heads of four channels;
    // the head's size; set when the tables change or the kept background is
    // dropped, cleared by a background capture.
    uint8_t* pGammaStore = nullptr;
    uint16_t wGammaHeadSize = 0;
    bool blGammaChanged = false;

    // Padding values of a page's missing lines (front 0-2, rear 0-2; the
    // first four 220); the luminance weights are in ScannerDeviceState.
    uint8_t PaddingValues[6] = {};

    // Buffers of the non-volatile memory tags (owned) and their count.
    uint8_t bNvmTagBufferCount = 0;
    uint8_t** ppNvmTagBuffers = nullptr;

    // JPEG tables: quantisation (luminance, chrominance) and Huffman
    // (luminance AC, luminance DC, chrominance AC, chrominance DC).
    struct HuffmanTable {
        uint8_t Counts[16];
        uint8_t Symbols[256];
    };
    uint8_t DQT_Y[64] = {};
    uint8_t DQT_C[64] = {};
    HuffmanTable DHT_Y_AC = {};
    HuffmanTable DHT_Y_DC = {};
    HuffmanTable DHT_C_AC = {};
    HuffmanTable DHT_C_DC = {};

    // Set when the INQUIRY data announces image processing in the scanner.
    bool blHWImageProcess = false;

    // Pages started in the current job (KWStartScan), and two counts of the
    // engine.
    std::atomic<int32_t> lPagesStarted{0};
    int32_t lEnginePageCount = 0;
    int32_t lEngineThirdCount = 0;

    // The job started (the engine's threads run) and active (the exports
    // see a job); blCancel is the item's CancelFlag.
    std::atomic<bool> blJobStarted{false};
    std::atomic<bool> blJobActive{false};

    // A job table KWStartJob fills with 0xFF (CancelSection is the item's
    // CancelFlag).
    uint8_t JobTable[200] = {};

    // Job state that KWStartJob and the device opening reset.
    uint8_t JobByte0 = 0;
    uint8_t JobByte1 = 0;
    uint16_t JobWord0 = 0;
    uint8_t JobBlock[112] = {};
    uint16_t JobWord1 = 0;

    // Background-capture values (all -1 at creation): the key of the
    // kept background (application XRes, ScanMode, ScanMethod and
    // background lines), and the kept background itself (owned; the rear
    // part follows the front part in the same buffer).
    int32_t BackgroundValues[4] = {};
    uint32_t dwBackgroundSideSize = 0;  // bytes of one side, application format
    uint32_t dwBackgroundPixels = 0;    // application PixelNum of the kept background
    uint8_t* pFrontBackground = nullptr;
    uint8_t* pRearBackground = nullptr;
    bool blBackgroundInvalid = false;  // the last capture failed: the kept one is zeros

    // (The background event is the item's BackgroundEvent.)

    // Threads of the job and of the page (0: none).
    pthread_t hIOThread = 0;
    pthread_t hDeIRThread = 0;
    pthread_t hDeDuplexThread = 0;
    pthread_t hImageProcessThread = 0;
    pthread_t hAPReadThread = 0;

    // The I/O thread's end, polled without a lock (the page-mode handshake
    // is the item's PageModeGate).
    std::atomic<bool> blIOThreadEnded{false};

    // Page callback, application id and handle pointer of the last
    // KWStartScan.
    ImageBackFunc pfnImageBack = nullptr;
    DWORD dwAPID = 0;
    DWORD* phDevice = nullptr;

    // The read thread's stop request, and the block size KWStartScan
    // stores.
    std::atomic<bool> blStopRead{false};
    uint32_t dwBlockSize = 0;

    // The current page's information, written by the engine.
    uint32_t dwPageWidth = 0;
    uint32_t dwPageHeight = 0;
    uint32_t dwPageImageSize = 0;
    uint32_t dwPageBytesPerLine = 0;
    uint32_t dwPageModeBits = 0;
    uint16_t wPageJPEGDRI = 0;

    // The status list handed to the page callback.
    STATUSLIST_VER200 StatusList = {};

    // The last page message (0 when none); the last device error is in
    // ScannerDeviceState.
    std::atomic<int32_t> lMessage{0};

    // State of the service exports: the raw-data control, the calibration
    // result, the last control request and its result.
    RAWDATACONTROL_VER200 RawDataControl = {};
    CONTROLRESULT_VER200 CalibrationResult = {};
    CONTROLREQUEST_VER200 LastControlRequest = {};
    CONTROLRESULT_VER200 ControlResult = {};
};

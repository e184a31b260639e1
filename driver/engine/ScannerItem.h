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

    // 1-2: the transport and model objects are in ScannerDeviceState; a
    // reserved word.
    uint32_t dwReserved = 0;

    // 3-4: the device record as the enumeration found it; set by the first
    // successful KWInitializeDevice.
    KwDrvDeviceInformation DeviceInformation = {};
    bool blDeviceOpened = false;

    // 5: host-image send state.
    uint8_t SendImageBlock[36] = {};
    uint32_t dwSendBufferLength = 0;
    uint8_t* pSendBuffer = nullptr;
    // KWStopRead clears it while the job's I/O thread may be reading it.
    std::atomic<uint8_t> bHostImageMode{0};
    uint8_t bReadControl = 0;

    // 6: ability record (owned, with its texts).
    DEVICEABILITY_VER200* pDeviceAbility = nullptr;

    // 7: records handed out by pointer (the button record is in
    // ScannerDeviceState).
    IMAGEINFORMATION_VER200 ImageInformation = {};

    // 8: gamma store (owned): two heads of four channels.
    uint8_t* pGammaStore = nullptr;
    uint16_t wGammaHeadSize = 0;
    bool blGammaChanged = false;

    // 9-10: padding values (front 0-2, rear 0-2; the first four 220); the
    // luminance weights are in ScannerDeviceState.
    uint8_t PaddingValues[6] = {};

    // 11: NVM tag buffers (owned).
    uint8_t bNvmTagBufferCount = 0;
    uint8_t** ppNvmTagBuffers = nullptr;

    // 12: JPEG tables: quantisation (luminance, chrominance) and Huffman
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

    // 13: set when the INQUIRY data announces image processing in the scanner.
    bool blHWImageProcess = false;

    // 14: pages started in the current job (KWStartScan), and two counts
    // of the engine.
    std::atomic<int32_t> lPagesStarted{0};
    int32_t lEnginePageCount = 0;
    int32_t lEngineThirdCount = 0;

    // 15: job bytes; blCancel is the item's CancelFlag.
    std::atomic<bool> blJobStarted{false};
    std::atomic<bool> blJobActive{false};

    // 16-17: CancelSection is the item's CancelFlag.
    uint8_t JobTable[200] = {};

    // 18: job state that KWStartJob and the device opening reset.
    uint8_t JobByte0 = 0;
    uint8_t JobByte1 = 0;
    uint16_t JobWord0 = 0;
    uint8_t JobBlock[112] = {};
    uint16_t JobWord1 = 0;

    // 19: background-capture values (all -1 at creation): the key of the
    // kept background (application XRes, ScanMode, ScanMethod and
    // background lines), and the kept background itself (owned; the rear
    // part follows the front part in the same buffer).
    int32_t BackgroundValues[4] = {};
    uint32_t dwBackgroundSideSize = 0;  // bytes of one side, application format
    uint32_t dwBackgroundPixels = 0;    // application PixelNum of the kept background
    uint8_t* pFrontBackground = nullptr;
    uint8_t* pRearBackground = nullptr;
    bool blBackgroundInvalid = false;  // the last capture failed: the kept one is zeros

    // 20: the background event is the item's BackgroundEvent.

    // 22: threads of the job and of the page (0: none).
    pthread_t hIOThread = 0;
    pthread_t hDeIRThread = 0;
    pthread_t hDeDuplexThread = 0;
    pthread_t hImageProcessThread = 0;
    pthread_t hAPReadThread = 0;

    // 23: the page-mode handshake is the item's PageModeGate; the I/O
    // thread's end, polled without a lock.
    std::atomic<bool> blIOThreadEnded{false};

    // 24: page callback, application id and handle pointer of the last
    // KWStartScan.
    ImageBackFunc pfnImageBack = nullptr;
    DWORD dwAPID = 0;
    DWORD* phDevice = nullptr;

    // 25-26: read-thread control and the block size KWStartScan stores.
    std::atomic<bool> blStopRead{false};
    uint32_t dwBlockSize = 0;

    // 27: current page information, written by the engine.
    uint32_t dwPageWidth = 0;
    uint32_t dwPageHeight = 0;
    uint32_t dwPageImageSize = 0;
    uint32_t dwPageBytesPerLine = 0;
    uint32_t dwPageModeBits = 0;
    uint16_t wPageJPEGDRI = 0;

    // 28: status list of the page callback.
    STATUSLIST_VER200 StatusList = {};

    // 29: last page message (0 when none); the last device error is in
    // ScannerDeviceState.
    std::atomic<int32_t> lMessage{0};

    // 30: service-export state.
    RAWDATACONTROL_VER200 RawDataControl = {};
    CONTROLRESULT_VER200 CalibrationResult = {};
    CONTROLREQUEST_VER200 LastControlRequest = {};
    CONTROLRESULT_VER200 ControlResult = {};
};

// The SANE backend mardosk_qtxseries: its records, option indices, process
// state and the entry points behind the exported SANE names.
//
// One device and one open handle per process. The backend never talks to
// the scanner: it loads the driver library named by the device list file
// and the image library at run time and calls them through bound pointers.
#pragma once

#include <sane/sane.h>
#include <sane/saneopts.h>

#include "LegacyDriver.h"
#include "ReadinessPacer.h"

#include <kwdriver.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/types.h>

// The fixed application id passed first to every driver call.
const uint32_t kApplicationId = 0x5154A001;

// SANE version reported by sane_init: 1.0, build 300.
enum { kBackendVersionMajor = 1, kBackendVersionMinor = 0, kBackendBuild = 300 };

// Colour modes, in the order of the mode list.
enum color_mode {
    KW_THRESHOLDED = 0, // "LineArt"
    KW_GRAYSCALE = 1,   // "Gray"
    KW_TRUECOLOR = 2,   // "Color"
    KW_COLOR_MODE_LAST = 3
};

enum source_mode {
    KW_NORMAL = 0,      // "Flatbed"
    KW_TRANSPARENT = 1, // "Transparence"
    KW_ADF = 2,         // "ADF Front"
    KW_ADF_REAR = 3,    // "ADF Rear"
    KW_ADF_DUPLEX = 4,  // "ADF Duplex"
    KW_SOURCE_MODE_LAST = 5
};

// The device record of the open device; its strings are owned copies.
struct Kwellan_Device {
    SANE_Device sane;
    SANE_Range dpi_range;
    SANE_Range x_range;
    SANE_Range y_range;
    SANE_Range powersavingtime_range;
    SANE_Range powerofftime_range;
    SANE_String_Const color_list[KW_COLOR_MODE_LAST + 1];
    color_mode color_list_num[KW_COLOR_MODE_LAST];
    SANE_String_Const source_list[KW_SOURCE_MODE_LAST + 1];
    source_mode source_list_num[KW_SOURCE_MODE_LAST];
    SANE_String_Const ultrasonic_status_list[3];
    SANE_String_Const poweroff_status_list[3];
    SANE_String_Const powersaving_status_list[3];
    SANE_Range overscan_top_range;
    SANE_Range overscan_bottom_range;
    SANE_Range overscan_left_range;
    SANE_Range overscan_right_range;
    SANE_Range crop_adj_top_range;
    SANE_Range crop_adj_bottom_range;
    SANE_Range crop_adj_left_range;
    SANE_Range crop_adj_right_range;
    SANE_Range despeckle_ratio_range;
    SANE_Range despeckle_dots_range;
};

// Option indices.
enum Kwellan_Option {
    OPT_NUM_OPTS = 0,
    OPT_MODE_GROUP,
    OPT_MODE,
    OPT_RESOLUTION,
    OPT_PREVIEW,
    OPT_SOURCE,
    OPT_GEOMETRY_GROUP,
    OPT_TL_X,
    OPT_TL_Y,
    OPT_BR_X,
    OPT_BR_Y,
    OPT_MULTIFEED_GROUP,
    OPT_ULTRASONIC,
    OPT_ENHANCEMENT_GROUP,
    OPT_BRIGHTNESS,
    OPT_CONTRAST,
    OPT_GAMMA_VECTOR,
    OPT_GAMMA_VECTOR_R,
    OPT_GAMMA_VECTOR_G,
    OPT_GAMMA_VECTOR_B,
    NUM_OPTIONS
};

union Option_Value {
    SANE_Bool b;
    SANE_Word w;
    SANE_Word *wa;
    SANE_String s;
};

// Geometry of a page as it is delivered or converted.
struct Image_Info {
    uint32_t Width;
    uint32_t Height;
    uint32_t BytesPerLine;
    uint16_t BitsPerPixel;
    uint16_t Resolution;
};

struct BUFFER {
    uint8_t *pBuffer;     // start
    uint32_t dwBufferSize;
    uint8_t *pData;       // cursor
    uint32_t dwDataSize;  // bytes held
};

// The scan area in pixels.
struct Kwellan_Dimensions {
    int xres, yres;
    int tlx, tly, brx, bry;
    int line_difference;   // stays 0
    int interlaced_duplex; // stays 0
};

// Output kinds per side: 0x01 line-art front, 0x02 line-art rear, 0x04
// grey front, 0x08 grey rear, 0x10 colour front, 0x20 colour rear.
struct Kwellan_AdvancedSetting {
    uint8_t Multistream;
};

// How sane_read tones the page it hands out (SetPageTone, ToneTables.h).
struct PageTone {
    const uint8_t *start = nullptr; // the page's first byte
    uint64_t bytes = 0;             // leading bytes that take the tone
    uint16_t bitsPerPixel = 0;      // 24: rows 1-3 by byte position; 8: row 0; 0: none
    bool oneRow = false;            // 24 with rows 1-3 alike: every byte through row 1
};

// The one open handle.
struct Kwellan_Scanner {
    Kwellan_Device *hw;
    SANE_Option_Descriptor opt[NUM_OPTIONS];
    Option_Value val[NUM_OPTIONS];
    SANE_Int gamma_table[4][256];   // option vectors: intensity, red, green, blue
    uint8_t GammaTable_bak[4][256]; // the job's software tone tables
    SANE_Bool apset_gamma_table;
    SANE_Bool initialize_driver;    // KWTerminateDriver owed
    SANE_Bool start_scan_job;       // KWStopJob owed
    SANE_Bool start_scan;           // KWStopScan owed
    std::atomic<SANE_Bool> scanning; // a page is being produced or handed out
    // One sane_start, sane_read or sane_close works at a time: entryHolder
    // is its thread's id, 0 while none does (JobLifecycle.h). sane_cancel,
    // often from a front-end's signal handler, only raises bCancelRequested
    // (the page's waits end) and bCancelOwed (the job end the next page
    // call owes).
    std::atomic<pid_t> entryHolder;
    std::atomic<bool> bCancelRequested;
    std::atomic<bool> bCancelOwed;
    // sane_start began the page; the first sane_read waits for it and
    // converts it.
    bool bPageArriving;
    // Every page asks the device for its start on a thread of its own (the
    // last page's stop, the feeder check, on the job's first page the lamp
    // wait and the job's first commands, the page's start), so that
    // sane_start returns soon whatever the device does: it waits a short
    // while for the answer (bDeviceAnswered, bDeviceStartDone under
    // deviceStartLock). The first sane_read (or the job's end) joins the
    // thread and takes its status; a failure is published for non-blocking
    // reads.
    std::thread deviceStart;
    SANE_Status deviceStartStatus;
    std::atomic<bool> bDeviceStartFailed;
    std::mutex deviceStartLock;
    std::condition_variable deviceStartProgress;
    bool bDeviceAnswered;   // the feeder has paper, or no check was asked
    bool bDeviceStartDone;
    // sane_start answers by then whatever the device does, taken at its
    // entry (StartDeadlineFromNow, JobLifecycle.h).
    std::chrono::steady_clock::time_point startDeadline;
    // sane_start waits for the device's answer until then: startDeadline,
    // brought forward once the device start has asked for the answer (the
    // feeder's check, or the page's start) after the last page's stop.
    std::chrono::steady_clock::time_point answerDeadline;
    // The options and the page's parameters: what sane_control_option and
    // sane_get_parameters read and set, and what a page call computes from
    // them or announces in them, under settingsLock (front-ends that call
    // on several threads at once are outside SANE's contract, but are kept
    // from tearing them).
    std::mutex settingsLock;
    SANE_Parameters params;
    SANE_Parameters params_after_ip;
    Kwellan_Dimensions avdimen;
    ::color_mode c_mode;
    ::source_mode source_mode;
    int pipe;                   // read end of the page-ready pipe (PageReadyPipe.h), or -1
    std::atomic<int> pipeWrite; // its write end, or -1 (a cancel writes to it)
    std::unique_ptr<ReadinessPacer> readyPacer; // the pipe's level, with the pipe
    std::atomic<bool> bNonBlocking; // sane_set_io_mode asked for non-blocking reads of this page
    unsigned page;
    SCANNERABILITY ability;
    SCANNERABILITYEX ability_ex;
    NVMDATA nvmdata;
    SCANPARAMETER scanParam;
    BUFFER driver_buffer;
    BUFFER ip_buffer;
    PageTone out_tone;
    uint32_t window_remain_size;
    SANE_Bool initialize_ip_driver; // TerminateLib owed
    int bSupportPoweroff;
    int bSupportPowerSaving;
    int bSupportVertOverScan;
    int bSupportHorzOverScan;
    DEVICEABILITY_VER200 newAbility;
    SCANPARAMETER_VER200 newScanParam;
    std::atomic<int> bXferDone;     // published by the page callback
    // The page wait sleeps on xferPublished under xferLock. The callback
    // sets bXferDone, takes and drops xferLock (so the store cannot fall
    // between the waiter's look and its sleep), then notifies.
    std::mutex xferLock;
    std::condition_variable xferPublished;
    int32_t lXferStatus;
    // A double feed reported inside a page that was kept whole: the sheet
    // after it was never imaged, so the next page of the job is refused.
    bool bDoubleFeedInPage;
    uint16_t nRealRes;
    NVMDATA_VER200 newNvmdata200;
    Kwellan_AdvancedSetting adv_setting;
    int bFrontScan;
    uint8_t bRemainOutputMode;
    Image_Info raw_info;
};

// Process state.
extern SANE_Device **g_pDeviceList;       // NULL-ended list of the last sane_get_devices
extern uint32_t g_NumOfDevices;
extern Kwellan_Device *g_pCurrentDev;     // device record of the last sane_open
// The open handle, or NULL; sane_cancel reads it from any thread.
extern std::atomic<Kwellan_Scanner *> g_pCurrentScanner;
extern uint32_t g_HDevice;                // the driver's device handle
extern int g_bNewKwApi;                   // 1: KW interface, 0: legacy interface
extern void *g_hDLL;                      // the loaded driver library
extern void *g_hLumenforgeLib;            // the loaded image library

// The settings of `s` locked for the caller's scope; nothing for no handle.
inline std::unique_lock<std::mutex> LockSettings(Kwellan_Scanner *s)
{
    return s != nullptr ? std::unique_lock<std::mutex>(s->settingsLock) : std::unique_lock<std::mutex>();
}

// Frees g_pCurrentDev with its strings and lists.
void FreeCurrentDevice();

// The entry points; each exported sane_* name and its prefixed twin call
// the same function.
SANE_Status BackendInit(SANE_Int *version_code, SANE_Auth_Callback authorize);
void BackendExit();
SANE_Status BackendOpen(SANE_String_Const devicename, SANE_Handle *handle);
void BackendClose(SANE_Handle handle);
// sane_close's work on the open handle `s`, for a close or an exit that
// holds the closing mark (CallsInFlight.h).
void CloseHoldingMark(Kwellan_Scanner *s);
const SANE_Option_Descriptor *BackendGetOptionDescriptor(SANE_Handle handle, SANE_Int option);
SANE_Status BackendControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value,
                                 SANE_Int *info);
SANE_Status BackendGetParameters(SANE_Handle handle, SANE_Parameters *params);
SANE_Status BackendStart(SANE_Handle handle);
SANE_Status BackendRead(SANE_Handle handle, SANE_Byte *data, SANE_Int max_length, SANE_Int *length);
void BackendCancel(SANE_Handle handle);
SANE_Status BackendSetIoMode(SANE_Handle handle, SANE_Bool non_blocking);
SANE_Status BackendGetSelectFd(SANE_Handle handle, SANE_Int *fd);

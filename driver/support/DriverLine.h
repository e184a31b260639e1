// The build line this driver is compiled for, and the behaviours by which
// the two lines differ. Both lines share one source tree: whole files
// differ through driver/variant/ (the page-end rule, the page-mode release
// rule, the device request rules, ...); a difference of a few lines is a
// branch that reads the trait below named for what differs. kSecondLine
// itself is read only where the build line is the point.
#pragma once

#ifndef QTX_DRIVER_LINE
#error "QTX_DRIVER_LINE (1 or 2) must be defined by the build"
#endif
#if QTX_DRIVER_LINE != 1 && QTX_DRIVER_LINE != 2
#error "QTX_DRIVER_LINE must be 1 or 2"
#endif

constexpr bool kSecondLine = QTX_DRIVER_LINE == 2;

// Device records carry a busy flag: a busy device is listed under its busy
// name but not opened. For the preprocessor where a record's layout
// depends on it.
#define QTX_LISTS_BUSY_DEVICES (QTX_DRIVER_LINE == 2)

// --- Traits: each names one behaviour that differs; first line / second.

// Infrared and ultraviolet planes: the IR/UV mode families, the IR and UV
// page modes 6 and 7 and the IR/UV stage list (second line: none of them).
constexpr bool kHasIrUvPlanes = !kSecondLine;

// Busy devices are listed and named (":<busy text>"), and an unknown link
// is named "???" alone (first line: no busy flag, a serial follows "???").
constexpr bool kListsBusyDevices = QTX_LISTS_BUSY_DEVICES;

// The second line's own spellings of some log lines (" pge", "satatus",
// front headers without " (Front)") and no environment block at the start
// of the log.
constexpr bool kSecondLineLogTexts = kSecondLine;

// Every page is scanned with the window kept at the job's start (first
// line: a fresh window per page).
constexpr bool kKeepsJobWindow = kSecondLine;

// Duplex arrangement 7 (each side in a pipe of its own) exists; the second
// line's arrangements end at 6 and a higher one is scanned as 0.
constexpr bool kHasDuplexArrangement7 = !kSecondLine;

// The I/O pipe batches pages only in page mode (first line: only outside
// page mode; in page mode it holds one and a half pages).
constexpr bool kBatchesPagesInPageMode = kSecondLine;

// A lamp that is not on is reported as warming up, also when its switch-on
// could not be sent (first line: lamp off, or the transport's failure).
constexpr bool kLampCheckReportsWarmUp = kSecondLine;

// The I/O thread marks itself ended as soon as the feeder has no paper, so
// KWStartScan answers at once (second line: only when the thread ends).
constexpr bool kMarksIOThreadEndedWithoutPaper = !kSecondLine;

// A worker's cancel at an end-of-cycle packet is the one it read when it
// started (first line: the flag as it stands then).
constexpr bool kWorkersKeepStartCancel = kSecondLine;

// The JFIF writer takes every height, an unknown one (-1) included, and
// the read thread hands it the request's lines as they are (first line:
// 0 to 65535).
constexpr bool kJfifTakesAnyHeight = kSecondLine;

// Only the front side reports a sheet's multifeed at a page end (-60000);
// the rear's is a plain end of page (first line: both sides report it).
constexpr bool kMultifeedReportedByFrontOnly = kSecondLine;

// The transfer size always follows the pixel depth (first line: without
// the depth feature a continuous feeder scan reads at most an inch).
constexpr bool kTransferSizeAlwaysByDepth = kSecondLine;

// A non-volatile memory write sends the record's size field as it was
// read (first line: the size of the block it sends).
constexpr bool kNvmWriteKeepsReadSize = kSecondLine;

// KWGetDeviceAbility reads the INQUIRY data afresh (first line: answers
// from the copy kept at the opening).
constexpr bool kAbilityFromFreshInquiry = kSecondLine;

// The overscan tags read the whole INQUIRY word, without its mode bits,
// and the truncate tags give the flag's default.
constexpr bool kOverscanByWholeWord = kSecondLine;

// KWStartJob and KWStopJob call the command object's scan-job semaphore
// hooks.
constexpr bool kCallsScanJobSemaphore = kSecondLine;

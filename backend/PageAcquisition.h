// Page acquisition: sane_start prepares the job on its first call, then
// asks the driver for one page per call and returns once the page has
// begun, with the page's geometry announced. The device's part of the
// start (the last page's stop, the feeder check, on the job's first page
// the wait for the lamp and the job's first commands, the page's start)
// runs on a thread of its own: sane_start waits for the device's answer
// only a short while, and a later answer (an empty feeder, a failure) is
// the first sane_read's. The first sane_read waits for that start and for
// the page callback to deliver the page into the page buffer, converts it
// and applies the software tone tables. With the legacy driver interface
// the page is read in pieces instead of delivered, and its job is started
// by sane_start.
#pragma once

#include "mardosk_qtxseries.h"

#include <chrono>
#include <cstdint>

// How long sane_read waits for a delivery before it gives the page up.
// Tests of the give-up path shorten it.
extern std::chrono::milliseconds g_PageWaitLimit;

// The largest page buffer the backend allocates.
const uint64_t kMaxPageBufferBytes = uint64_t{1} << 30;

// The page's geometry from the job's scan request.
void InitialImageInfo(const Kwellan_Scanner *s, Image_Info *info);

// Bytes of one page at the scan resolution, in 64 bits.
uint64_t PageBufferBytes(const Image_Info &info);

// Allocates the zero-filled page buffer for the page of `info`. 1, or 0
// with NO_MEM.
int AllocDriverBuffer(Kwellan_Scanner *s, const Image_Info &info, SANE_Status *status);

// Starts the page: stops the previous page, checks the feeder, sends the
// request and the identity tables on the first page and starts the page;
// with the KW interface on the device-start thread (JobLifecycle.h), whose
// answer sane_start waits for a short while. 1, or 0 with the status.
int SetParameterAndStartScan(Kwellan_Scanner *s, const uint8_t identity[4][256], SANE_Status *status);

// Waits for the job's device start, then for the page (restarting it after
// an end of file).
SANE_Status GetDataFromScanner(Kwellan_Scanner *s, const Image_Info &info);

// The first sane_read of a begun page: waits for it, reduces, converts and
// tones it; on failure (CANCELLED after a cancel request) the page and the
// job are ended and the buffer is freed.
SANE_Status CompleteBegunPage(Kwellan_Scanner *s);


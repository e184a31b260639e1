// IOThreadConstants.h - the INQUIRY and window bytes the I/O thread's
// phases share (inside the I/O thread files only).
#pragma once

#include <cstdint>

// INQUIRY byte 88: bit 3 the window and calibration stay for the whole
// job; bit 4 the gamma tables survive from job to job.
constexpr uint32_t kInquiryJobFlags = 88;
constexpr uint8_t kInquiryWindowPerJob = 0x08;
constexpr uint8_t kInquiryGammaKept = 0x10;
// INQUIRY byte 91: bit 0 and bit 1 the two tuning words per side.
constexpr uint32_t kInquiryTuning = 91;
// Window bytes 39-42: the IR/UV plane bits of feature 62.
constexpr uint32_t kWindowPlaneWord = 39;
// The highest ScanMode whose end of file is cut to whole lines (a page
// end's is the page-end rule's).
constexpr uint32_t kLastWholeLineModeAtEndOfFile = 4;
// A sheet fed while the lamp warms up is fed again this often, for at most
// this long: the wait a job start gets from its caller.
constexpr uint32_t kWarmUpRetryMs = 500;
constexpr uint32_t kWarmUpLimitMs = 60000;

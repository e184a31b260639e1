// BgpBusyMark - the background module's busy mark, set by bgpRun and
// cleared by bgpStop (background/Background.h).
#pragma once

#include <atomic>
#include <cstdint>

// 1 between bgpRun and bgpStop, else 0. Nothing waits on it or tests it;
// the library's start-up and shut-down clear it with bgpStop.
extern std::atomic<int32_t> nBGPIsRunning;

// BpLog - the log lines of the blank-page test.
//
// Stage lines go to the default log at level 1 and carry the source unit
// and line, "[BPblankmain:<line>] ..."; the peak count is written at the
// interface level.
#pragma once

#include "frame/debug.h"

#include <cstdint>

constexpr const char* kBpUnit = "BPblankmain";
constexpr uint32_t kBpLogLevel = 1;

#define BP_LOG(fmt, ...)                                                                           \
    MDBG(kBpLogLevel, "", nullptr, "[%s:%d] " fmt, kBpUnit, __LINE__, ##__VA_ARGS__)

// "[BPblankmain:<line>] in , <name>= <value>"
#define BP_LOG_VALUE(name, value) BP_LOG("in , %s= %d\n", (name), static_cast<int>(value))

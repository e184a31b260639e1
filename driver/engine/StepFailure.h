// StepFailure: a failed step inside the engine or an export. It carries one
// code, which the place that runs the steps reads: for an export the result
// (0: the item's status), for the I/O thread the stage that failed
// (IOThreadStage), for the job start how it failed (its Failure). That
// place catches it; it never leaves the library.
#pragma once

#include <cstdint>

struct StepFailure {
    int32_t code = 0;
};

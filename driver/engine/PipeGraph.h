// PipeGraph.h - the pipes that join a job's worker threads.
//
//   PipeSelector       the five facts of a job that choose its graph
//   FindPipeGraphRow   the row of the graph table for a selector
//   BuildPipeGraph     creates a row's pipes and sets the item's pipe roles
//
// Each selector has a fixed set of pipes, created in a fixed order with
// fixed sizes; several roles may name one pipe. The item owns the created
// pipes through pJobPipes (each from its creation on), which the job end
// deletes.
#pragma once

#include "engine/JobSizing.h"
#include "engine/ScannerJobState.h"

#include <cstdint>

class CExtPipe;

// Selector bits.
constexpr uint32_t kPipeSelFrontChain = 1;        // pFrontImageProcess exists
constexpr uint32_t kPipeSelDeMuxDuplex = 2;       // blDeMuxDuplex
constexpr uint32_t kPipeSelRearPage = 4;          // blRearPage
constexpr uint32_t kPipeSelDuplexContinuous = 8;  // blDuplexContinuous
constexpr uint32_t kPipeSelIRUV = 16;             // blIRUV

uint32_t PipeSelector(const ScannerJobState &job);

// How a pipe of a row is sized.
enum class PipeSizeKind : uint8_t {
    kIO,        // IOmin to IOmax
    kRead,      // RDmin to RDmax
    kHalfPages, // H to H
    kReadToIO,  // RDmin to IOmax
};

using PipeRoleField = CExtPipe *ScannerJobState::*;

struct PipeGraphRow {
    static constexpr int kMaxPipes = ScannerJobState::kJobPipeCount;
    static constexpr int kMaxRoles = 9;

    struct Pipe {
        char name;              // letter within the row
        PipeSizeKind size;
        const char *label;      // "Front IO", as logged
    };
    struct Role {
        PipeRoleField field;
        char pipe;
    };

    uint32_t selector;
    int pipeCount;
    Pipe pipes[kMaxPipes];      // in creation order
    const char *owned;          // pJobPipes order, by letter
    int roleCount;
    Role roles[kMaxRoles];
};

// The row for selector, or none for a selector outside the table.
const PipeGraphRow *FindPipeGraphRow(uint32_t selector);

int64_t PipeMinimum(PipeSizeKind kind, const PipeSizes &sizes);
int64_t PipeMaximum(PipeSizeKind kind, const PipeSizes &sizes);

// Creates the row's pipes in order, each entered into pJobPipes as soon as
// it exists, then sets the role fields. Throws std::bad_alloc when a pipe
// cannot be created; the pipes created before stay in pJobPipes.
void BuildPipeGraph(ScannerJobState *job, const PipeGraphRow &row, const PipeSizes &sizes);

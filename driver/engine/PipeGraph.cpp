// PipeGraph.cpp - the graph table and the creation of a row's pipes.
//
// Rows with a rear side that the application reads page by page (4 to 7)
// give the rear read pipe one and a half application pages, since the
// reader takes the whole front page before it; in continuous duplex rows
// (12 to 15) the rear pipe is read beside the front one and takes its
// front counterpart's size.
#include "engine/PipeGraph.h"

#include "pipeline/ExtPipe.h"
#include "support/DebugLog.h"

#include <cstring>
#include <new>

namespace {

using S = ScannerJobState;
using K = PipeSizeKind;

// Labels only name pipes in the allocation log; one label may serve different letters, as in rows
// 6 and 14, where the front de-duplex label is given to pipe 'B'.
constexpr const char *kFrontIO = "Front IO pipe";
constexpr const char *kRearIO = "Rear IO pipe";
constexpr const char *kFrontDeDuplex = "Front DeDuplex output pipe";
constexpr const char *kRearDeDuplex = "Rear DeDuplex output pipe";
constexpr const char *kFrontRead = "Front Read pipe";
constexpr const char *kRearRead = "Rear Read pipe";
constexpr const char *kDeIR = "DeIR output pipe IR";
constexpr const char *kIPInput = "Image process input pipe";

// clang-format off
const PipeGraphRow kPipeGraph[] = {
    {0, 1, {{'A', K::kIO, kFrontIO}}, "A",
     2, {{&S::pFrontIOPipe, 'A'}, {&S::pFrontReadPipe, 'A'}}},
    {1, 2, {{'A', K::kIO, kFrontIO}, {'B', K::kRead, kFrontRead}}, "BA",
     4, {{&S::pFrontIOPipe, 'A'}, {&S::pFrontIPInputPipe, 'A'},
         {&S::pFrontIPOutputPipe, 'B'}, {&S::pFrontReadPipe, 'B'}}},
    {4, 2, {{'A', K::kIO, kFrontIO}, {'C', K::kHalfPages, kRearIO}}, "CA",
     4, {{&S::pFrontIOPipe, 'A'}, {&S::pFrontReadPipe, 'A'},
         {&S::pRearIOPipe, 'C'}, {&S::pRearReadPipe, 'C'}}},
    {12, 2, {{'A', K::kIO, kFrontIO}, {'C', K::kIO, kRearIO}}, "CA",
     4, {{&S::pFrontIOPipe, 'A'}, {&S::pFrontReadPipe, 'A'},
         {&S::pRearIOPipe, 'C'}, {&S::pRearReadPipe, 'C'}}},
    {5, 4, {{'A', K::kIO, kFrontIO}, {'C', K::kIO, kRearIO}, {'B', K::kRead, kFrontRead},
            {'D', K::kHalfPages, kRearRead}}, "CADB",
     8, {{&S::pFrontIOPipe, 'A'}, {&S::pFrontIPInputPipe, 'A'},
         {&S::pRearIOPipe, 'C'}, {&S::pRearIPInputPipe, 'C'},
         {&S::pFrontIPOutputPipe, 'B'}, {&S::pFrontReadPipe, 'B'},
         {&S::pRearIPOutputPipe, 'D'}, {&S::pRearReadPipe, 'D'}}},
    {13, 4, {{'A', K::kIO, kFrontIO}, {'C', K::kIO, kRearIO}, {'B', K::kRead, kFrontRead},
             {'D', K::kRead, kRearRead}}, "CADB",
     8, {{&S::pFrontIOPipe, 'A'}, {&S::pFrontIPInputPipe, 'A'},
         {&S::pRearIOPipe, 'C'}, {&S::pRearIPInputPipe, 'C'},
         {&S::pFrontIPOutputPipe, 'B'}, {&S::pFrontReadPipe, 'B'},
         {&S::pRearIPOutputPipe, 'D'}, {&S::pRearReadPipe, 'D'}}},
    {6, 3, {{'A', K::kIO, kFrontIO}, {'B', K::kRead, kFrontDeDuplex},
            {'D', K::kHalfPages, kRearDeDuplex}}, "ADB",
     5, {{&S::pFrontIOPipe, 'A'},
         {&S::pFrontDeDuplexPipe, 'B'}, {&S::pFrontReadPipe, 'B'},
         {&S::pRearDeDuplexPipe, 'D'}, {&S::pRearReadPipe, 'D'}}},
    {14, 3, {{'A', K::kIO, kFrontIO}, {'B', K::kRead, kFrontDeDuplex},
             {'D', K::kRead, kRearDeDuplex}}, "ADB",
     5, {{&S::pFrontIOPipe, 'A'},
         {&S::pFrontDeDuplexPipe, 'B'}, {&S::pFrontReadPipe, 'B'},
         {&S::pRearDeDuplexPipe, 'D'}, {&S::pRearReadPipe, 'D'}}},
    {7, 5, {{'A', K::kIO, kFrontIO}, {'E', K::kRead, kFrontDeDuplex}, {'G', K::kRead, kRearDeDuplex},
            {'B', K::kRead, kFrontRead}, {'D', K::kHalfPages, kRearRead}}, "ADBGE",
     9, {{&S::pFrontIOPipe, 'A'},
         {&S::pFrontDeDuplexPipe, 'E'}, {&S::pFrontIPInputPipe, 'E'},
         {&S::pRearDeDuplexPipe, 'G'}, {&S::pRearIPInputPipe, 'G'},
         {&S::pFrontIPOutputPipe, 'B'}, {&S::pFrontReadPipe, 'B'},
         {&S::pRearIPOutputPipe, 'D'}, {&S::pRearReadPipe, 'D'}}},
    {15, 5, {{'A', K::kIO, kFrontIO}, {'E', K::kRead, kFrontDeDuplex}, {'G', K::kRead, kRearDeDuplex},
             {'B', K::kRead, kFrontRead}, {'D', K::kReadToIO, kRearRead}}, "ADBGE",
     9, {{&S::pFrontIOPipe, 'A'},
         {&S::pFrontDeDuplexPipe, 'E'}, {&S::pFrontIPInputPipe, 'E'},
         {&S::pRearDeDuplexPipe, 'G'}, {&S::pRearIPInputPipe, 'G'},
         {&S::pFrontIPOutputPipe, 'B'}, {&S::pFrontReadPipe, 'B'},
         {&S::pRearIPOutputPipe, 'D'}, {&S::pRearReadPipe, 'D'}}},
    {16, 3, {{'A', K::kIO, kFrontIO}, {'I', K::kIO, kDeIR}, {'B', K::kRead, kFrontRead}}, "ABI",
     5, {{&S::pFrontIOPipe, 'A'}, {&S::pDeIRPipe, 'I'},
         {&S::pDeIRNormalPipe, 'B'}, {&S::pDeIRUVPipe, 'B'}, {&S::pFrontReadPipe, 'B'}}},
    {17, 4, {{'A', K::kIO, kFrontIO}, {'I', K::kIO, kDeIR}, {'J', K::kRead, kIPInput},
             {'B', K::kRead, kFrontRead}}, "ABIJ",
     7, {{&S::pFrontIOPipe, 'A'}, {&S::pDeIRPipe, 'I'},
         {&S::pDeIRNormalPipe, 'J'}, {&S::pDeIRUVPipe, 'J'}, {&S::pFrontIPInputPipe, 'J'},
         {&S::pFrontIPOutputPipe, 'B'}, {&S::pFrontReadPipe, 'B'}}},
};
// clang-format on

int SlotOf(const PipeGraphRow &row, char name)
{
    // A pipe's slot in pJobPipes is the position of its letter in the row's owned string. For row
    // 5, owned "CADB" puts 'C' in slot 0 and 'B' in slot 3. Every pipe letter of the table's rows
    // appears in that row's owned string.
    const char *at = std::strchr(row.owned, name);
    return at != nullptr ? static_cast<int>(at - row.owned) : -1;
}

}  // namespace

// The selector is the OR of five job facts, and each combination the table knows has one row. A
// front image-process chain with a page-by-page rear side gives 1 | 4 = 5. Adding continuous
// duplex gives 13. A de-multiplexed duplex with a rear page and no front chain gives 2 | 4 = 6.
uint32_t PipeSelector(const ScannerJobState &job)
{
    uint32_t selector = 0;
    if (job.pFrontImageProcess != nullptr)
        selector |= kPipeSelFrontChain;
    if (job.blDeMuxDuplex)
        selector |= kPipeSelDeMuxDuplex;
    if (job.blRearPage)
        selector |= kPipeSelRearPage;
    if (job.blDuplexContinuous)
        selector |= kPipeSelDuplexContinuous;
    if (job.blIRUV)
        selector |= kPipeSelIRUV;
    return selector;
}

// This is a linear search through the table, whose rows are not sorted by selector. A combination
// without a row returns nullptr, for example 8 (continuous duplex without a rear page) or 2 alone.
const PipeGraphRow *FindPipeGraphRow(uint32_t selector)
{
    for (const PipeGraphRow &row : kPipeGraph) {
        if (row.selector == selector)
            return &row;
    }
    return nullptr;
}

// kRead and kReadToIO leave the switch and take readMinimum. The return after the switch also
// covers any value the cases do not list.
int64_t PipeMinimum(PipeSizeKind kind, const PipeSizes &sizes)
{
    switch (kind) {
    case PipeSizeKind::kIO:
        return sizes.ioMinimum;
    case PipeSizeKind::kHalfPages:
        // For kHalfPages, minimum and maximum are both one and a half application pages, so such a
        // pipe has a fixed size.
        return sizes.oneAndAHalfPages;
    case PipeSizeKind::kRead:
    case PipeSizeKind::kReadToIO:
        break;
    }
    return sizes.readMinimum;
}

// kReadToIO is the one kind whose ends come from different families: readMinimum at the bottom and
// ioMaximum at the top. It is used only for the rear read pipe of row 15.
int64_t PipeMaximum(PipeSizeKind kind, const PipeSizes &sizes)
{
    switch (kind) {
    case PipeSizeKind::kIO:
    case PipeSizeKind::kReadToIO:
        return sizes.ioMaximum;
    case PipeSizeKind::kHalfPages:
        return sizes.oneAndAHalfPages;
    case PipeSizeKind::kRead:
        break;
    }
    return sizes.readMaximum;
}

// There are two indexings. created follows creation order (row.pipes), while pJobPipes follows the
// owned string. In row 7, pipe 'E' is created second but sits in slot 4.
void BuildPipeGraph(ScannerJobState *job, const PipeGraphRow &row, const PipeSizes &sizes)
{
    CExtPipe *created[PipeGraphRow::kMaxPipes] = {};
    for (int i = 0; i < row.pipeCount; ++i) {
        const PipeGraphRow::Pipe &pipe = row.pipes[i];
        const int64_t minimum = PipeMinimum(pipe.size, sizes);
        const int64_t maximum = PipeMaximum(pipe.size, sizes);
        DbgPrintf(1, "  Allocate %s (size: %lld-%lld) ", pipe.label, static_cast<long long>(minimum),
                  static_cast<long long>(maximum));
        // Each pipe is stored in pJobPipes on the next line, right after construction. If a later
        // new throws, every pipe built so far is already owned by the item for the job end to
        // delete.
        created[i] = new CExtPipe(job->BatchScanSettings, minimum, maximum);
        job->pJobPipes[SlotOf(row, pipe.name)] = created[i];
    }
    // Roles are bound only after all pipes exist. Each role is a pointer-to-member field matched
    // by letter, so several fields can receive one pipe. In row 0, pFrontIOPipe and pFrontReadPipe
    // both get pipe 'A', which means the application reads straight from the I/O pipe.
    for (int r = 0; r < row.roleCount; ++r) {
        const PipeGraphRow::Role &role = row.roles[r];
        for (int i = 0; i < row.pipeCount; ++i) {
            if (row.pipes[i].name == role.pipe)
                job->*role.field = created[i];
        }
    }
}

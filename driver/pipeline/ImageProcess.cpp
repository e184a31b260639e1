// ImageProcess.cpp - the line-pipeline chain: building it from a stage list,
// running blocks through it, page resets and the stages' output buffers.
#include "pipeline/ImageProcess.h"

#include "pipeline/ImageProcessStageTable.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Each parameter copy starts on this boundary inside the one parameter
// block, so records holding doubles stay aligned.
constexpr uint32_t kParameterAlignment = alignof(std::max_align_t);
// Room a stage may write past the size it asked for, and the alignment of
// every stage output.
constexpr uint64_t kOutputMargin = 32;
// Must stay a power of two, because ResizeStageBuffer rounds the buffer address up with a bit mask
// built from it.
constexpr uintptr_t kOutputAlignment = 16;

// Rounds a record size up to the next multiple of kParameterAlignment in 64 bits, so a size near
// the 32-bit limit cannot wrap. With an alignment of 16, size 20 gives (20 + 15) / 16 * 16 = 32,
// and size 0 stays 0.
uint64_t AlignedParameterSize(uint32_t size)
{
    return (uint64_t{size} + kParameterAlignment - 1) / kParameterAlignment * kParameterAlignment;
}

}  // namespace

CImageProcess::~CImageProcess()
{
    Release();
}

// Each stage's Terminate runs before the arrays are freed, so it can still read its record and
// private state. Freeing the stage array then destroys every private state and output buffer.
// Setting dwStageCount to zero makes later loops do nothing.
void CImageProcess::Release()
{
    if (pStageInformation && pTableIndex) {
        for (uint32_t i = 0; i < dwStageCount; ++i) {
            const CImageProcess_FunctionTable* row = pTableIndex[i];
            // pParameter is set just before each stage's Init, so it marks every stage Build
            // reached. That includes a stage whose Init failed, and that stage's Terminate still
            // runs.
            CImageProcess_StageInformation& stage = pStageInformation[i];
            // Stages after a failed Init never ran theirs: nothing to undo.
            if (row && row->Terminate && stage.pParameter)
                row->Terminate(&stage);
        }
    }
    pStageInformation.reset();
    pParameterBlock.reset();
    pTableIndex.reset();
    dwStageCount = 0;
}

// Release comes first, so calling Initialize again drops the previous chain. blBuilt keeps the
// result, and Process and Reset refuse to run after a failure.
bool CImageProcess::Initialize(uint32_t dwCount,
                               const CImageProcess_InitializeParameter* pParameters)
{
    Release();
    lLastError = 0;
    blBuilt = Build(dwCount, pParameters);
    if (!blBuilt)
        Release();  // undoes the stages whose Init ran
    return blBuilt;
}

bool CImageProcess::Build(uint32_t dwCount, const CImageProcess_InitializeParameter* pParameters)
{
    // Zero stages is a valid empty chain, and Process then hands the input back unchanged.
    if (dwCount == 0)
        return true;
    if (!pParameters) {
        lLastError = kStageParameterError;
        return false;
    }

    dwStageCount = dwCount;
    pStageInformation.reset(new (std::nothrow) CImageProcess_StageInformation[dwCount]);
    // The trailing () zeroes every row pointer, so rows a failed lookup never reached stay null,
    // and Release skips them.
    pTableIndex.reset(new (std::nothrow) const CImageProcess_FunctionTable*[dwCount]());
    if (!pStageInformation || !pTableIndex) {
        lLastError = kStageOutOfMemory;
        return false;
    }

    uint64_t blockSize = 0;
    // This first pass checks every id and record before any Init runs, and it sums the aligned
    // record sizes for one shared block.
    for (uint32_t i = 0; i < dwCount; ++i) {
        pTableIndex[i] = FindImageProcessStage(pParameters[i].dwStageId);
        if (!pTableIndex[i]) {
            lLastError = kStageParameterError;
            return false;
        }
        if (pTableIndex[i]->dwParameterSize != 0 && !pParameters[i].pParameter) {
            lLastError = kStageParameterError;
            return false;
        }
        blockSize += AlignedParameterSize(pTableIndex[i]->dwParameterSize);
    }

    // A total this large is treated as an allocation failure instead of being narrowed to size_t.
    if (blockSize > std::numeric_limits<size_t>::max() / 2) {
        lLastError = kStageOutOfMemory;
        return false;
    }
    // At least one byte is requested, so stages without a record still get a pParameter inside a
    // real block.
    pParameterBlock.reset(new (std::nothrow) uint8_t[blockSize == 0 ? 1 : blockSize]);
    if (!pParameterBlock) {
        lLastError = kStageOutOfMemory;
        return false;
    }

    // Records are copied at aligned offsets. With an alignment of 16, sizes 20 and 8 land at
    // offsets 0 and 32, in a block of 48 bytes.
    uint64_t offset = 0;
    for (uint32_t i = 0; i < dwCount; ++i) {
        const CImageProcess_FunctionTable& row = *pTableIndex[i];
        CImageProcess_StageInformation& stage = pStageInformation[i];
        uint8_t* copy = pParameterBlock.get() + offset;
        if (row.dwParameterSize != 0)
            std::memcpy(copy, pParameters[i].pParameter, row.dwParameterSize);
        offset += AlignedParameterSize(row.dwParameterSize);
        stage.pParameter = copy;
        if (row.Init)
            row.Init(&stage);
        // Init reports failure only through lError, and building stops at the first stage that
        // sets it.
        if (stage.lError != 0) {
            lLastError = stage.lError;
            return false;
        }
    }
    return true;
}

bool CImageProcess::Process(const uint8_t* pData, uint32_t dwLength, const uint8_t** ppOutput,
                            uint32_t* pdwOutputLength)
{
    if (!blBuilt) {
        *ppOutput = nullptr;
        *pdwOutputLength = 0;
        return false;
    }
    // Each stage reads the previous stage's output pointer directly, with no copy between stages.
    // dwOutputSize is cleared first, so a Do that writes nothing passes on an empty block.
    for (uint32_t i = 0; i < dwStageCount; ++i) {
        CImageProcess_StageInformation& stage = pStageInformation[i];
        stage.pInput = pData;
        stage.dwInputSize = dwLength;
        stage.dwOutputSize = 0;
        // Do is called without a null check, so every row of the table needs one.
        pTableIndex[i]->Do(&stage);
        if (stage.lError != 0) {
            lLastError = stage.lError;
            *ppOutput = nullptr;
            *pdwOutputLength = 0;
            return false;
        }
        pData = stage.pOutput;
        dwLength = stage.dwOutputSize;
    }
    *ppOutput = pData;
    *pdwOutputLength = dwLength;
    return true;
}

bool CImageProcess::Reset()
{
    if (!blBuilt)
        return false;
    // Stages are reset in chain order, and the loop stops at the first stage that reports an
    // error.
    for (uint32_t i = 0; i < dwStageCount; ++i) {
        CImageProcess_StageInformation& stage = pStageInformation[i];
        if (pTableIndex[i]->Reset)
            pTableIndex[i]->Reset(&stage);
        if (stage.lError != 0) {
            lLastError = stage.lError;
            return false;
        }
    }
    return true;
}

bool CImageProcess::GetStageResult(uint32_t dwIndex, uint32_t* pdwLength,
                                   const uint8_t** ppData) const
{
    // A stage that holds an error reports no output.
    if (dwIndex < dwStageCount && pStageInformation[dwIndex].lError == 0) {
        *pdwLength = pStageInformation[dwIndex].dwOutputSize;
        *ppData = pStageInformation[dwIndex].pOutput;
        return true;
    }
    *pdwLength = 0;
    *ppData = nullptr;
    return false;
}

// The size check comes before the margin is added, so n + 32 always fits in 32 bits. For n = 1000,
// 1032 bytes are needed. An existing buffer of 2000 bytes is kept, and its contents are not
// preserved when it grows.
bool CImageProcess::ResizeStageBuffer(CImageProcess_StageInformation* pStage, uint64_t n)
{
    // The buffer size is a 32-bit count; a request that cannot be counted
    // is an allocation failure, never a wrapped small buffer.
    if (n > std::numeric_limits<uint32_t>::max() - kOutputMargin) {
        pStage->lError = kStageOutOfMemory;
        return false;
    }
    const uint32_t needed = static_cast<uint32_t>(n + kOutputMargin);
    if (pStage->dwOutputBufferSize >= needed)
        return true;

    // The old buffer is freed before the new allocation, and the size and pointer are cleared, so
    // a failed allocation leaves no stale pointer.
    pStage->pOutputBuffer.reset();
    pStage->pOutput = nullptr;
    pStage->dwOutputBufferSize = 0;
    pStage->pOutputBuffer.reset(new (std::nothrow) uint8_t[needed]);
    if (!pStage->pOutputBuffer) {
        pStage->lError = kStageOutOfMemory;
        return false;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(pStage->pOutputBuffer.get());
    // Rounding up can use up to 15 of the 32 margin bytes. For example, a base ending in 0x8 moves
    // 8 bytes, which still leaves at least n + 17 usable bytes from pOutput.
    const uintptr_t aligned = (base + kOutputAlignment - 1) & ~(kOutputAlignment - 1);
    pStage->pOutput = pStage->pOutputBuffer.get() + (aligned - base);
    pStage->dwOutputBufferSize = needed;
    return true;
}

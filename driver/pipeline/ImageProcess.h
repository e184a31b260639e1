// ImageProcess.h - the staged line pipeline (CImageProcess).
//
//   CImageProcess_InitializeParameter  one stage request: stage id + parameter record
//   CImageProcess_StagePrivate         base of a stage's private state
//   CImageProcess_StageInformation     what the chain keeps per stage and hands to its operations
//   CImageProcess                      the chain: Initialize, Process, Reset, GetStageResult
//
// A chain is built once per job from a list of stage requests and then runs
// blocks of whole lines through its stages, page after page. Every stage
// takes its input from the previous stage's output buffer; each keeps one
// output buffer for the whole job and grows it only for a larger block, so
// a steady stream of equal blocks runs without allocation.
//
// Stage operations never throw: a failing stage sets lError (a negated
// QUIB_STATUS code, or the stage's own Init code) and the chain copies it
// into its last error.
#pragma once

#include "kwdriver.h"

#include <cstdint>
#include <memory>

// Codes a stage leaves in lError.
constexpr int32_t kStageParameterError = -QUIB_PARAMETER_CHECK_ERROR;  // -2005
constexpr int32_t kStageOutOfMemory = -QUIB_ALLOCATE_MEMORY_FAILED;    // -2006
// The CIS packs and the YCC-to-colour stages fail their Init with this
// positive code instead.
constexpr int32_t kStageInitTableFailed = 123;

// One stage request of a stage list. The record is read only during
// CImageProcess::Initialize, which keeps its own copy.
struct CImageProcess_InitializeParameter {
    uint32_t dwStageId;
    const void* pParameter;
};

// Private state a stage's Init may create; the chain destroys it after the
// stage's Terminate.
struct CImageProcess_StagePrivate {
    virtual ~CImageProcess_StagePrivate() = default;
};

struct CImageProcess_StageInformation {
    const void* pParameter = nullptr;  // the chain's copy of the stage's record
    std::unique_ptr<CImageProcess_StagePrivate> pPrivate;
    uint32_t dwInputSize = 0;
    const uint8_t* pInput = nullptr;
    uint32_t dwOutputBufferSize = 0;
    uint32_t dwOutputSize = 0;
    uint8_t* pOutput = nullptr;  // 16-byte aligned inside pOutputBuffer
    std::unique_ptr<uint8_t[]> pOutputBuffer;
    int32_t lError = 0;

    template <typename Parameter>
    const Parameter& Param() const
    {
        return *static_cast<const Parameter*>(pParameter);
    }

    template <typename State>
    State* Private() const
    {
        return static_cast<State*>(pPrivate.get());
    }
};

struct CImageProcess_FunctionTable;

class CImageProcess {
public:
    CImageProcess() = default;
    ~CImageProcess();
    CImageProcess(const CImageProcess&) = delete;
    CImageProcess& operator=(const CImageProcess&) = delete;

    // Builds the chain. False with the last error set: -2005 for a stage id
    // the table has no row for, -2006 when memory runs out, or the code a
    // stage's Init failed with. A chain whose Initialize failed may only be
    // destroyed.
    bool Initialize(uint32_t dwCount, const CImageProcess_InitializeParameter* pParameters);

    // Runs one block of whole lines through every stage. The output stays
    // valid until the next Process or Reset; with no stages it is the input.
    // On failure the output is null and empty and the last error is set.
    bool Process(const uint8_t* pData, uint32_t dwLength, const uint8_t** ppOutput,
                 uint32_t* pdwOutputLength);

    // Starts a new page in every stage.
    bool Reset();

    // The output of stage dwIndex from the last Process (for the stage dumps).
    bool GetStageResult(uint32_t dwIndex, uint32_t* pdwLength, const uint8_t** ppData) const;

    int32_t GetLastError() const { return lLastError; }
    uint32_t GetStageCount() const { return dwStageCount; }

    // Makes sure the stage's output buffer holds n bytes (plus a margin),
    // keeping pOutput 16-byte aligned. Buffers never shrink. On failure the
    // stage's lError is -2006.
    static bool ResizeStageBuffer(CImageProcess_StageInformation* pStage, uint64_t n);

private:
    bool Build(uint32_t dwCount, const CImageProcess_InitializeParameter* pParameters);
    void Release();

    uint32_t dwStageCount = 0;
    std::unique_ptr<CImageProcess_StageInformation[]> pStageInformation;
    std::unique_ptr<uint8_t[]> pParameterBlock;
    std::unique_ptr<const CImageProcess_FunctionTable*[]> pTableIndex;
    int32_t lLastError = 0;
    bool blBuilt = true;  // false after a failed Initialize: the chain only refuses
};

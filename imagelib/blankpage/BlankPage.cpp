// BlankPage - the blank-page test from entry to verdict (contract in
// BlankPage.h).
#include "blankpage/BlankPage.h"

#include "blankpage/entry/BpEntry.h"
#include "blankpage/firststage/BpFirstStage.h"
#include "blankpage/verdict/BpVerdict.h"

// Each phase runs only when the one before returned ERR_SUCCESS, so the first failing code is what
// the caller receives.
int32_t blank_page2(const void* pSrc, int32_t lBytesPerLine, int32_t lWidth, int32_t lHeight,
                    int32_t lXRes, uint8_t bits, double thr, double dUnused, const NIDATA* pNi)
{
    // The call's destructor releases the tables and the working page on every return path, so no
    // phase needs its own cleanup here.
    BpCall call;
    int32_t result = bpBlankPageEntry(pSrc, lBytesPerLine, lWidth, lHeight, lXRes, bits, thr,
                                      dUnused, pNi, &call);
    if (result == ERR_SUCCESS)
        result = bpPrepareWorkingPage(&call);
    if (result == ERR_SUCCESS)
        result = bpJudgeWorkingPage(&call);
    return result;
}

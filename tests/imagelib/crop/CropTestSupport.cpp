#include "CropTestSupport.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstring>

namespace croptest {

void ResetEngineRecords()
{
    for (int mode : {1, 0}) {
        cdcSetCarrierSheetMode(mode);
        CDCRecordSet* set = cdcGetRecordSet();
        for (int side : {0, 1}) {
            set->in.IsRearSide = side;
            cdcResetInfo(side, &set->bg, &set->in, &set->info, &set->doc, &set->out);
        }
        set->in.IsRearSide = 0;
    }
}

Identity FindIdentity(int series, CDCIdentityGroup group)
{
    for (size_t i = 0; i < kCdcIdentityRunCount; ++i) {
        const CDCIdentityRun& run = kCdcIdentityRuns[i];
        if (run.nSeries == series && run.group == group)
            return {run.wVID, run.wFirstPID};
    }
    ADD_FAILURE() << "no identity of series " << series << " in group " << static_cast<int>(group);
    return {0, 0};
}

uint8_t* OwnedLines(int lines, int step, uint8_t first)
{
    auto* block =
        static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(lines * step), 0));
    if (block != nullptr)
        for (int i = 0; i < lines; ++i)
            std::memset(block + i * step, static_cast<uint8_t>(first + i),
                        static_cast<size_t>(step));
    return block;
}

}  // namespace croptest

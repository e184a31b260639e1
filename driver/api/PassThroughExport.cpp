// KWSCSICommand: hands prepared command, data and status phases to the
// transport's pass-through, each phase logged with a dump of its bytes.
//
// The block carries native pointers (its layout is in kwdriver.h).
#include "api/ExportExchange.h"
#include "kwdriver.h"
#include "support/DebugLog.h"

KWLONG KWSCSICommand(DWORD, DWORD *phDevice, KWSCSICOMMAND_BLOCK Block)
{
    return RunDeviceExport("=> KWSCSICommand", "<= KWSCSICommand", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        RefuseWhileJobActive(item);
        // Copies of the packed members: their addresses may be misaligned.
        const struct {
            const char *name;
            BYTE *pBytes;
            DWORD dwCount;
            KWUSBIOTYPE ioType;
        } phases[] = {
            {"Cmd", Block.pCommand, Block.CommandSize, Block.CommandIoType},
            {"Data", Block.pData, Block.DataSize, Block.DataIoType},
            {"Status", Block.pStatus, Block.StatusSize, Block.StatusIoType},
        };
        ExportIoBracket bracket(item);
        for (const auto &phase : phases) {
            if (phase.dwCount == 0 || !phase.pBytes)
                continue;
            DbgPrintf(2, "KWSCSICommand: %s, size=%i IOtype=%i", phase.name,
                      static_cast<int>(phase.dwCount), static_cast<int>(phase.ioType));
            DbgDump(2, phase.pBytes, phase.dwCount);
            bracket.Check(bracket.io().DoIoPass(phase.pBytes, phase.dwCount, phase.ioType));
        }
        return 0;
    });
}

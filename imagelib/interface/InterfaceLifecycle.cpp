// Interface - InitializeLib, TerminateLib, SetDebugMode and
// IdentifyProductSetting: the process-wide start and end of the library.
#include "interface/Interface.h"
#include "interface/MultiCropSeam.h"

#include "crop/Crop.h"
#include "orientation/Orientation.h"

#include "frame/KeptBlocks.h"
#include "frame/Multistream.h"
#include "frame/PublicDefaults.h"
#include "frame/ZTresources.h"
#include "frame/debug.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>

extern "C" {

LF_DETECT_ANGLE_FUNC DetectAngle = nullptr;
LF_ROTATE_ANGLE_FUNC RotateAngle = nullptr;

}  // extern "C"

int32_t nLFInitializeCount = 0;

namespace {

constexpr const char* kUnit = "Interface";
constexpr const char* kIniFile = "Lumenforge.ini";
constexpr const char* kStartFolder = "/tmp/";

// Level and folder from the INI file in the current folder, when trusted.
void ReadIniSettings()
{
    FILE* pFile = LFOpenTrustedFile(kIniFile);
    if (pFile == nullptr)
        return;
    int32_t level = 0;
    int32_t size = sizeof level;
    if (LFReadIniStream(pFile, nullptr, "DEBUGLEVEL", &level, &size, 'i') == ERR_SUCCESS)
        nDebugLevel = static_cast<uint32_t>(level);
    std::rewind(pFile);
    char folder[LF_INI_LINE_SIZE] = {};
    size = sizeof folder;
    if (LFReadIniStream(pFile, nullptr, "DEBUGPATH", folder, &size, 's') == ERR_SUCCESS)
        LFSetDebugPath(folder);  // a folder that does not fit keeps the previous one
    std::fclose(pFile);
}

void ResetModulesLogged(const char* pFunction, int nLine)
{
    MDBG(LF_LV_INTERFACE, "", nullptr,
         "[%s:%d] %s Reset the algorithms (BGP, CDC, M2S, JPG, PCR) state. "
         "nLFInitializeCount = %d\n",
         kUnit, nLine, pFunction, nLFInitializeCount);
    g_lfResetModules();
}

}  // namespace

extern "C" {

LF_MSG InitializeLib(const char*)
{
    ++nLFInitializeCount;
    DebugVarInitilize(0, kStartFolder);
    GetLinuxUserPath(DebugPath);
    ReadIniSettings();

    char version[64] = {};
    GetLibVersion(sizeof version, version);
    MDBG(1, "", nullptr, "***** Lumenforge version : %s\n", version);

    DetectAngle = KWDetectAngle;
    RotateAngle = KWRotateAngle;
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s Set to use Kwellan AO.\n", kUnit, __LINE__,
         __func__);

    LF_STATUS status = SS_SUCCESS;
    IdentifyProductSetting(nullptr, nullptr, &status);

    if (nLFInitializeCount < 2)
        ResetModulesLogged(__func__, __LINE__);

    MDBG(LF_LV_INTERFACE, "", nullptr,
         "[%s:%d] %s Out: Success, LFInitializeCount = %d, DebugLevel = 0x%X\n", kUnit, __LINE__,
         __func__, nLFInitializeCount, nDebugLevel);
    return ERR_SUCCESS;
}

LF_MSG TerminateLib(void)
{
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s In: TerminateLib\n", kUnit, __LINE__, __func__);
    if (nLFInitializeCount > 0)
        --nLFInitializeCount;

    // The orientation engine frees its character and font-position tables
    // whatever the count; the next detection builds them again. A detection
    // running on another thread finishes first.
    {
        std::lock_guard<std::mutex> section(aoDetectionLock());
        AOFreeDatabase(g_ao_s_LangSupport);
        AOCPR_FontsDataManager(AOCPR_FONTS_RELEASE);
    }
    ZTFreeMemoryAllocatedInASpecifiedFunction(ZT_KEY_PROCESS);
    LFFreeStreamList();
    // Kept work blocks go whatever the count, as the tables above do.
    LFReleaseKeptBlocks();
    // Documents of a multi-document page nobody fetched go with the library.
    LFReleaseMultiCropLists(LFLastCropLists());
    MCD_OutNumber = 0;
    MCD_SerialNumber = 0;

    if (nLFInitializeCount <= 0)
        ResetModulesLogged(__func__, __LINE__);
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s Out: TerminateLib, nLFInitializeCount = %d\n",
         kUnit, __LINE__, __func__, nLFInitializeCount);
    return ERR_SUCCESS;
}

LF_MSG SetDebugMode(uint32_t ulLevel, const char* pFolder)
{
    nDebugLevel = ulLevel;
    if (pFolder == nullptr || pFolder[0] == '\0') {
        GetCurrentPath(LF_DEBUG_PATH_SIZE, DebugPath);
        return ERR_SUCCESS;
    }
    size_t length = std::strlen(pFolder);
    const bool addSlash = pFolder[length - 1] != '/';
    if (length + (addSlash ? 1 : 0) >= sizeof DebugPath)
        return ERR_ILLEGALDATA;
    std::memcpy(DebugPath, pFolder, length);
    if (addSlash)
        DebugPath[length++] = '/';
    DebugPath[length] = '\0';
    // The folder receives images of scanned pages: the user's alone.
    return mkdir(DebugPath, 0700) == 0 ? ERR_SUCCESS : ERR_ILLEGALDATA;
}

LF_MSG IdentifyProductSetting(const char* pID, const char* pDataFile, LF_STATUS* pStatus)
{
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s In: ID=0x%s, DataFile=%s\n", kUnit, __LINE__,
         __func__, pID != nullptr ? pID : "", pDataFile != nullptr ? pDataFile : "");
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
    if (pStatus != nullptr)
        *pStatus = SS_SUCCESS;
    uint32_t carrierSheetType = 0;
    GetRegister(pID, "M2SSHEETTYPE", &carrierSheetType, nullptr, sizeof carrierSheetType);
    m2sSetCarrierSheetType(1, carrierSheetType);
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s Out: Success\n", kUnit, __LINE__, __func__);
    return ERR_SUCCESS;
}

}  // extern "C"

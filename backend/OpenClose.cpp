// sane_open and sane_close: load and bind the driver and image libraries,
// start both, open the chosen device, read its abilities and build the
// options; and the reverse. One handle at a time: a failed open is undone
// whole, so it never blocks the next.
#include "BackendDebug.h"
#include "DeviceDiscovery.h"
#include "DriverBinding.h"
#include "HandleCall.h"
#include "ImageLibraryLog.h"
#include "JobLifecycle.h"
#include "LegacyCall.h"
#include "LumenforgeBinding.h"
#include "Options.h"
#include "PageReadyPipe.h"
#include "Status.h"
#include "mardosk_qtxseries.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

namespace {

// The 16-bit word a tagged overscan limit is read as.
const DDS_DATA_TYPE kOverscanDataType = 7;
const SANE_Word kOverscanQuant = 655;

// Ability bits.
const DWORD kUltrasonicSensor = 0x1;          // ScannerCapability0
const DWORD kVerticalOverscan = 0x100000;     // ScannerCapability1
const DWORD kHorizontalOverscan = 0x80000;    // ScannerCapability1
const uint32_t kLegacyUltrasonic = 1u << 26;  // legacy ScannerCapability2
const uint32_t kLegacyHorizontalOverscan = 1u << 22;

const char *const kOverscanTagNames[] = {
    "", "TAG_OVERSCAN_MAX_HEAD_ATTACH", "TAG_OVERSCAN_MAX_HEAD_TRUNCATE", "TAG_OVERSCAN_MAX_TAIL_ATTACH",
    "TAG_OVERSCAN_MAX_TAIL_TRUNCATE", "TAG_OVERSCAN_MAX_LEFT_ATTACH", "TAG_OVERSCAN_MAX_LEFT_TRUNCATE",
    "TAG_OVERSCAN_MAX_RIGHT_ATTACH", "TAG_OVERSCAN_MAX_RIGHT_TRUNCATE"};

const char *Text(const char *text)
{
    return text != nullptr ? text : "(null)";
}

// Terminates what the handle started in the two libraries.
void TerminateLibraries(Kwellan_Scanner *s)
{
    if (s->initialize_ip_driver) {
        DBG(DBG_DETAIL, "=>LF_TerminateLib()\n");
        LF_MSG status = LF_TerminateLib();
        DBG(DBG_DETAIL, "<=LF_TerminateLib(), status = %ld\n", static_cast<long>(status));
        s->initialize_ip_driver = SANE_FALSE;
    }
    if (s->initialize_driver) {
        if (g_bNewKwApi) {
            KWLONG ret = pfnKWTerminateDriver != nullptr ? pfnKWTerminateDriver(kApplicationId) : 0;
            DBG(DBG_DETAIL, "<=KWTerminateDriver(), lRet = %ld\n", static_cast<long>(ret));
        } else {
            CallLegacy("TerminateDriver", pfnTerminateDriver);
        }
        s->initialize_driver = SANE_FALSE;
    }
}

void ReleaseHandle(Kwellan_Scanner *s)
{
    FreeOptionValues(s);
    delete s;
}

// Undoes a failed open: both libraries stopped and unloaded, no handle.
SANE_Status FailOpen(Kwellan_Scanner *s, SANE_Handle *handle, SANE_Status status)
{
    if (s != nullptr) {
        TerminateLibraries(s);
        ReleaseHandle(s);
    }
    FreeLLD();
    FreeLumenforge();
    g_pCurrentScanner = nullptr;
    if (handle != nullptr)
        *handle = nullptr;
    FreeCurrentDevice();
    return status;
}

// Position of the requested device in the last list; "" is the first.
int FindListedDevice(const char *name)
{
    if (name[0] == '\0')
        return g_NumOfDevices > 0 ? 0 : -1;
    for (uint32_t i = 0; i < g_NumOfDevices; ++i)
        if (std::strcmp(g_pDeviceList[i]->name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Among the listed devices with the ids of entry `index`: its position and
// their number.
void PositionAmongSameIds(int index, uint32_t *position, uint32_t *count, uint16_t *vid, uint16_t *pid)
{
    GetDeviceListIds(static_cast<uint32_t>(index), vid, pid);
    *position = 0;
    *count = 0;
    for (uint32_t i = 0; i < g_NumOfDevices; ++i) {
        uint16_t v, p;
        if (!GetDeviceListIds(i, &v, &p) || v != *vid || p != *pid)
            continue;
        if (i < static_cast<uint32_t>(index))
            ++*position;
        ++*count;
    }
}

// The driver's name for the chosen device when several share its ids; an
// empty name when it is the only one (the driver opens its first device).
SANE_Status ChooseDriverDevice(int index, std::string *driverName)
{
    uint32_t position, count;
    uint16_t vid, pid;
    PositionAmongSameIds(index, &position, &count, &vid, &pid);
    driverName->clear();
    if (count <= 1)
        return SANE_STATUS_GOOD;

    DEVLISTSTORE *store = nullptr;
    DWORD listed = 0;
    KWLONG ret = CallKW("KWGetDeviceList", pfnKWGetDeviceList, kApplicationId, &store, &listed);
    if (ret != 0 || store == nullptr)
        return SANE_STATUS_IO_ERROR;
    std::vector<std::string> names;
    DEVLIST *entry = store->pFirst;
    for (DWORD i = 0; i < listed && entry != nullptr; ++i, entry = entry->next)
        if (entry->VID == vid && entry->PID == pid)
            names.push_back(entry->DeviceName != nullptr ? entry->DeviceName : "");
    // Only a one-to-one match names the chosen scanner for sure.
    bool distinct = names.size() == count;
    for (size_t i = 0; distinct && i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            if (names[i].empty() || strcasecmp(names[i].c_str(), names[j].c_str()) == 0)
                distinct = false;
    if (!distinct || names[position].empty()) {
        DBG(1, "sane_open: the driver cannot tell the %u scanners with ids %04X:%04X apart\n", count, vid, pid);
        return SANE_STATUS_IO_ERROR;
    }
    *driverName = names[position];
    return SANE_STATUS_GOOD;
}

void LogAbility(const DEVICEABILITY_VER200 &a)
{
    DBG(DBG_DETAIL, "Vendor = %s \n", Text(a.pVendorName));
    DBG(DBG_DETAIL, "Model = %s \n", Text(a.pModelName));
    DBG(DBG_DETAIL, "FWVersion = %s \n", Text(a.pFWVersion));
    DBG(DBG_DETAIL, "BaseRes = %d \n", a.BaseRes);
    DBG(DBG_DETAIL, "FlatbedMaxWidth = %u \n", a.FlatbedMaxWidth);
    DBG(DBG_DETAIL, "FlatbedMaxLength = %u \n", a.FlatbedMaxLength);
    DBG(DBG_DETAIL, "ADFMaxWidth = %u \n", a.ADFMaxWidth);
    DBG(DBG_DETAIL, "ADFMaxLength = %u \n", a.ADFMaxLength);
    DBG(DBG_DETAIL, "ImageType = 0x%X \n", a.ImageType);
    DBG(DBG_DETAIL, "DeviceType = 0x%X \n", a.DeviceType);
    DBG(DBG_DETAIL, "ScanMethod = 0x%X \n", a.ScanMethod);
    DBG(DBG_DETAIL, "OpticalRes = %d \n", a.OpticalRes);
    DBG(DBG_DETAIL, "MinimumRes = %d \n", a.MinimumRes);
    DBG(DBG_DETAIL, "ColorPixelBound = %d \n", a.ColorPixelBound);
    DBG(DBG_DETAIL, "GrayPixelBound = %d \n", a.GrayPixelBound);
    DBG(DBG_DETAIL, "LineartPixelBound = %d \n", a.LineartPixelBound);
    DBG(DBG_DETAIL, "ScannerCapability0 = 0x%X \n", a.ScannerCapability0);
    DBG(DBG_DETAIL, "ScannerCapability1 = 0x%X \n", a.ScannerCapability1);
    DBG(DBG_DETAIL, "ScannerCapability2 = 0x%X \n", a.ScannerCapability2);
    DBG(DBG_DETAIL, "ScannerCapability3 = 0x%X \n", a.ScannerCapability3);
    DBG(DBG_DETAIL, "ScannerCapability4 = 0x%X \n", a.ScannerCapability4);
}

void LogLegacyAbility(const SCANNERABILITYEX &a)
{
    DBG(DBG_DETAIL, "Vendor = %.12s \n", a.VendorName);
    DBG(DBG_DETAIL, "Model = %.20s \n", a.ModelName);
    DBG(DBG_DETAIL, "FWVersion = %.8s \n", a.FirmwareVersion);
    DBG(DBG_DETAIL, "FlatbedMaxWidth = %u \n", a.FlatbedMaxWidth);
    DBG(DBG_DETAIL, "FlatbedMaxLength = %u \n", a.FlatbedMaxLength);
    DBG(DBG_DETAIL, "ADFMaxWidth = %u \n", a.ADFMaxWidth);
    DBG(DBG_DETAIL, "ADFMaxLength = %u \n", a.ADFMaxLength);
    DBG(DBG_DETAIL, "OpticalRes = %d \n", a.OpticalRes);
    DBG(DBG_DETAIL, "ImageType = 0x%X \n", a.ImageType);
    DBG(DBG_DETAIL, "ScanMethod = 0x%X \n", a.ScanMethod);
    DBG(DBG_DETAIL, "LineartPixelBound = %d \n", a.LineartPixelBound);
    DBG(DBG_DETAIL, "GrayPixelBound = %d \n", a.GrayPixelBound);
    DBG(DBG_DETAIL, "ColorPixelBound = %d \n", a.ColorPixelBound);
    DBG(DBG_DETAIL, "ScannerCapability = 0x%X \n", a.ScannerCapability);
    DBG(DBG_DETAIL, "ScannerCapability2 = 0x%X \n", a.ScannerCapability2);
}

// One overscan limit, through the interface in use.
SANE_Status ReadOverscanTag(uint16_t tag, uint16_t *value)
{
    *value = 0;
    if (g_bNewKwApi) {
        KWLONG ret = CallKW("KWGeneralOperation", pfnKWGeneralOperation, kApplicationId, &g_HDevice,
                            BYTE{KW_GENERAL_READ}, DWORD{tag}, kOverscanDataType, DWORD{1}, static_cast<void *>(value));
        if (ret != 0)
            return GetSaneStatus(ERR_TYPE_NEWAPI, ret);
    } else {
        int ok = CallLegacy("GeneralOperation", pfnGeneralOperation, uint8_t{1}, tag, uint32_t{kOverscanDataType},
                            uint16_t{1}, static_cast<void *>(value));
        if (!ok)
            return GetSaneStatus(ERR_TYPE_API, 0);
    }
    DBG(DBG_DETAIL, "%s = %d\n", kOverscanTagNames[tag], *value);
    return SANE_STATUS_GOOD;
}

// The attach and truncate limits of one edge, as a range in SANE fixed mm.
SANE_Status ReadOverscanPair(uint16_t attachTag, uint16_t opticalRes, SANE_Range *range)
{
    uint16_t attach, truncate;
    SANE_Status status = ReadOverscanTag(attachTag, &attach);
    if (status == SANE_STATUS_GOOD)
        status = ReadOverscanTag(static_cast<uint16_t>(attachTag + 1), &truncate);
    if (status != SANE_STATUS_GOOD)
        return status;
    range->min = static_cast<SANE_Word>(truncate / static_cast<double>(opticalRes) * -65536.0);
    range->max = static_cast<SANE_Word>(attach / static_cast<double>(opticalRes) * 65536.0);
    range->quant = kOverscanQuant;
    return SANE_STATUS_GOOD;
}

SANE_Status ReadOverscanLimits(Kwellan_Scanner *s, bool vertical, bool horizontal, uint16_t opticalRes)
{
    Kwellan_Device *dev = s->hw;
    s->bSupportVertOverScan = 0;
    s->bSupportHorzOverScan = 0;
    if ((vertical || horizontal) && opticalRes == 0) {
        DBG(1, "sane_open: optical resolution 0\n");
        return SANE_STATUS_IO_ERROR;
    }
    SANE_Status status = SANE_STATUS_GOOD;
    if (vertical) {
        s->bSupportVertOverScan = 1;
        status = ReadOverscanPair(TAG_OVERSCAN_MAX_HEAD_ATTACH, opticalRes, &dev->overscan_top_range);
        if (status == SANE_STATUS_GOOD)
            status = ReadOverscanPair(TAG_OVERSCAN_MAX_TAIL_ATTACH, opticalRes, &dev->overscan_bottom_range);
    }
    if (status == SANE_STATUS_GOOD && horizontal) {
        s->bSupportHorzOverScan = 1;
        status = ReadOverscanPair(TAG_OVERSCAN_MAX_LEFT_ATTACH, opticalRes, &dev->overscan_left_range);
        if (status == SANE_STATUS_GOOD)
            status = ReadOverscanPair(TAG_OVERSCAN_MAX_RIGHT_ATTACH, opticalRes, &dev->overscan_right_range);
    }
    return status;
}

// Adds sources in order until one fails.
class SourceList {
public:
    explicit SourceList(Kwellan_Device *dev) : dev_(dev) {}
    void Add(source_mode mode, const char *name)
    {
        if (status_ == SANE_STATUS_GOOD)
            status_ = add_source_mode(dev_, mode, name);
    }
    SANE_Status status() const { return status_; }

private:
    Kwellan_Device *dev_;
    SANE_Status status_ = SANE_STATUS_GOOD;
};

SANE_Status AddSourcesFromDeviceType(Kwellan_Device *dev, DWORD deviceType)
{
    SourceList sources(dev);
    if (deviceType & (0x80 | 0x20))
        sources.Add(KW_NORMAL, "Flatbed");
    if (deviceType & 0x04) {
        sources.Add(KW_ADF_DUPLEX, "ADF Duplex");
        sources.Add(KW_ADF, "ADF Front");
        sources.Add(KW_ADF_REAR, "ADF Rear");
    } else if (deviceType & 0x40) {
        sources.Add(KW_ADF, "ADF Front");
    }
    if (deviceType & 0x08)
        sources.Add(KW_TRANSPARENT, "Transparence");
    return sources.status();
}

SANE_Status AddSourcesFromLegacyScanMethod(Kwellan_Device *dev, uint16_t scanMethod)
{
    SourceList sources(dev);
    if (scanMethod & (0x80 | 0x20))
        sources.Add(KW_NORMAL, "Flatbed");
    if (scanMethod & 0x04)
        sources.Add(KW_ADF_DUPLEX, "ADF Duplex");
    if ((scanMethod & (0x40 | 0x10)) || !(scanMethod & 0x100))
        sources.Add(KW_ADF, "ADF Front");
    if (!(scanMethod & 0x200))
        sources.Add(KW_ADF_REAR, "ADF Rear");
    if (scanMethod & 0x08)
        sources.Add(KW_TRANSPARENT, "Transparence");
    return sources.status();
}

// KWInitializeDriver, KWInitializeDevice, KWGetDeviceAbility.
SANE_Status OpenKwDevice(Kwellan_Scanner *s, int index)
{
    KWLONG ret = CallKW("KWInitializeDriver", pfnKWInitializeDriver, kApplicationId);
    if (ret != 0)
        return GetSaneStatus(ERR_TYPE_NEWAPI, ret);
    s->initialize_driver = SANE_TRUE;

    std::string driverName;
    SANE_Status status = ChooseDriverDevice(index, &driverName);
    if (status != SANE_STATUS_GOOD)
        return status;
    ret = CallKW("KWInitializeDevice", pfnKWInitializeDevice, kApplicationId,
                 driverName.empty() ? static_cast<const char *>(nullptr) : driverName.c_str(), &g_HDevice);
    if (ret != 0)
        return GetSaneStatus(ERR_TYPE_NEWAPI, ret);

    DEVICEABILITY_VER200 *ability = nullptr;
    ret = CallKW("KWGetDeviceAbility", pfnKWGetDeviceAbility, kApplicationId, &g_HDevice, &ability);
    if (ret != 0)
        return GetSaneStatus(ERR_TYPE_NEWAPI, ret);
    if (ability == nullptr)
        return SANE_STATUS_IO_ERROR;
    // The driver keeps its record; ours is a copy of the whole shared type.
    std::memcpy(&s->newAbility, ability, sizeof(DEVICEABILITY_VER200));
    LogAbility(s->newAbility);
    if (s->newAbility.BaseRes == 0 || s->newAbility.OpticalRes == 0) {
        DBG(1, "sane_open: the device reports a resolution of 0\n");
        return SANE_STATUS_IO_ERROR;
    }
    return SANE_STATUS_GOOD;
}

// InitializeDriver, InitializeScanner, GetScannerAbility(Ex).
SANE_Status OpenLegacyDevice(Kwellan_Scanner *s, int index)
{
    uint32_t position, count;
    uint16_t vid, pid;
    PositionAmongSameIds(index, &position, &count, &vid, &pid);
    if (count > 1) {
        // This interface cannot be told which of them to open.
        DBG(1, "sane_open: %u scanners with ids %04X:%04X on a legacy driver\n", count, vid, pid);
        return SANE_STATUS_IO_ERROR;
    }
    if (!CallLegacy("InitializeDriver", pfnInitializeDriver))
        return GetSaneStatus(ERR_TYPE_API, 0);
    s->initialize_driver = SANE_TRUE;
    if (!CallLegacy("InitializeScanner", pfnInitializeScanner) ||
        !CallLegacy("GetScannerAbility", pfnGetScannerAbility, &s->ability) ||
        !CallLegacy("GetScannerAbilityEx", pfnGetScannerAbilityEx, &s->ability_ex))
        return GetSaneStatus(ERR_TYPE_API, 0);
    LogLegacyAbility(s->ability_ex);
    return SANE_STATUS_GOOD;
}

// Steps after the handle exists: gamma, lists, overscan, sources, options.
SANE_Status BuildDeviceChoices(Kwellan_Scanner *s)
{
    Kwellan_Device *dev = s->hw;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            s->gamma_table[k][i] = i;

    SANE_Status status = add_color_mode(dev, KW_THRESHOLDED, "LineArt");
    if (status == SANE_STATUS_GOOD)
        status = add_color_mode(dev, KW_GRAYSCALE, "Gray");
    if (status == SANE_STATUS_GOOD)
        status = add_color_mode(dev, KW_TRUECOLOR, "Color");
    if (status != SANE_STATUS_GOOD)
        return status;

    if (g_bNewKwApi) {
        const DEVICEABILITY_VER200 &a = s->newAbility;
        Init_ultrasonic_status_list(dev, (a.ScannerCapability0 & kUltrasonicSensor) != 0);
        status = ReadOverscanLimits(s, (a.ScannerCapability1 & kVerticalOverscan) != 0,
                                    (a.ScannerCapability1 & kHorizontalOverscan) != 0, a.OpticalRes);
        if (status == SANE_STATUS_GOOD)
            status = AddSourcesFromDeviceType(dev, a.DeviceType);
    } else {
        const SCANNERABILITYEX &a = s->ability_ex;
        Init_ultrasonic_status_list(dev, (a.ScannerCapability2 & kLegacyUltrasonic) != 0);
        bool tune = pfnTuneScanLength != nullptr;
        status = ReadOverscanLimits(s, tune, tune && (a.ScannerCapability2 & kLegacyHorizontalOverscan) != 0,
                                    a.OpticalRes);
        if (status == SANE_STATUS_GOOD)
            status = AddSourcesFromLegacyScanMethod(dev, a.ScanMethod);
    }
    if (status != SANE_STATUS_GOOD)
        return status;
    if (dev->source_list[0] == nullptr) {
        DBG(1, "sane_open: the device announces no source\n");
        return SANE_STATUS_IO_ERROR;
    }
    return InitSANEOptions(s);
}

SANE_Status CopyDeviceEntry(const SANE_Device *entry)
{
    FreeCurrentDevice();
    g_pCurrentDev = new (std::nothrow) Kwellan_Device();
    if (g_pCurrentDev == nullptr)
        return SANE_STATUS_NO_MEM;
    g_pCurrentDev->sane.name = strdup(entry->name);
    g_pCurrentDev->sane.vendor = strdup(entry->vendor);
    g_pCurrentDev->sane.model = strdup(entry->model);
    g_pCurrentDev->sane.type = strdup(entry->type);
    if (g_pCurrentDev->sane.name == nullptr || g_pCurrentDev->sane.vendor == nullptr ||
        g_pCurrentDev->sane.model == nullptr || g_pCurrentDev->sane.type == nullptr)
        return SANE_STATUS_NO_MEM;
    return SANE_STATUS_GOOD;
}

// sane_open's work, as a call in flight.
SANE_Status OpenDevice(SANE_String_Const devicename, SANE_Handle *handle)
{
    if (handle == nullptr || devicename == nullptr)
        return SANE_STATUS_INVAL;
    *handle = nullptr;
    if (BackendEnded())
        return SANE_STATUS_INVAL;  // after sane_exit, until the next sane_init
    if (g_pCurrentScanner != nullptr || Closing()) {
        // One handle per process; the open one may be running a job, or
        // its close may be unloading the libraries.
        return SANE_STATUS_DEVICE_BUSY;
    }
    // A front-end may open a device by name without listing first.
    if (g_pDeviceList == nullptr) {
        SANE_Status listed = RefreshDeviceList();
        if (listed != SANE_STATUS_GOOD)
            return listed;
    }
    int index = FindListedDevice(devicename);
    if (index < 0)
        return SANE_STATUS_INVAL;
    const SANE_Device *entry = g_pDeviceList[index];

    char modelToken[kDiscoveryTextSize];
    std::snprintf(modelToken, sizeof modelToken, "%s", entry->model);

    SANE_Status status = CopyDeviceEntry(entry);
    if (status != SANE_STATUS_GOOD)
        return FailOpen(nullptr, handle, status);
    if (!LoadLLD(modelToken)) {
        DBG(DBG_ENTRY, "Failed to load LLD.\n");
        return FailOpen(nullptr, handle, SANE_STATUS_IO_ERROR);
    }
    if (!LoadLumenforge()) {
        DBG(DBG_ENTRY, "Failed to load Lumenforge.\n");
        return FailOpen(nullptr, handle, SANE_STATUS_IO_ERROR);
    }
    Kwellan_Scanner *s = new (std::nothrow) Kwellan_Scanner();
    if (s == nullptr)
        return FailOpen(nullptr, handle, SANE_STATUS_NO_MEM);

    DBG(DBG_DETAIL, "=>LF_InitializeLib()\n");
    LF_MSG initialized = LF_InitializeLib();
    DBG(DBG_DETAIL, "<=LF_InitializeLib(), status = %ld\n", static_cast<long>(initialized));
    if (initialized < 0)
        return FailOpen(s, handle, SANE_STATUS_IO_ERROR);
    SwitchImageLibraryLogOn();
    s->initialize_ip_driver = SANE_TRUE;

    status = g_bNewKwApi ? OpenKwDevice(s, index) : OpenLegacyDevice(s, index);
    if (status != SANE_STATUS_GOOD)
        return FailOpen(s, handle, status);

    s->pipe = -1;
    s->pipeWrite = -1;
    s->hw = g_pCurrentDev;
    *handle = s;
    g_pCurrentScanner = s;

    status = BuildDeviceChoices(s);
    if (status != SANE_STATUS_GOOD)
        return FailOpen(s, handle, status);
    return SANE_STATUS_GOOD;
}

}  // namespace

SANE_Status BackendOpen(SANE_String_Const devicename, SANE_Handle *handle)
{
    HandleCall call;
    DBG(DBG_ENTRY, "=>sane_open(), %s\n", Text(devicename));
    SANE_Status status = OpenDevice(devicename, handle);
    // A signal handler's sane_close of the new handle, or its sane_exit,
    // meanwhile closes it as the call ends (the device and the driver
    // released): no handle is handed out.
    const OwedWorkDone done = call.End();
    if (status == SANE_STATUS_GOOD && done.Freed(*handle)) {
        *handle = nullptr;
        status = SANE_STATUS_CANCELLED;
    }
    DBG(DBG_ENTRY, "<=sane_open(), status = %s\n", get_error_string(status));
    return status;
}

void CloseHoldingMark(Kwellan_Scanner *s)
{
    DBG(DBG_ENTRY, "=>sane_close()\n");
    // Calls that begin from here on leave the handle alone; those under way
    // on other threads end soon, and so do the job's late commands.
    RaiseCancel(s);
    WaitForOtherCalls();
    while (!EnterPageCall(s))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PassCallEdge(CallEdge::kCloseEndsJob);
    TakeOwedCancel(s);
    EndJob(s);
    ClosePageCall();
    // From here on a sane_cancel finds no open handle; those that found it
    // end before it is freed.
    g_pCurrentScanner = nullptr;
    WaitForOtherCancels();
    ClosePageReadyPipe(s);
    TerminateLibraries(s);
    ReleaseHandle(s);
    FreeLLD();
    FreeLumenforge();
    DBG(DBG_ENTRY, "<=sane_close()\n");
}

void BackendClose(SANE_Handle handle)
{
    HandleCall call;
    if (call.Interrupts()) {
        // A signal handler that interrupted a call of this thread (or this
        // very close): that call cannot end while the handler waits for it,
        // so it ends the job and closes the handle once it returns.
        call.OweToInterruptedCall(kCloseOwed, handle);
        return;
    }
    Kwellan_Scanner *s = static_cast<Kwellan_Scanner *>(handle);
    if (s == nullptr || s != g_pCurrentScanner.load()) {
        DBG(1, "sane_close: not the open handle\n");
        return;
    }
    CloseMark mark;
    if (!mark.Taken()) {
        DBG(DBG_ENTRY, "sane_close: the handle is being closed already\n");
        call.StepAsideWhileClosing();
        return;
    }
    // Another close may have ended between the look and the mark.
    if (s == g_pCurrentScanner.load())
        CloseHoldingMark(s);
}

// The exported SANE entry points. Each standard name and its prefixed twin
// call the same internal function; nothing inside the backend calls an
// exported sane_* name (libsane exports those names too). No exception
// leaves an entry point.
#include "BackendDebug.h"
#include "DeviceDiscovery.h"
#include "mardosk_qtxseries.h"

#include <new>

// Declares each exported function with C linkage, so the symbol carries the plain SANE name, and
// with default visibility, so it stays exported even when the rest of the library is built with
// hidden symbols.
#define QTX_SANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs one status-returning backend call and turns any exception into a status, so none crosses
// the C boundary: std::bad_alloc becomes SANE_STATUS_NO_MEM and anything else
// SANE_STATUS_IO_ERROR, each logged at level 1 with the entry's SANE name. The catch order
// matters, since a catch-all placed first would swallow bad_alloc too.
template <typename Body>
SANE_Status GuardStatus(const char *entry, Body &&body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        // Out of memory is kept apart from other failures so the front-end can tell a resource
        // shortage from a device or internal error.
        DBG(1, "%s: out of memory\n", entry);
        return SANE_STATUS_NO_MEM;
    } catch (...) {
        DBG(1, "%s: internal failure\n", entry);
        return SANE_STATUS_IO_ERROR;
    }
}

// The void counterpart of GuardStatus: sane_exit, sane_close and sane_cancel have no status to
// report, so an exception is only logged and the call returns normally.
template <typename Body>
void GuardVoid(const char *entry, Body &&body) noexcept
{
    try {
        body();
    } catch (...) {
        DBG(1, "%s: internal failure\n", entry);
    }
}

// Each wrapper names its entry with the standard sane_* spelling in the log, whichever exported
// name was called. It captures its arguments by reference, which holds because the lambda runs
// before the wrapper returns.
SANE_Status Init(SANE_Int *version_code, SANE_Auth_Callback authorize)
{
    return GuardStatus("sane_init", [&] { return BackendInit(version_code, authorize); });
}

SANE_Status GetDevices(const SANE_Device ***device_list, SANE_Bool local_only)
{
    return GuardStatus("sane_get_devices", [&] { return BackendGetDevices(device_list, local_only); });
}

void Exit()
{
    GuardVoid("sane_exit", [] { BackendExit(); });
}

SANE_Status Open(SANE_String_Const devicename, SANE_Handle *handle)
{
    return GuardStatus("sane_open", [&] { return BackendOpen(devicename, handle); });
}

void Close(SANE_Handle handle)
{
    GuardVoid("sane_close", [&] { BackendClose(handle); });
}

// Not routed through GuardStatus because it returns a pointer, not a status: any exception,
// bad_alloc included, yields nullptr, the same answer the SANE interface gives for an option it
// cannot describe.
const SANE_Option_Descriptor *GetOptionDescriptor(SANE_Handle handle, SANE_Int option)
{
    try {
        return BackendGetOptionDescriptor(handle, option);
    } catch (...) {
        DBG(1, "sane_get_option_descriptor: internal failure\n");
        return nullptr;
    }
}

SANE_Status ControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value, SANE_Int *info)
{
    return GuardStatus("sane_control_option",
                       [&] { return BackendControlOption(handle, option, action, value, info); });
}

SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters *params)
{
    return GuardStatus("sane_get_parameters", [&] { return BackendGetParameters(handle, params); });
}

SANE_Status Start(SANE_Handle handle)
{
    return GuardStatus("sane_start", [&] { return BackendStart(handle); });
}

SANE_Status Read(SANE_Handle handle, SANE_Byte *data, SANE_Int max_length, SANE_Int *length)
{
    return GuardStatus("sane_read", [&] { return BackendRead(handle, data, max_length, length); });
}

void Cancel(SANE_Handle handle)
{
    GuardVoid("sane_cancel", [&] { BackendCancel(handle); });
}

SANE_Status SetIoMode(SANE_Handle handle, SANE_Bool non_blocking)
{
    return GuardStatus("sane_set_io_mode", [&] { return BackendSetIoMode(handle, non_blocking); });
}

SANE_Status GetSelectFd(SANE_Handle handle, SANE_Int *fd)
{
    return GuardStatus("sane_get_select_fd", [&] { return BackendGetSelectFd(handle, fd); });
}

}  // namespace

// Standard names.
QTX_SANE_EXPORT SANE_Status sane_init(SANE_Int *version_code, SANE_Auth_Callback authorize)
{
    // Each standard name forwards to the same internal wrapper as its prefixed twin, so both
    // spellings share one guard and one log name.
    return Init(version_code, authorize);
}
// sane_exit and the other void entries rely on GuardVoid inside their wrapper, so they need no try
// block here.
QTX_SANE_EXPORT void sane_exit(void) { Exit(); }
QTX_SANE_EXPORT SANE_Status sane_get_devices(const SANE_Device ***device_list, SANE_Bool local_only)
{
    return GetDevices(device_list, local_only);
}
QTX_SANE_EXPORT SANE_Status sane_open(SANE_String_Const devicename, SANE_Handle *handle)
{
    return Open(devicename, handle);
}
QTX_SANE_EXPORT void sane_close(SANE_Handle handle) { Close(handle); }
QTX_SANE_EXPORT const SANE_Option_Descriptor *sane_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    return GetOptionDescriptor(handle, option);
}
QTX_SANE_EXPORT SANE_Status sane_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                                void *value, SANE_Int *info)
{
    return ControlOption(handle, option, action, value, info);
}
QTX_SANE_EXPORT SANE_Status sane_get_parameters(SANE_Handle handle, SANE_Parameters *params)
{
    return GetParameters(handle, params);
}
QTX_SANE_EXPORT SANE_Status sane_start(SANE_Handle handle) { return Start(handle); }
QTX_SANE_EXPORT SANE_Status sane_read(SANE_Handle handle, SANE_Byte *data, SANE_Int max_length, SANE_Int *length)
{
    return Read(handle, data, max_length, length);
}
QTX_SANE_EXPORT void sane_cancel(SANE_Handle handle) { Cancel(handle); }
QTX_SANE_EXPORT SANE_Status sane_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking)
{
    return SetIoMode(handle, non_blocking);
}
QTX_SANE_EXPORT SANE_Status sane_get_select_fd(SANE_Handle handle, SANE_Int *fd) { return GetSelectFd(handle, fd); }

// Prefixed twins, which libsane's loader looks up.
QTX_SANE_EXPORT SANE_Status sane_mardosk_qtxseries_init(SANE_Int *version_code, SANE_Auth_Callback authorize)
{
    // The twins take the same arguments in the same order as the standard names and call the same
    // wrappers, so a front-end gets the same results and the same log lines through either set.
    return Init(version_code, authorize);
}
QTX_SANE_EXPORT void sane_mardosk_qtxseries_exit(void) { Exit(); }
QTX_SANE_EXPORT SANE_Status sane_mardosk_qtxseries_get_devices(const SANE_Device ***device_list,
                                                               SANE_Bool local_only)
{
    return GetDevices(device_list, local_only);
}
QTX_SANE_EXPORT SANE_Status sane_mardosk_qtxseries_open(SANE_String_Const devicename, SANE_Handle *handle)
{
    return Open(devicename, handle);
}
QTX_SANE_EXPORT void sane_mardosk_qtxseries_close(SANE_Handle handle) { Close(handle); }
QTX_SANE_EXPORT const SANE_Option_Descriptor *sane_mardosk_qtxseries_get_option_descriptor(SANE_Handle handle,
                                                                                           SANE_Int option)
{
    return GetOptionDescriptor(handle, option);
}
QTX_SANE_EXPORT SANE_Status sane_mardosk_qtxseries_control_option(SANE_Handle handle, SANE_Int option,
                                                                  SANE_Action action, void *value,
                                                                  SANE_Int *info)
{
    return ControlOption(handle, option, action, value, info);
}
QTX_SANE_EXPORT SANE_Status sane_mardosk_qtxseries_get_parameters(SANE_Handle handle, SANE_Parameters *params)
{
    return GetParameters(handle, params);
}
QTX_SANE_EXPORT SANE_Status sane_mardosk_qtxseries_start(SANE_Handle handle) { return Start(handle); }
QTX_SANE_EXPORT SANE_Status sane_mardosk_qtxseries_read(SANE_Handle handle, SANE_Byte *data, SANE_Int max_length,
                                                        SANE_Int *length)
{
    return Read(handle, data, max_length, length);
}
QTX_SANE_EXPORT void sane_mardosk_qtxseries_cancel(SANE_Handle handle) { Cancel(handle); }
QTX_SANE_EXPORT SANE_Status sane_mardosk_qtxseries_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking)
{
    return SetIoMode(handle, non_blocking);
}
QTX_SANE_EXPORT SANE_Status sane_mardosk_qtxseries_get_select_fd(SANE_Handle handle, SANE_Int *fd)
{
    // A twin's failure is logged under the standard name, for example "sane_get_select_fd:
    // internal failure", since the wrapper passes that literal text.
    return GetSelectFd(handle, fd);
}

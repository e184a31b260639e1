/*
 * Builds the default search lists, and keeps one static, mutable copy made on first use, so a
 * change through the returned reference holds for every later caller.
 */
#include "BackendPaths.h"

BackendPaths DefaultBackendPaths()
{
    BackendPaths paths;
    paths.deviceListFiles = {"/usr/local/etc/sane.d/DeviceList.conf", "/etc/sane.d/DeviceList.conf"};
    paths.usbIdsFiles = {"/usr/share/usb.ids", "/usr/share/misc/usb.ids", "/usr/share/hwdata/usb.ids"};
    paths.libraryFolders = {"/usr/local/lib/sane/", "/usr/lib/sane/"};
    paths.drvLogFolder = "/tmp/DrvLog";
    return paths;
}

BackendPaths &ActiveBackendPaths()
{
    static BackendPaths paths = DefaultBackendPaths();
    return paths;
}

// The fixed places the backend reads: the device list file, usb.ids, the
// folders of the driver and image libraries, and the driver's debug folder.
// Unit tests point them at test folders; the product never changes them.
#pragma once

#include <string>
#include <vector>

struct BackendPaths {
    std::vector<std::string> deviceListFiles; // first that opens wins
    std::vector<std::string> usbIdsFiles;     // first that opens wins
    std::vector<std::string> libraryFolders;  // searched in order, each ends in "/"
    std::string drvLogFolder;                 // switches the image library's logging on
};

BackendPaths DefaultBackendPaths();

// The paths in use.
BackendPaths &ActiveBackendPaths();

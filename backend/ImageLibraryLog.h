// Switching the image library's logging on at open.
#pragma once

// When the driver's debug folder is present and trusted, or the backend's
// debug level is at least 1: the image library logs (level 2 with image
// dumps) into "<home>/LF_LOG/".
void SwitchImageLibraryLogOn();

// The debug folder exists as a real directory, owned by the user or root,
// and not writable by group or others.
bool IsTrustedDebugFolder(const char *path);

// The stage lists of the base model. The window-descriptor code builds
// them from the device scan parameters; until it does, the lists stay
// empty, so the line pipeline passes the device's data on unchanged.
#include "device/Scanner.h"

bool CScanner::InitializeImageVariables(CScannerManagerScannerItem *)
{
    m_ImageStages = {};
    return true;
}

bool CScanner::InitializeBackgroundVariables(CScannerManagerScannerItem *)
{
    m_BackgroundStages = {};
    return true;
}

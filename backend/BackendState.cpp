/*
 * Defines the backend's shared globals (device list, current device and scanner, driver handles)
 * and frees the current device record with its strings.
 */
#include "mardosk_qtxseries.h"

#include <cstdlib>

SANE_Device **g_pDeviceList = nullptr;
uint32_t g_NumOfDevices = 0;
Kwellan_Device *g_pCurrentDev = nullptr;
std::atomic<Kwellan_Scanner *> g_pCurrentScanner{nullptr};
uint32_t g_HDevice = 0;
int g_bNewKwApi = 0;
void *g_hDLL = nullptr;
void *g_hLumenforgeLib = nullptr;

void FreeCurrentDevice()
{
    if (g_pCurrentDev == nullptr)
        return;
    // Each string and each colour and source list entry is released with free, so they must come
    // from malloc-family allocation such as strdup, while the record itself goes with delete.
    std::free(const_cast<char *>(g_pCurrentDev->sane.name));
    std::free(const_cast<char *>(g_pCurrentDev->sane.vendor));
    std::free(const_cast<char *>(g_pCurrentDev->sane.model));
    std::free(const_cast<char *>(g_pCurrentDev->sane.type));
    for (SANE_String_Const name : g_pCurrentDev->color_list)
        std::free(const_cast<char *>(name));
    for (SANE_String_Const name : g_pCurrentDev->source_list)
        std::free(const_cast<char *>(name));
    delete g_pCurrentDev;
    // Cleared so that a second call finds nothing and returns at once.
    g_pCurrentDev = nullptr;
}

/*
 * Prepares each OpenTest: it resets the driver, image-library and legacy doubles, gives the driver
 * double TypicalAbility, starts the backend again, links the doubles into library folder 0 and
 * writes a device list that names three of them. TearDown ends the backend, then expects both
 * library handles released and as many image-library terminations as initializations. The helpers
 * list the bus in usb_, open a device into handle_ and set its options, so they must run after
 * SetUp.
 */
#include "OpenFixture.h"

#include "BackendDebug.h"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

DEVICEABILITY_VER200 TypicalAbility()
{
    DEVICEABILITY_VER200 a = {};
    a.BaseRes = 300;
    a.OpticalRes = 600;
    a.MinimumRes = 100;
    a.FlatbedMaxWidth = 2550;
    a.FlatbedMaxLength = 3508;
    a.ADFMaxWidth = 2550;
    a.ADFMaxLength = 4200;
    a.DeviceType = 0x80 | 0x04;
    a.LineartPixelBound = 8;
    a.GrayPixelBound = 1;
    a.ColorPixelBound = 1;
    a.ScannerCapability0 = 0x1;
    return a;
}

void OpenTest::SetUp()
{
    BackendPathsTest::SetUp();
    mockdrv::Reset();
    mocklf::Reset();
    mocklegacy::Reset();
    mockdrv::SetAbility(TypicalAbility());
    // A test before may have ended the backend, as a front-end's sane_exit.
    ASSERT_EQ(BackendInit(nullptr, nullptr), SANE_STATUS_GOOD);
    // Set after BackendInit, so the tests start with this level whatever the init leaves.
    g_DebugLevel = 0;
    for (const std::string &folder : ActiveBackendPaths().libraryFolders)
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    InstallLibrary(0, "qtx-mock.so", MOCK_DRIVER_PATH);
    InstallLibrary(0, "qtx-legacy.so", MOCK_LEGACY_PATH);
    InstallLibrary(0, "qtx-legacy-notune.so", MOCK_LEGACY_WITHOUT_TUNE_PATH);
    InstallLibrary(0, "libLumenforge.so.0.0.0", MOCK_LUMENFORGE_PATH);
    WriteDeviceList("qtx-mock 0x3F1D 0x0A01 Sheetfed scanner\n"
                    "qtx-legacy 0x3F1D 0x0B01 Legacy scanner\n"
                    "qtx-legacy-notune 0x3F1D 0x0B02 Legacy scanner\n");
}

void OpenTest::TearDown()
{
    BackendExit();
    EXPECT_EQ(g_hDLL, nullptr);
    EXPECT_EQ(g_hLumenforgeLib, nullptr);
    EXPECT_EQ(mocklf::InitializeCount(), mocklf::TerminateCount());
    mockdrv::Reset();
    BackendPathsTest::TearDown();
}

void OpenTest::InstallLibrary(int folder, const std::string &name, const std::string &target)
{
    std::string link = ActiveBackendPaths().libraryFolders[folder] + name;
    // symlink fails on an existing path, so a link left from before is removed first.
    unlink(link.c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

void OpenTest::ListDevices()
{
    ASSERT_EQ(BuildDeviceList(usb_.head()), SANE_STATUS_GOOD);
}

Kwellan_Scanner *OpenTest::OpenOrFail(const std::string &name)
{
    // EXPECT rather than ASSERT: the handle is returned even on failure, null if the open never
    // set it.
    EXPECT_EQ(BackendOpen(name.c_str(), &handle_), SANE_STATUS_GOOD);
    return static_cast<Kwellan_Scanner *>(handle_);
}

void OpenTest::SetWord(int option, SANE_Word value)
{
    ASSERT_EQ(BackendControlOption(handle_, option, SANE_ACTION_SET_VALUE, &value, nullptr), SANE_STATUS_GOOD);
}

void OpenTest::SetString(int option, const char *text)
{
    // At most 31 characters are copied into the zeroed buffer, so the text always ends in a
    // terminator and longer text is cut.
    char value[32] = {};
    std::strncpy(value, text, sizeof value - 1);
    ASSERT_EQ(BackendControlOption(handle_, option, SANE_ACTION_SET_VALUE, value, nullptr), SANE_STATUS_GOOD);
}

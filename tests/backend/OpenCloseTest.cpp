// sane_open and sane_close against the doubles of the driver and image
// libraries: loading and binding, the order of the calls, the undo of a
// failed open, the image library's log switch and the device choice.
#include "DriverBinding.h"
#include "LumenforgeBinding.h"
#include "BackendDebug.h"
#include "OpenFixture.h"
#include "Status.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

using Names = std::vector<std::string>;

// An open is refused with SANE_STATUS_INVAL both before any device list exists and for a name
// missing from the last list. The refusal comes before any driver call, any image library start
// and any driver library load, so g_hDLL stays null.
TEST_F(OpenTest, NameNotInTheLastListIsRefused)
{
    EXPECT_EQ(BackendOpen("libusb:001:005", &handle_), SANE_STATUS_INVAL);  // no list yet
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    EXPECT_EQ(BackendOpen("libusb:001:006", &handle_), SANE_STATUS_INVAL);
    EXPECT_EQ(handle_, nullptr);
    EXPECT_TRUE(mockdrv::Calls().empty());
    EXPECT_EQ(mocklf::InitializeCount(), 0);
    EXPECT_EQ(g_hDLL, nullptr);
}

// The open makes exactly three driver calls in a fixed order, and the close reverses all of it.
// The driver is terminated last, the image library is terminated once, both library handles are
// cleared and the bound function pointers are reset to null.
TEST_F(OpenTest, OpensInOrderAndCloseUndoesIt)
{
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    Kwellan_Scanner *s = OpenOrFail("libusb:001:005");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_pCurrentScanner, s);
    EXPECT_EQ(g_bNewKwApi, 1);
    EXPECT_STREQ(g_pCurrentDev->sane.model, "qtx-mock");
    EXPECT_EQ(mockdrv::CallNames(), (Names{"KWInitializeDriver", "KWInitializeDevice", "KWGetDeviceAbility"}));
    // One scanner: the driver opens its first device, by no name.
    EXPECT_EQ(mockdrv::LastOpenedName(), "(null)");
    // The first logged call, KWInitializeDriver, must carry this apid text. The check searches the
    // log string rather than reading a field.
    EXPECT_NE(mockdrv::Calls()[0].find("apid=0x5154A001"), std::string::npos);
    EXPECT_EQ(mocklf::InitializeCount(), 1);
    EXPECT_EQ(mocklf::LastInitializeText(), "mardosk_qtxseries");
    EXPECT_TRUE(s->initialize_driver);
    EXPECT_TRUE(s->initialize_ip_driver);
    EXPECT_EQ(s->pipe, -1);
    // The braces make this line compile only if BaseRes converts to uint16_t without narrowing.
    EXPECT_EQ(uint16_t{s->newAbility.BaseRes}, 300);
    EXPECT_STREQ(s->newAbility.pVendorName, "Mock Vendor");
    // Spot-checks the four gamma tables at one index: each must map 200 to 200 after the open.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s->gamma_table[k][200], 200);

    BackendClose(handle_);
    EXPECT_EQ(g_pCurrentScanner, nullptr);
    EXPECT_EQ(mockdrv::CallNames().back(), "KWTerminateDriver");
    EXPECT_EQ(mocklf::TerminateCount(), 1);
    EXPECT_EQ(g_hDLL, nullptr);
    EXPECT_EQ(g_hLumenforgeLib, nullptr);
    // Unloaded means unbound: the wrappers answer ERR_ILLEGALDATA.
    EXPECT_EQ(pfnKWStartScan, nullptr);
    EXPECT_EQ(LF_InitializeLib(), ERR_ILLEGALDATA);
    EXPECT_EQ(LF_FreeMemory(nullptr), ERR_ILLEGALDATA);
}

// With an empty name and a single listed device at 001:007, the current device reports its name in
// the libusb:bus:device form used by the list.
TEST_F(OpenTest, EmptyNameOpensTheFirstListedDevice)
{
    usb_.Add("001", "007", kVendor, kMockProduct);
    ListDevices();
    EXPECT_EQ(BackendOpen("", &handle_), SANE_STATUS_GOOD);
    EXPECT_STREQ(g_pCurrentDev->sane.name, "libusb:001:007");
}

TEST_F(OpenTest, DriverInBothFoldersIsTakenFromTheFirst)
{
    // /usr/local/lib/sane holds the KW double, /usr/lib/sane a legacy one.
    InstallLibrary(1, "qtx-mock.so", MOCK_LEGACY_PATH);
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    OpenOrFail();
    // A value of 1 shows the KW interface was chosen. The empty legacy log shows the library in
    // the second folder was never called.
    EXPECT_EQ(g_bNewKwApi, 1);
    EXPECT_FALSE(mockdrv::Calls().empty());
    EXPECT_TRUE(mocklegacy::Calls().empty());
}

TEST_F(OpenTest, DriverOnlyInTheSecondFolderIsFound)
{
    InstallLibrary(1, "qtx-second.so", MOCK_DRIVER_PATH);
    // Rewrites the device list so the listed product names qtx-second, a library that exists only
    // in the second folder.
    WriteDeviceList("qtx-second 0x3F1D 0x0A01 T\n");
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    OpenOrFail();
    EXPECT_EQ(mockdrv::CallNames().front(), "KWInitializeDriver");
}

TEST_F(OpenTest, MissingLibrariesFailTheOpenAndUnloadWhatWasLoaded)
{
    // The first device is listed under qtx-absent, which no folder holds, so its open fails with
    // an I/O error.
    WriteDeviceList("qtx-absent 0x3F1D 0x0A01 T\nqtx-mock 0x3F1D 0x0A02 T\n");
    usb_.Add("001", "005", kVendor, kMockProduct);
    usb_.Add("001", "006", kVendor, 0x0A02);
    ListDevices();
    EXPECT_EQ(BackendOpen("libusb:001:005", &handle_), SANE_STATUS_IO_ERROR);

    // The second device maps to qtx-mock, which is present. Deleting the image library from the
    // first library folder still fails that open, leaves no driver library loaded and makes no
    // driver call.
    std::string lumenforge = ActiveBackendPaths().libraryFolders[0] + "libLumenforge.so.0.0.0";
    ASSERT_EQ(unlink(lumenforge.c_str()), 0);
    EXPECT_EQ(BackendOpen("libusb:001:006", &handle_), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(g_hDLL, nullptr);
    EXPECT_EQ(handle_, nullptr);
    EXPECT_TRUE(mockdrv::Calls().empty());
}

TEST_F(OpenTest, LibraryWithoutKWInitializeDriverIsALegacyDriver)
{
    SCANNERABILITYEX ability = {};
    // Legacy widths are in 1/300 inch. For example, 2550 is 8.5 inch or 215.9 mm, which
    // x_range.max holds in SANE fixed point as 215.9 × 65536 ≈ 14149222.
    ability.FlatbedMaxWidth = 2550;
    ability.FlatbedMaxLength = 3508;
    ability.ADFMaxWidth = 2480;
    ability.ADFMaxLength = 4200;
    ability.OpticalRes = 600;
    ability.ScanMethod = 0x80 | 0x04 | 0x40 | 0x100 | 0x200;
    ability.ScannerCapability2 = 1u << 26;
    mocklegacy::SetAbilityEx(ability);
    // Tags 1 and 2 feed the top overscan range, scaled by the optical resolution of 600.
    mocklegacy::SetTagValue(1, 120);
    mocklegacy::SetTagValue(2, 60);
    usb_.Add("001", "005", kVendor, kLegacyProduct);
    ListDevices();
    Kwellan_Scanner *s = OpenOrFail();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_bNewKwApi, 0);
    // A KW name in the library does not make it a KW driver.
    EXPECT_EQ(mocklegacy::CallNames(),
              (Names{"InitializeDriver", "InitializeScanner", "GetScannerAbility", "GetScannerAbilityEx",
                     "GeneralOperation", "GeneralOperation", "GeneralOperation", "GeneralOperation"}));
    EXPECT_EQ(mocklegacy::Calls()[4], "GeneralOperation(op=1,tag=1,type=7,count=1)");
    EXPECT_TRUE(s->bSupportVertOverScan);
    EXPECT_FALSE(s->bSupportHorzOverScan);
    // Worked through: 120/600 = 0.2, times 65536 is 13107.2, which stores as 13107. The minimum is
    // negated: 60/600 × −65536 = −6553.6, which truncates to −6553.
    EXPECT_EQ(s->hw->overscan_top_range.max, static_cast<SANE_Word>(120 / 600.0 * 65536));
    EXPECT_EQ(s->hw->overscan_top_range.min, static_cast<SANE_Word>(60 / 600.0 * -65536));
    // Flatbed and duplex; bits 0x100 and 0x200 take front and rear away.
    const SANE_String_Const *sources = s->hw->source_list;
    // Sources are listed flatbed first, then the ADF entries. The list ends with a null entry.
    EXPECT_STREQ(sources[0], "Flatbed");
    EXPECT_STREQ(sources[1], "ADF Duplex");
    EXPECT_STREQ(sources[2], "ADF Front");  // bit 0x40
    EXPECT_EQ(sources[3], nullptr);
    EXPECT_STREQ(s->hw->ultrasonic_status_list[1], "Enable");
    // Legacy sizes are in 1/300 inch.
    EXPECT_EQ(s->hw->x_range.max, static_cast<SANE_Word>(2550 * 25.4 / 300 * 65536));

    BackendClose(handle_);
    EXPECT_EQ(mocklegacy::CallNames().back(), "TerminateDriver");
}

TEST_F(OpenTest, LegacyDriverWithoutTuneScanLengthReadsNoOverscan)
{
    // The double's ability is all zeros: no optical resolution, which only
    // overscan reads would need.
    usb_.Add("001", "005", kVendor, kLegacyNoTuneProduct);
    ListDevices();
    Kwellan_Scanner *s = OpenOrFail();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_bNewKwApi, 0);
    EXPECT_FALSE(s->bSupportVertOverScan);
    // For this product the legacy double has no TuneScanLength, so the pointer stays unbound and
    // no overscan range is offered.
    EXPECT_EQ(pfnTuneScanLength, nullptr);
    // ScanMethod 0: front and rear (bits 0x100 and 0x200 clear).
    EXPECT_STREQ(s->hw->source_list[0], "ADF Front");
    EXPECT_STREQ(s->hw->source_list[1], "ADF Rear");
    // The ultrasonic list holds a single entry here; its second slot is the terminating null.
    EXPECT_EQ(s->hw->ultrasonic_status_list[1], nullptr);
}

TEST_F(OpenTest, LegacyFailureIsReadBackFromTheDriver)
{
    // A scripted 0 from InitializeScanner counts as a failure here. The status reported afterwards
    // comes from the driver's last status: 2014 must map to SANE_STATUS_COVER_OPEN, and the driver
    // is still terminated.
    mocklegacy::PushResult("InitializeScanner", 0);
    mocklegacy::SetLastStatus(2014);
    usb_.Add("001", "005", kVendor, kLegacyProduct);
    ListDevices();
    EXPECT_EQ(BackendOpen("", &handle_), SANE_STATUS_COVER_OPEN);
    EXPECT_EQ(mocklegacy::CallNames().back(), "TerminateDriver");
}

TEST_F(OpenTest, OverscanLimitsAreReadAsPairs)
{
    DEVICEABILITY_VER200 a = TypicalAbility();
    // Both capability bits are set, so vertical and horizontal overscan are read: eight tag reads
    // that follow the three open calls.
    a.ScannerCapability1 = 0x100000 | 0x80000;
    mockdrv::SetAbility(a);
    for (DWORD tag = 1; tag <= 8; ++tag)
        mockdrv::SetTagValue(tag, static_cast<uint16_t>(100 * tag));
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    Kwellan_Scanner *s = OpenOrFail();
    ASSERT_NE(s, nullptr);
    std::vector<std::string> calls = mockdrv::Calls();
    // Each tag t is read by one GeneralOperation call placed at index 2 + t of the log, after the
    // three open calls.
    ASSERT_EQ(calls.size(), 3u + 8u);
    for (int tag = 1; tag <= 8; ++tag)
        EXPECT_NE(calls[2 + tag].find("op=1,tag=" + std::to_string(tag) + ",type=7,count=1"), std::string::npos);
    EXPECT_TRUE(s->bSupportVertOverScan);
    EXPECT_TRUE(s->bSupportHorzOverScan);
    const SANE_Range &right = s->hw->overscan_right_range;
    // Tags 7 and 8 form the right-hand pair. The maximum is 700/600 × 65536 ≈ 76458.7, stored as
    // 76458. The minimum is 800/600 × −65536 ≈ −87381.3, stored as −87381.
    EXPECT_EQ(right.max, static_cast<SANE_Word>(700 / 600.0 * 65536));
    EXPECT_EQ(right.min, static_cast<SANE_Word>(800 / 600.0 * -65536));
    // The quant is 0.01 in SANE fixed point: 0.01 × 65536 = 655.36, stored as 655.
    EXPECT_EQ(right.quant, 655);
    EXPECT_EQ(s->hw->overscan_top_range.max, static_cast<SANE_Word>(100 / 600.0 * 65536));
}

TEST_F(OpenTest, FailedOverscanReadFailsTheOpenAndUndoesIt)
{
    DEVICEABILITY_VER200 a = TypicalAbility();
    a.ScannerCapability1 = 0x100000;
    mockdrv::SetAbility(a);
    mockdrv::PushResult("KWGeneralOperation", 0);
    // The first overscan read succeeds and the second returns −2013, which must surface as
    // SANE_STATUS_JAMMED.
    mockdrv::PushResult("KWGeneralOperation", -2013);
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    EXPECT_EQ(BackendOpen("", &handle_), SANE_STATUS_JAMMED);
    EXPECT_EQ(handle_, nullptr);
    EXPECT_EQ(g_pCurrentScanner, nullptr);
    EXPECT_EQ(g_hDLL, nullptr);
    EXPECT_EQ(g_hLumenforgeLib, nullptr);
    // The image library was started once and stopped once, so the undo path releases what the open
    // had acquired before it failed.
    EXPECT_EQ(mocklf::InitializeCount(), 1);
    EXPECT_EQ(mocklf::TerminateCount(), 1);
    EXPECT_EQ(mockdrv::CallNames().back(), "KWTerminateDriver");

    // The failed open blocks nothing.
    Kwellan_Scanner *s = OpenOrFail();
    EXPECT_NE(s, nullptr);
}

// Names one driver call to fail, the result it returns and the SANE status that sane_open must
// report for it.
struct DriverFailure {
    const char *call;
    KWLONG result;
    SANE_Status status;
};

class OpenDriverFailure : public OpenTest, public ::testing::WithParamInterface<DriverFailure> {};

TEST_P(OpenDriverFailure, MapsTheStatusAndLeavesNothingOpen)
{
    mockdrv::PushResult(GetParam().call, GetParam().result);
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    EXPECT_EQ(BackendOpen("", &handle_), GetParam().status);
    EXPECT_EQ(g_pCurrentScanner, nullptr);
    // Equal start and stop counts show that any image library start was matched by a stop.
    EXPECT_EQ(mocklf::InitializeCount(), mocklf::TerminateCount());
    bool terminated = mockdrv::CallNames().back() == "KWTerminateDriver";
    // A driver that never started is not terminated.
    EXPECT_EQ(terminated, std::string(GetParam().call) != "KWInitializeDriver");
}

// Each case fails a later step of the open. Only the first case leaves the driver uninitialised,
// so it is the only one without a KWTerminateDriver call.
INSTANTIATE_TEST_SUITE_P(Calls, OpenDriverFailure,
                         ::testing::Values(DriverFailure{"KWInitializeDriver", -2006, SANE_STATUS_NO_MEM},
                                           DriverFailure{"KWInitializeDevice", -2019, SANE_STATUS_INVAL},
                                           DriverFailure{"KWGetDeviceAbility", -2001, SANE_STATUS_DEVICE_BUSY}));

TEST_F(OpenTest, ImageLibraryThatFailsToStartFailsTheOpen)
{
    // The image library starts before any driver call, so its failure leaves the driver log empty.
    mocklf::SetInitializeResult(ERR_LOWMEMORY);
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    EXPECT_EQ(BackendOpen("", &handle_), SANE_STATUS_IO_ERROR);
    EXPECT_TRUE(mockdrv::Calls().empty());
    EXPECT_EQ(mocklf::TerminateCount(), 0);  // it never started
    // Clears the scripted ERR_LOWMEMORY so it does not remain in effect after this test.
    mocklf::Reset();
}

struct AbilityCase {
    const char *name;
    uint16_t baseRes;
    uint16_t opticalRes;
    DWORD deviceType;
};

class OpenRefusedAbility : public OpenTest, public ::testing::WithParamInterface<AbilityCase> {};

// A base resolution of zero, an optical resolution of zero or a device type that yields no source
// each refuse the open as an I/O error, with no scanner left current.
TEST_P(OpenRefusedAbility, IsAnIoError)
{
    DEVICEABILITY_VER200 a = TypicalAbility();
    a.BaseRes = GetParam().baseRes;
    a.OpticalRes = GetParam().opticalRes;
    a.DeviceType = GetParam().deviceType;
    mockdrv::SetAbility(a);
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    EXPECT_EQ(BackendOpen("", &handle_), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(g_pCurrentScanner, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenRefusedAbility,
                         ::testing::Values(AbilityCase{"BaseResZero", 0, 600, 0x84},
                                           AbilityCase{"OpticalResZero", 300, 0, 0x84},
                                           AbilityCase{"NoSource", 300, 600, 0x02}),
                         [](const ::testing::TestParamInfo<AbilityCase> &info) { return info.param.name; });

struct SourceCase {
    DWORD deviceType;
    Names sources;
};

class OpenSources : public OpenTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(OpenSources, FollowTheDeviceType)
{
    DEVICEABILITY_VER200 a = TypicalAbility();
    a.DeviceType = GetParam().deviceType;
    mockdrv::SetAbility(a);
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    Kwellan_Scanner *s = OpenOrFail();
    ASSERT_NE(s, nullptr);
    Names sources;
    // The source list ends with a null entry. The selected source after the open must be its first
    // entry.
    for (int i = 0; s->hw->source_list[i] != nullptr; ++i)
        sources.push_back(s->hw->source_list[i]);
    EXPECT_EQ(sources, GetParam().sources);
    EXPECT_STREQ(s->val[OPT_SOURCE].s, GetParam().sources[0].c_str());
}

INSTANTIATE_TEST_SUITE_P(
    DeviceTypes, OpenSources,
    ::testing::Values(SourceCase{0x80 | 0x04 | 0x08, {"Flatbed", "ADF Duplex", "ADF Front", "ADF Rear", "Transparence"}},
                      SourceCase{0x20 | 0x40, {"Flatbed", "ADF Front"}}, SourceCase{0x40, {"ADF Front"}},
                      SourceCase{0x04 | 0x40, {"ADF Duplex", "ADF Front", "ADF Rear"}},
                      SourceCase{0x08, {"Transparence"}}));

TEST_F(OpenTest, UltrasonicChoiceFollowsTheSensor)
{
    DEVICEABILITY_VER200 a = TypicalAbility();
    // With this capability word at zero, only Disable is offered, and it becomes the default
    // value.
    a.ScannerCapability0 = 0;
    mockdrv::SetAbility(a);
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    Kwellan_Scanner *s = OpenOrFail();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->hw->ultrasonic_status_list[0], "Disable");
    EXPECT_EQ(s->hw->ultrasonic_status_list[1], nullptr);
    EXPECT_STREQ(s->val[OPT_ULTRASONIC].s, "Disable");
}

TEST_F(OpenTest, SecondOpenWhileOpenIsBusy)
{
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    Kwellan_Scanner *s = OpenOrFail();
    SANE_Handle second = nullptr;
    // Only one scanner may be open at a time. The second open returns busy, leaves its handle null
    // and does not start the image library again.
    EXPECT_EQ(BackendOpen("", &second), SANE_STATUS_DEVICE_BUSY);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(g_pCurrentScanner, s);
    EXPECT_EQ(mocklf::InitializeCount(), 1);
}

TEST_F(OpenTest, SaneExitClosesAnOpenHandle)
{
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    OpenOrFail();
    // sane_exit closes the open handle itself: it clears both current pointers, terminates the
    // driver and stops the image library.
    BackendExit();
    EXPECT_EQ(g_pCurrentScanner, nullptr);
    EXPECT_EQ(g_pCurrentDev, nullptr);
    EXPECT_EQ(mockdrv::CallNames().back(), "KWTerminateDriver");
    EXPECT_EQ(mocklf::TerminateCount(), 1);
}

TEST_F(OpenTest, CloseOfAStartedJobStopsPageAndJob)
{
    usb_.Add("001", "005", kVendor, kMockProduct);
    ListDevices();
    Kwellan_Scanner *s = OpenOrFail();
    // These flags mimic a started job and page without calling the driver, so the last three
    // logged calls come only from the close.
    s->start_scan_job = SANE_TRUE;
    s->start_scan = SANE_TRUE;
    s->bXferDone = 1;            // the page was delivered,
    s->window_remain_size = 10;  // its output left unread: a cancel
    BackendClose(handle_);
    std::vector<std::string> calls = mockdrv::Calls();
    ASSERT_GE(calls.size(), 3u);
    // The stop is sent with ctrl=1, the cancel form, and is followed by KWStopJob and then the
    // driver's termination.
    EXPECT_NE(calls[calls.size() - 3].find("KWStopScan("), std::string::npos);
    EXPECT_NE(calls[calls.size() - 3].find("ctrl=1"), std::string::npos);
    EXPECT_EQ(mockdrv::CallNames()[calls.size() - 2], "KWStopJob");
    EXPECT_EQ(mockdrv::CallNames().back(), "KWTerminateDriver");
}

// Two listed scanners of the same product, so the open must ask the driver for its device list to
// tell them apart.
class TwoScanners : public OpenTest {
protected:
    void SetUp() override
    {
        OpenTest::SetUp();
        usb_.Add("001", "005", kVendor, kMockProduct);
        usb_.Add("001", "006", kVendor, kMockProduct);
        ListDevices();
    }
};

TEST_F(TwoScanners, TheChosenOneIsOpenedByTheDriversName)
{
    mockdrv::AddDevice("usb:0x3F1D:0x0A01:SN0001", kVendor, kMockProduct, "SN0001");
    mockdrv::AddDevice("usb:0x3F1D:0x0A01:SN0002", kVendor, kMockProduct, "SN0002");
    OpenOrFail("libusb:001:006");
    // KWGetDeviceList is inserted between the driver start and the device start.
    EXPECT_EQ(mockdrv::CallNames(),
              (Names{"KWInitializeDriver", "KWGetDeviceList", "KWInitializeDevice", "KWGetDeviceAbility"}));
    // Device 001:006 ends up on the second driver entry, and after a close, 001:005 ends up on the
    // first.
    EXPECT_EQ(mockdrv::LastOpenedName(), "usb:0x3F1D:0x0A01:SN0002");
    BackendClose(handle_);
    OpenOrFail("libusb:001:005");
    EXPECT_EQ(mockdrv::LastOpenedName(), "usb:0x3F1D:0x0A01:SN0001");
}

TEST_F(TwoScanners, EqualNamesFailTheOpen)
{
    // Two driver entries with the same name cannot be told apart, so the open fails before any
    // device is opened.
    mockdrv::AddDevice("usb:0x3F1D:0x0A01", kVendor, kMockProduct, "");
    mockdrv::AddDevice("usb:0x3F1D:0x0A01", kVendor, kMockProduct, "");
    EXPECT_EQ(BackendOpen("libusb:001:006", &handle_), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(mockdrv::LastOpenedName(), "");  // nothing was opened
}

TEST_F(TwoScanners, ADeviceTheDriverLeftOutFailsTheOpen)
{
    mockdrv::AddDevice("usb:0x3F1D:0x0A01:SN0001", kVendor, kMockProduct, "SN0001");
    // The second entry has a different product id, so one of the two listed scanners has no
    // matching driver entry and the open fails.
    mockdrv::AddDevice("usb:0x3F1D:0x0A02:SN0009", kVendor, 0x0A02, "SN0009");
    EXPECT_EQ(BackendOpen("libusb:001:005", &handle_), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(g_pCurrentScanner, nullptr);
}

class ImageLibraryLog : public OpenTest {
protected:
    void SetUp() override
    {
        OpenTest::SetUp();
        // HOME is pointed at the fixture's folder so the expected log folder path is known;
        // TearDown restores the saved value.
        const char *home = std::getenv("HOME");
        savedHome_ = home != nullptr ? home : "";
        setenv("HOME", dir_.path().c_str(), 1);
        usb_.Add("001", "005", kVendor, kMockProduct);
        ListDevices();
    }
    void TearDown() override
    {
        setenv("HOME", savedHome_.c_str(), 1);
        OpenTest::TearDown();
    }
    std::string savedHome_;
};

TEST_F(ImageLibraryLog, OffWithoutDebugLevelOrDebugFolder)
{
    OpenOrFail();
    EXPECT_TRUE(mocklf::DebugModeCalls().empty());
}

TEST_F(ImageLibraryLog, OnAtDebugLevelOne)
{
    g_DebugLevel = 1;
    ::testing::internal::CaptureStderr();
    OpenOrFail();
    ::testing::internal::GetCapturedStderr();
    // The level is reset before the ASSERT, so a failing assertion cannot leave debug output
    // switched on for later tests.
    g_DebugLevel = 0;
    std::vector<mocklf::DebugModeCall> calls = mocklf::DebugModeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].level, 0x40000002u);
    // The log folder is LF_LOG/ under HOME, with a trailing slash.
    EXPECT_EQ(calls[0].folder, dir_.path() + "/LF_LOG/");
}

TEST_F(ImageLibraryLog, OnWithATrustedDebugFolderOnly)
{
    const std::string &folder = ActiveBackendPaths().drvLogFolder;
    // A mode of 0755 passed to mkdir is only narrowed by the umask, so the folder stays unwritable
    // by group and others.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    OpenOrFail();
    // The recorded calls accumulate across opens, so each later check expects the count to stay at
    // one.
    EXPECT_EQ(mocklf::DebugModeCalls().size(), 1u);
    BackendClose(handle_);

    // Writable by others: anyone could have made it, so it is ignored.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    OpenOrFail();
    EXPECT_EQ(mocklf::DebugModeCalls().size(), 1u);
    BackendClose(handle_);

    // A symlink to a trusted folder is not the folder.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(rename(folder.c_str(), (folder + "-real").c_str()), 0);
    ASSERT_EQ(symlink((folder + "-real").c_str(), folder.c_str()), 0);
    OpenOrFail();
    EXPECT_EQ(mocklf::DebugModeCalls().size(), 1u);
}

TEST_F(ImageLibraryLog, OverlongHomeIsNotCut)
{
    g_DebugLevel = 1;
    // A HOME of 301 characters leaves logging off rather than being used as a shortened path.
    setenv("HOME", ("/" + std::string(300, 'h')).c_str(), 1);
    ::testing::internal::CaptureStderr();
    OpenOrFail();
    ::testing::internal::GetCapturedStderr();
    g_DebugLevel = 0;
    EXPECT_TRUE(mocklf::DebugModeCalls().empty());
}

}  // namespace

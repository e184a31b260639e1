// The backend's outside input: the device list file, and sane_control_option
// as a front-end or saned drives it. Mode 0 reads a hostile DeviceList.conf
// for the input's ids; mode 1 opens a device (driver and image library
// doubles) and sets, reads and automates options with values of the input
// (words out of range, strings of any bytes, any option number and action).
// Every answer is a SANE status, nothing is written past a value of the
// option's size, and a value that was set reads back inside its constraint.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>

#include "FuzzSupport.h"
#include "OpenFixture.h"

namespace {

struct Setup {
    std::string folder;
    FakeUsbBus usb;
};

void WriteText(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_REQUIRE(f != nullptr);
    FUZZ_REQUIRE(std::fwrite(data, 1, size, f) == size || size == 0);
    FUZZ_REQUIRE(std::fclose(f) == 0);
}

// Once a process: a private folder with the doubles in a library folder, a
// device list naming them and one scanner on the bus.
Setup& TheSetup()
{
    static Setup* setup = [] {
        auto* s = new Setup;
        char folder[] = "/tmp/qtx-fuzz-XXXXXX";
        FUZZ_REQUIRE(mkdtemp(folder) != nullptr);
        s->folder = folder;
        BackendPaths& paths = ActiveBackendPaths();
        paths.deviceListFiles = {s->folder + "/DeviceList.conf"};
        paths.usbIdsFiles = {s->folder + "/usb.ids"};
        paths.libraryFolders = {s->folder + "/lib/"};
        paths.drvLogFolder = s->folder + "/DrvLog";
        FUZZ_REQUIRE(mkdir(paths.libraryFolders[0].c_str(), 0700) == 0);
        FUZZ_REQUIRE(symlink(MOCK_DRIVER_PATH, (paths.libraryFolders[0] + "qtx-mock.so").c_str()) ==
                     0);
        FUZZ_REQUIRE(symlink(MOCK_LUMENFORGE_PATH,
                             (paths.libraryFolders[0] + "libLumenforge.so.0.0.0").c_str()) == 0);
        s->usb.Add("001", "005", 0x3F1D, 0x0A01);
        return s;
    }();
    return *setup;
}

const char kDeviceList[] = "qtx-mock 0x3F1D 0x0A01 Sheetfed scanner\n";

void DeviceListFile(qtxfuzz::ByteReader& in)
{
    const uint16_t vid = in.Take<uint16_t>();
    const uint16_t pid = in.Take<uint16_t>();
    const std::vector<uint8_t> text = in.Rest();
    WriteText(ActiveBackendPaths().deviceListFiles[0], text.data(), text.size());
    char model[kDiscoveryTextSize] = {};
    char type[kDiscoveryTextSize] = {};
    const int found = GetConnectedScannerName(model, type, vid, pid);
    FUZZ_REQUIRE(found == 0 || found == 1);
    FUZZ_REQUIRE(std::memchr(model, '\0', sizeof model) != nullptr);
    FUZZ_REQUIRE(std::memchr(type, '\0', sizeof type) != nullptr);
    if (found == 1)
        FUZZ_REQUIRE(model[0] != '\0' && type[0] != '\0');
}

bool IsSaneStatus(SANE_Status s)
{
    return s >= SANE_STATUS_GOOD && s <= SANE_STATUS_ACCESS_DENIED;
}

// The value a GET answered lies inside the option's constraint.
void CheckInside(const SANE_Option_Descriptor& d, const std::vector<uint8_t>& value)
{
    if (d.type == SANE_TYPE_STRING) {
        FUZZ_REQUIRE(std::memchr(value.data(), '\0', value.size()) != nullptr);
        if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            bool listed = false;
            for (const SANE_String_Const* s = d.constraint.string_list; *s != nullptr; ++s)
                listed =
                    listed || std::strcmp(*s, reinterpret_cast<const char*>(value.data())) == 0;
            FUZZ_REQUIRE(listed);
        }
        return;
    }
    if (d.type != SANE_TYPE_INT && d.type != SANE_TYPE_FIXED)
        return;
    for (size_t i = 0; i + sizeof(SANE_Word) <= value.size(); i += sizeof(SANE_Word)) {
        SANE_Word w;
        std::memcpy(&w, value.data() + i, sizeof w);
        if (d.constraint_type == SANE_CONSTRAINT_RANGE) {
            FUZZ_REQUIRE(w >= d.constraint.range->min && w <= d.constraint.range->max);
        } else if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            bool listed = false;
            for (SANE_Word k = 1; k <= d.constraint.word_list[0]; ++k)
                listed = listed || d.constraint.word_list[k] == w;
            FUZZ_REQUIRE(listed);
        }
    }
}

void ControlOptions(qtxfuzz::ByteReader& in)
{
    WriteText(ActiveBackendPaths().deviceListFiles[0], kDeviceList, sizeof kDeviceList - 1);
    mockdrv::Reset();
    mocklf::Reset();
    mockdrv::SetAbility(TypicalAbility());
    FUZZ_REQUIRE(BuildDeviceList(TheSetup().usb.head()) == SANE_STATUS_GOOD);
    SANE_Handle handle = nullptr;
    FUZZ_REQUIRE(BackendOpen("", &handle) == SANE_STATUS_GOOD);
    const SANE_Option_Descriptor* count = BackendGetOptionDescriptor(handle, 0);
    FUZZ_REQUIRE(count != nullptr);
    SANE_Word options = 0;
    FUZZ_REQUIRE(BackendControlOption(handle, 0, SANE_ACTION_GET_VALUE, &options, nullptr) ==
                 SANE_STATUS_GOOD);

    for (int step = 0; step < 32 && in.Left() > 0; ++step) {
        const SANE_Int option =
            static_cast<SANE_Int>(in.Range(0, static_cast<uint32_t>(options) + 1));
        const auto action = static_cast<SANE_Action>(in.Take<uint8_t>() % 4);
        const SANE_Option_Descriptor* d = BackendGetOptionDescriptor(handle, option);
        const size_t size =
            d != nullptr && d->size > 0 ? static_cast<size_t>(d->size) : sizeof(SANE_Word);
        // The value: the input's next bytes (a count, then the bytes), cut
        // or padded with zeros to the option's size.
        std::vector<uint8_t> value = in.Bytes(in.Take<uint8_t>());
        value.resize(size, 0);
        if (d != nullptr && d->type == SANE_TYPE_STRING)
            value.back() = '\0';
        SANE_Int info = 0;
        const SANE_Status status =
            BackendControlOption(handle, option, action, value.data(), &info);
        if (std::getenv("QTX_FUZZ_VERBOSE") != nullptr)
            std::fprintf(stderr, "option %d action %d: %d\n", option, action, status);
        FUZZ_REQUIRE(IsSaneStatus(status));
        FUZZ_REQUIRE((info & ~(SANE_INFO_INEXACT | SANE_INFO_RELOAD_OPTIONS |
                               SANE_INFO_RELOAD_PARAMS)) == 0);
        if (status != SANE_STATUS_GOOD || d == nullptr || !SANE_OPTION_IS_ACTIVE(d->cap) ||
            d->type == SANE_TYPE_BUTTON || d->type == SANE_TYPE_GROUP)
            continue;
        // What was set (or automated) reads back inside the constraint.
        d = BackendGetOptionDescriptor(handle, option);
        FUZZ_REQUIRE(d != nullptr);
        std::vector<uint8_t> now(d->size > 0 ? static_cast<size_t>(d->size) : sizeof(SANE_Word));
        if (BackendControlOption(handle, option, SANE_ACTION_GET_VALUE, now.data(), nullptr) ==
            SANE_STATUS_GOOD)
            CheckInside(*d, now);
    }
    BackendClose(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TheSetup();
    qtxfuzz::ByteReader in(data, size);
    if ((in.Take<uint8_t>() & 1) == 0)
        DeviceListFile(in);
    else
        ControlOptions(in);
    return 0;
}

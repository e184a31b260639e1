// The bus as libusb 0.1 hosts see it: busses, device objects, descriptors,
// strings and the open / configure / claim steps, with the profile's
// variants.
#include "Fixture.h"

#include <cerrno>
#include <cstring>

namespace vscantest {
namespace {

// Empty subclass, so these cases run in VscanTest's fixture under the suite name BusTest.
class BusTest : public VscanTest {};

// Walks the bus list from usb_get_busses() on every call, so the result shows the latest
// usb_find_devices. It collects the devices of each bus whose dirname matches, in list order. The
// result is empty when no such bus exists or the bus has no devices.
std::vector<struct usb_device *> DevicesOn(const std::string &bus)
{
    std::vector<struct usb_device *> all;
    for (struct usb_bus *b = usb_get_busses(); b != nullptr; b = b->next) {
        // A std::string compared with a C string compares their contents, not their pointers.
        if (bus == b->dirname) {
            for (struct usb_device *d = b->devices; d != nullptr; d = d->next)
                all.push_back(d);
        }
    }
    return all;
}

// Opens a handle through HostLink and reads the string at the device's serial index. If either the
// open or the read fails, the result is "?", so the callers' string checks fail plainly.
std::string SerialOf(struct usb_device *dev)
{
    HostLink link(dev);
    // Zeroed, so text is already a terminated empty string before the read.
    char text[64] = {};
    if (!link.open() || usb_get_string_simple(link.handle(), dev->descriptor.iSerialNumber, text, sizeof text) < 0)
        return "?";
    return text;
}

TEST_F(BusTest, TwoScannersAreListedWithTheirDescriptorsAndKeepTheirObjects)
{
    LoadOnEmptyBus("scanners = 2");
    // usb_find_busses counts only busses it adds. Bus 001 is already listed, so it returns 0.
    EXPECT_EQ(usb_find_busses(), 0);  // bus 001 stays
    // usb_find_devices returns the number of changes since the last search: here two added
    // devices. The later cases show that a removal also counts and that a search with no change
    // returns 0.
    EXPECT_EQ(usb_find_devices(), 2);

    const std::vector<struct usb_device *> devices = DevicesOn("001");
    ASSERT_EQ(devices.size(), 2u);
    // Default scanners sit on bus 001 and take consecutive device files from 005.
    EXPECT_STREQ(devices[0]->filename, "005");
    EXPECT_STREQ(devices[1]->filename, "006");
    for (struct usb_device *d : devices) {
        EXPECT_STREQ(d->bus->dirname, "001");
        EXPECT_EQ(d->descriptor.idVendor, QTX_USB_VENDOR_ID);
        EXPECT_EQ(d->descriptor.idProduct, QTX_PRODUCT_ID_A);
        EXPECT_EQ(d->descriptor.bNumConfigurations, 1);
        ASSERT_NE(d->config, nullptr);
        EXPECT_EQ(d->config[0].bConfigurationValue, 1);
        ASSERT_EQ(d->config[0].bNumInterfaces, 1);
        ASSERT_EQ(d->config[0].interface[0].num_altsetting, 1);
        const struct usb_interface_descriptor &alt = d->config[0].interface[0].altsetting[0];
        EXPECT_EQ(alt.bInterfaceNumber, 0);
        ASSERT_EQ(alt.bNumEndpoints, 3);
        // The default interface has bulk IN 0x81 and bulk OUT 0x02 (bmAttributes 2), then
        // interrupt IN 0x83 (bmAttributes 3).
        EXPECT_EQ(alt.endpoint[0].bEndpointAddress, 0x81);
        EXPECT_EQ(alt.endpoint[0].bmAttributes, 0x02);
        EXPECT_EQ(alt.endpoint[1].bEndpointAddress, 0x02);
        EXPECT_EQ(alt.endpoint[1].bmAttributes, 0x02);
        EXPECT_EQ(alt.endpoint[2].bEndpointAddress, 0x83);
        EXPECT_EQ(alt.endpoint[2].bmAttributes, 0x03);
    }
    // Default serials count up per scanner from SN0001.
    EXPECT_EQ(SerialOf(devices[0]), "SN0001");
    EXPECT_EQ(SerialOf(devices[1]), "SN0002");

    // A second search changes nothing and keeps the very same objects.
    EXPECT_EQ(usb_find_busses(), 0);
    EXPECT_EQ(usb_find_devices(), 0);
    // Comparing the vectors compares pointers, so this proves that a repeat search keeps the very
    // same usb_device objects.
    EXPECT_EQ(DevicesOn("001"), devices);
}

TEST_F(BusTest, ScannersOnAnotherBusAddThatBus)
{
    // A section can place its scanner on bus 002 as file 003. usb_find_busses then reports one new
    // bus, and 001 stays listed with no devices.
    LoadOnEmptyBus("[scanner]\nbus = 002\ndevice = 003\n");
    EXPECT_EQ(usb_find_busses(), 1);
    EXPECT_EQ(usb_find_devices(), 1);
    EXPECT_TRUE(DevicesOn("001").empty());
    ASSERT_EQ(DevicesOn("002").size(), 1u);
    EXPECT_STREQ(DevicesOn("002")[0]->filename, "003");
}

TEST_F(BusTest, NoScannerLeavesTheBusEmpty)
{
    // Even with no scanners, bus 001 stays in the list, only empty.
    LoadOnEmptyBus("scanners = 0");
    usb_find_busses();
    EXPECT_EQ(usb_find_devices(), 0);
    ASSERT_NE(usb_get_busses(), nullptr);
    EXPECT_EQ(usb_get_busses()->devices, nullptr);
}

TEST_F(BusTest, AScannerCanAppearOnlyAfterTheFirstSearch)
{
    // Only the second section has appears-after = 1. The first search adds one scanner and the
    // second search adds the other as 006. Each search reports one change, and the first device
    // keeps its pointer.
    LoadOnEmptyBus("[scanner]\n[scanner]\nappears-after = 1\n");
    usb_find_busses();
    EXPECT_EQ(usb_find_devices(), 1);
    const std::vector<struct usb_device *> first = DevicesOn("001");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(usb_find_devices(), 1);
    const std::vector<struct usb_device *> second = DevicesOn("001");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], first[0]);
    EXPECT_STREQ(second[1]->filename, "006");
}

TEST_F(BusTest, ARemovedScannerKeepsItsObjectButNoLongerOpens)
{
    LoadOnEmptyBus("scanners = 2");
    usb_find_busses();
    usb_find_devices();
    struct usb_device *second = DevicesOn("001").at(1);
    // Loading a smaller profile without a reset drops the second scanner. The next search counts
    // that removal as one change.
    ASSERT_EQ(vscan_load_profile_text("scanners = 1"), 0);
    EXPECT_EQ(usb_find_devices(), 1);
    EXPECT_EQ(DevicesOn("001").size(), 1u);
    // The removed object stays readable, but usb_open refuses it with ENODEV.
    EXPECT_STREQ(second->filename, "006");  // still readable
    // Cleared so the check sees the value usb_open set, not a leftover.
    errno = 0;
    EXPECT_EQ(usb_open(second), nullptr);
    EXPECT_EQ(errno, ENODEV);
}

TEST_F(BusTest, EndpointVariants)
{
    // interrupt-endpoint = no removes the 0x83 endpoint, leaving two. bulk-attributes sets
    // bmAttributes on both bulk endpoints only; the interrupt endpoint keeps 0x03.
    LoadOnEmptyBus("[scanner]\ninterrupt-endpoint = no\n[scanner]\nbulk-attributes = 0x12\n");
    usb_find_busses();
    usb_find_devices();
    const std::vector<struct usb_device *> devices = DevicesOn("001");
    ASSERT_EQ(devices.size(), 2u);
    const struct usb_interface_descriptor &noInterrupt = devices[0]->config[0].interface[0].altsetting[0];
    ASSERT_EQ(noInterrupt.bNumEndpoints, 2);
    EXPECT_EQ(noInterrupt.endpoint[0].bEndpointAddress, 0x81);
    EXPECT_EQ(noInterrupt.endpoint[1].bEndpointAddress, 0x02);
    const struct usb_interface_descriptor &extraBits = devices[1]->config[0].interface[0].altsetting[0];
    ASSERT_EQ(extraBits.bNumEndpoints, 3);
    EXPECT_EQ(extraBits.endpoint[0].bmAttributes, 0x12);
    EXPECT_EQ(extraBits.endpoint[1].bmAttributes, 0x12);
    EXPECT_EQ(extraBits.endpoint[2].bmAttributes, 0x03);
}

// A top-level product id goes to every scanner that names none, default
// scanners and sections alike; a scanner's own id wins.
TEST_F(BusTest, TheProfileProductIdIsTheDefaultOfItsScanners)
{
    // Each profile is paired with the idProduct of each device in bus order. The top-level product
    // applies even when written after scanners (case 2). A profile with only a sheet section gets
    // one default scanner with QTX_PRODUCT_ID_A.
    const struct {
        const char *profile;
        std::vector<int> products;
    } cases[] = {
        {"product = 0x0B02\nscanners = 2\n", {0x0B02, 0x0B02}},
        {"scanners = 1\nproduct = 0x0B01\n", {0x0B01}},
        {"product = 0x0B01\n[scanner]\n[scanner]\nproduct = 0x0A02\n[scanner]\n", {0x0B01, 0x0A02, 0x0B01}},
        {"[sheet 1]\n", {QTX_PRODUCT_ID_A}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        // Reloading on an empty bus each time keeps devices from one case out of the next.
        LoadOnEmptyBus(c.profile);
        usb_find_busses();
        usb_find_devices();
        std::vector<int> products;
        for (struct usb_device *d : DevicesOn("001"))
            products.push_back(d->descriptor.idProduct);
        EXPECT_EQ(products, c.products);
    }
}

TEST_F(BusTest, OtherIdsAndEqualSerials)
{
    // Equal serials are not refused: both scanners are listed and each reports SAME.
    LoadOnEmptyBus("[scanner]\nvendor = 0x1234\nproduct = 0x5678\n[scanner]\nserial = SAME\n[scanner]\nserial = SAME\n");
    usb_find_busses();
    usb_find_devices();
    const std::vector<struct usb_device *> devices = DevicesOn("001");
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0]->descriptor.idVendor, 0x1234);
    EXPECT_EQ(devices[0]->descriptor.idProduct, 0x5678);
    EXPECT_EQ(SerialOf(devices[1]), "SAME");
    EXPECT_EQ(SerialOf(devices[2]), "SAME");
}

// One scripted failure: the profile's fail key, the step that must fail and the errno it must
// leave.
struct OpenFailure {
    const char *profile;
    int step;  // 0 usb_open, 1 usb_set_configuration, 2 usb_claim_interface
    int error;
};

// Lets gtest name each parameter by its step and errno instead of dumping raw bytes.
void PrintTo(const OpenFailure &f, std::ostream *os)
{
    *os << (f.step == 0 ? "usb_open" : f.step == 1 ? "usb_set_configuration" : "usb_claim_interface") << " errno "
        << f.error;
}

class OpenFailureTest : public VscanTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, TheScriptedStepFailsWithErrnoSet)
{
    LoadOnEmptyBus(GetParam().profile);
    usb_find_busses();
    usb_find_devices();
    struct usb_device *dev = FindDevice();
    ASSERT_NE(dev, nullptr);
    // Cleared so that a step that does not set errno cannot pass on a leftover value.
    errno = 0;
    usb_dev_handle *h = usb_open(dev);
    if (GetParam().step == 0) {
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(errno, GetParam().error);
        return;
    }
    ASSERT_NE(h, nullptr);
    const int config = usb_set_configuration(h, 1);
    // The claim runs only in step-2 cases. Elsewhere it is 0, so the checks below read config's
    // result.
    const int claim = GetParam().step == 2 ? usb_claim_interface(h, 0) : 0;
    if (GetParam().step == 1) {
        EXPECT_LT(config, 0);
    } else {
        EXPECT_EQ(config, 0);
        EXPECT_LT(claim, 0);
    }
    // A failing step returns the negative errno and also sets errno, for example -EBUSY with errno
    // EBUSY. From the cases below, a bare fail = open gives EACCES and the other steps give EBUSY;
    // a ":NAME" suffix picks another errno.
    EXPECT_EQ(errno, -(GetParam().step == 1 ? config : claim));
    EXPECT_EQ(errno, GetParam().error);
    // usb_strerror must describe the failure, not report that there is no error.
    EXPECT_STRNE(usb_strerror(), "No error");
    usb_close(h);
}

INSTANTIATE_TEST_SUITE_P(Steps, OpenFailureTest,
                         ::testing::Values(OpenFailure{"[scanner]\nfail = open\n", 0, EACCES},
                                           OpenFailure{"[scanner]\nfail = set-configuration\n", 1, EBUSY},
                                           OpenFailure{"[scanner]\nfail = claim-interface\n", 2, EBUSY},
                                           OpenFailure{"[scanner]\nfail = open:ENODEV\n", 0, ENODEV},
                                           OpenFailure{"[scanner]\nfail = claim-interface:EACCES\n", 2, EACCES}));

TEST_F(BusTest, ClaimRulesAndDescriptors)
{
    // Open leaves link's handle holding interface 0, which the first check below relies on.
    Open();
    usb_dev_handle *h = link().handle();
    struct usb_device *dev = usb_device(h);
    ASSERT_NE(dev, nullptr);

    // A second handle can neither claim the interface the first one holds
    // nor set the configuration under it, as with usbfs.
    usb_dev_handle *other = usb_open(dev);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(usb_claim_interface(other, 0), -EBUSY);
    EXPECT_EQ(usb_set_configuration(other, 1), -EBUSY);
    // Only interface 0 and configuration 1 exist, so other numbers give -EINVAL even on the
    // holding handle.
    EXPECT_EQ(usb_claim_interface(h, 1), -EINVAL);
    EXPECT_EQ(usb_set_configuration(h, 2), -EINVAL);
    EXPECT_EQ(usb_close(other), 0);

    unsigned char raw[64] = {};
    // The 18-byte device descriptor holds idVendor at offsets 8–9 and idProduct at 10–11, least
    // significant byte first.
    ASSERT_EQ(usb_get_descriptor(h, USB_DT_DEVICE, 0, raw, sizeof raw), 18);
    EXPECT_EQ(raw[0], 18);
    EXPECT_EQ(raw[8] | raw[9] << 8, QTX_USB_VENDOR_ID);
    EXPECT_EQ(raw[10] | raw[11] << 8, QTX_PRODUCT_ID_A);
    // The full configuration is 9 bytes of configuration, 9 of interface and 7 for each of 3
    // endpoints: 39.
    ASSERT_EQ(usb_get_descriptor(h, USB_DT_CONFIG, 0, raw, sizeof raw), 9 + 9 + 3 * 7);
    EXPECT_EQ(raw[5], 1);  // bConfigurationValue

    char text[64];
    // The raw string descriptor is a 2-byte header plus two bytes a character. "SN0001" thus gives
    // 2 + 12 = 14, with its first character at text[2].
    ASSERT_EQ(usb_get_string(h, 3, 0x0409, text, sizeof text), 2 + 2 * 6);
    EXPECT_EQ(text[2], 'S');
    EXPECT_EQ(usb_get_string_simple(h, 2, text, sizeof text), static_cast<int>(std::strlen("QTX Virtual Scanner")));
    EXPECT_STREQ(text, "QTX Virtual Scanner");
    // String index 9 does not exist, and the read fails with -EPIPE.
    EXPECT_EQ(usb_get_string_simple(h, 9, text, sizeof text), -EPIPE);

    // Features the scanner lacks answer as libusb does for such a device.
    char name[32];
    EXPECT_EQ(usb_get_driver_np(h, 0, name, sizeof name), -ENODATA);
    EXPECT_EQ(usb_detach_kernel_driver_np(h, 0), -ENODATA);
    EXPECT_EQ(usb_interrupt_write(h, 0x03, text, 1, 10), -ENOENT);
    EXPECT_EQ(usb_interrupt_read(h, 0x83, text, 8, 5), -ETIMEDOUT);
    // A pointer that never came from usb_open is refused with -EINVAL.
    EXPECT_EQ(usb_close(reinterpret_cast<usb_dev_handle *>(raw)), -EINVAL);
}

}  // namespace
}  // namespace vscantest

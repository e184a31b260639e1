// The profile text: what it accepts and how it reports a mistake.
#include "Fixture.h"

namespace vscantest {
namespace {

class ProfileTest : public VscanTest {};

struct BadProfile {
    const char *text;
    const char *message;  // part of the error
};

// gtest uses this to name each parameter in its output, so a failing case shows its expected
// message.
void PrintTo(const BadProfile &p, std::ostream *os)
{
    *os << p.message;
}

class BadProfileTest : public VscanTest, public ::testing::WithParamInterface<BadProfile> {};

TEST_P(BadProfileTest, IsRefusedWithItsLineAndNothingChanges)
{
    // The bus starts with two scanners, so the test can show that a refused load leaves it
    // unchanged.
    LoadOnEmptyBus("scanners = 2");
    EXPECT_EQ(vscan_load_profile_text(GetParam().text), -1);
    EXPECT_NE(std::string(vscan_last_error()).find(GetParam().message), std::string::npos) << vscan_last_error();
    // The bus is searched again after the refused load, so the count reflects the state after that
    // load.
    usb_find_busses();
    usb_find_devices();
    int devices = 0;
    // Only the first bus's device list is counted.
    for (struct usb_device *d = usb_get_busses()->devices; d != nullptr; d = d->next)
        ++devices;
    EXPECT_EQ(devices, 2);
}

// Each case pairs refused text with a fragment its error must contain. Fragments starting
// 'profile:2:' also check that the mistake is placed on the text's second line.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadProfileTest,
    ::testing::Values(BadProfile{"chunk = 1\nchonk = 2\n", "profile:2: unknown setting 'chonk'"},
                      BadProfile{"[scanner]\nvendor = 0x10000\n", "profile:2: '0x10000' is larger than 65535"},
                      BadProfile{"[scanner]\nvendor = twelve\n", "'twelve' is not a number"},
                      BadProfile{"[scanner]\nfail = claim-interface:EWHAT\n", "'EWHAT' is not EACCES"},
                      BadProfile{"[scanner]\ninterrupt-endpoint = maybe\n", "not yes or no"},
                      BadProfile{"[scanner]\ninquiry[510] = 1 2 3\n", "INQUIRY data ends at byte 512"},
                      BadProfile{"[scanner]\n[scanner]\ndevice = 005\n", "two scanners at 001:005"},
                      BadProfile{"[scanners]\n", "unknown section"},
                      BadProfile{"scanners = 2\n[scanner]\n", "cannot be combined"},
                      BadProfile{"[fault]\nwrong-id = both\n", "profile:2: wrong-id is data and/or status"},
                      BadProfile{"[fault]\nsense = melted\n", "'melted' is not a known condition"},
                      BadProfile{"[fault]\nat-wait-end = soon\n", "profile:2: 'soon' is not yes or no"},
                      BadProfile{"[scanner]\nlamp\n", "expected 'key = value'"}));

// vscan_inject_fault checks a single rule, with settings separated by ';', the same way a profile
// is checked.
TEST_F(ProfileTest, AFaultRuleOnOneLineIsCheckedToo)
{
    EXPECT_EQ(vscan_inject_fault("command = READ; nth = x"), -1);
    EXPECT_NE(std::string(vscan_last_error()).find("'x' is not a number"), std::string::npos);
    EXPECT_EQ(vscan_inject_fault("command = NOPE"), -1);
    // A rule that names inquiry in lower case and ends with a '#' comment is accepted.
    EXPECT_EQ(vscan_inject_fault("command = inquiry; sense = 5 0x2600 # a comment"), 0) << vscan_last_error();
}

TEST_F(ProfileTest, AProfileFileIsRead)
{
    // QTX_SOURCE_DIR must be set in the environment to the source tree that holds the profiles
    // directory.
    const std::string dir = std::string(std::getenv("QTX_SOURCE_DIR")) + "/tests/virtual-scanner/profiles/";
    ASSERT_EQ(vscan_load_profile((dir + "two-scanners.profile").c_str()), 0) << vscan_last_error();
    // A file that cannot be loaded gives -1, and the error names the file.
    EXPECT_EQ(vscan_load_profile((dir + "missing.profile").c_str()), -1);
    EXPECT_NE(std::string(vscan_last_error()).find("missing.profile"), std::string::npos);
}

}  // namespace
}  // namespace vscantest

// The NVM exports against the virtual scanner: both record versions read,
// written whole and by tag and read back; the operations INQUIRY byte 89
// does not announce; the initialisation and the write test.
#include "TestLine.h"
#include "VscanDriver.h"

#include "device/Scanner.h"

#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using Nvm = VscanDriver;

// Returns by value so that EXPECT_EQ's const reference binds to a temporary and not to a possibly
// misaligned packed member.
template <typename T>
T Field(T value)
{
    return value; // a copy: packed fields are read through it
}

// Tag 0 asks for the whole record through the out pointer. If no pointer comes back, the zeroed
// copy makes the field checks fail instead of crashing.
NVMDATA_VER200 ReadWhole200(DWORD handle)
{
    void *record = nullptr;
    EXPECT_EQ(KWReadNVMData(VscanDriver::kAppId, &handle, &record, 0, nullptr), 0);
    NVMDATA_VER200 copy = {};
    if (record)
        std::memcpy(&copy, record, sizeof copy);
    return copy;
}

// Same as ReadWhole200, for the 132-byte version 1 record.
NVMDATA_VER100 ReadWhole100(DWORD handle)
{
    void *record = nullptr;
    EXPECT_EQ(KWReadNVMData(VscanDriver::kAppId, &handle, &record, 0, nullptr), 0);
    NVMDATA_VER100 copy = {};
    if (record)
        std::memcpy(&copy, record, sizeof copy);
    return copy;
}

TEST_F(Nvm, Version2ReadWriteAndReadBack)
{
    // The default profile supplies the values checked below: CtrlID 0x1234, counters of 1200 and
    // BornYear 2024.
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\n");
    NVMDATA_VER200 record = ReadWhole200(handle);
    EXPECT_EQ(record.Version, 200);
    EXPECT_EQ(Field(record.Size), 262);
    EXPECT_EQ(Field(record.CtrlID), 0x1234);
    EXPECT_EQ(Field(record.PadScanCount), 1200u);
    EXPECT_EQ(Field(record.BornYear), 2024);
    EXPECT_EQ(Field(record.PickupRollerCount), 1200u);
    EXPECT_STREQ(record.SN, "SN0001");

    // One field: kept and, on request, sent in wire order.
    uint32_t count = 4321;
    // The last argument 1 also writes to the device; the call further down passes 0 and produces
    // no exchange.
    ASSERT_EQ(KWWriteNVMData(kAppId, &handle, NVM_TAG_PAD_SCAN_COUNT, NVM_TYPE_4_BYTES, &count, 1), 0);
    // The value is converted in place: 4321 is 0x000010E1, in device order E1 10 00 00, which a
    // little-endian host reads back as 0xE1100000.
    EXPECT_EQ(count, 0xE1100000u); // the caller's value now holds the wire form
    const std::vector<vscan_exchange> sent = Transfers(kSend, 0x103);
    ASSERT_EQ(sent.size(), 1u);
    // An 8-byte block whose value sits in device order from byte 4, so GetDeviceDWORD recovers
    // 4321.
    const std::vector<uint8_t> block = DataOut(LastIndex(kSend, 0x103));
    ASSERT_EQ(block.size(), 8u);
    EXPECT_EQ(block[2], 1);
    EXPECT_EQ(block[3], 4);
    EXPECT_EQ(GetDeviceDWORD(&block[4]), 4321u);
    void *field = nullptr;
    // A tag read hands back a pointer to the field, and memcpy copies it out without relying on
    // its alignment.
    ASSERT_EQ(KWReadNVMData(kAppId, &handle, &field, NVM_TAG_PAD_SCAN_COUNT, nullptr), 0);
    uint32_t readBack = 0;
    std::memcpy(&readBack, field, sizeof readBack);
    EXPECT_EQ(readBack, 4321u);

    // Without write-to-device only the kept record changes.
    vscan_transcript_clear();
    uint16_t saving = 30;
    ASSERT_EQ(KWWriteNVMData(kAppId, &handle, NVM_TAG_POWER_SAVING_TIME, NVM_TYPE_2_BYTES, &saving, 0), 0);
    // The transcript was cleared just before, so an empty list shows that nothing was sent to the
    // scanner.
    EXPECT_TRUE(Exchanges().empty());

    // The whole record.
    record = ReadWhole200(handle);
    record.JamCount = 77;
    std::strcpy(record.FormalName, "Renamed");
    ASSERT_EQ(KWWriteNVMData(kAppId, &handle, 0, 0, &record, 1), 0);
    // The block is 264 bytes: a 7-byte header of ID word, version byte, size word and DTQ word,
    // followed by the record's 257 bytes from offset 5, since 7 + 257 = 264.
    const std::vector<uint8_t> whole = DataOut(LastIndex(kSend, 0x85));
    ASSERT_EQ(whole.size(), 264u);
    EXPECT_EQ(GetDeviceWORD(&whole[0]), 0x1234);
    EXPECT_EQ(whole[2], 2);
    // The second line sends the record's own size.
    EXPECT_EQ(GetDeviceWORD(&whole[3]), ByLine(264, 262));
    EXPECT_EQ(GetDeviceWORD(&whole[5]), 20); // DTQ
    // A record offset maps to block offset 7 + (offset - 5), so JamCount at record offset 86
    // travels at block byte 88.
    EXPECT_EQ(GetDeviceDWORD(&whole[7 + 86 - 5]), 77u);
    record = ReadWhole200(handle);
    EXPECT_EQ(Field(record.JamCount), 77u);
    EXPECT_STREQ(record.FormalName, "Renamed");
    // The record was re-read after the tag write, so the whole-record write carries 4321 along and
    // does not undo it.
    EXPECT_EQ(Field(record.PadScanCount), 4321u);

    // Tag 3 updates the three first-scan words of the kept record and
    // nothing else.
    saving = 30;
    uint16_t kept[3] = {9, 9, 9};
    ASSERT_EQ(KWWriteNVMData(kAppId, &handle, NVM_TAG_POWER_SAVING_TIME, NVM_TYPE_2_BYTES, &saving, 0), 0);
    ASSERT_EQ(KWWriteNVMData(kAppId, &handle, NVM_TAG_FIRST_SCAN_DATE, NVM_TYPE_6_BYTES, kept, 0), 0);
    void *date = nullptr;
    ASSERT_EQ(KWReadNVMData(kAppId, &handle, &date, NVM_TAG_FIRST_SCAN_DATE, nullptr), 0);
    const auto *model = static_cast<const NVMDATA_VER200 *>(Item(handle)->pScanner->GetNvmDataPointer());
    // The pointer returned for a tag points into the kept record itself, at the FirstScanMonth
    // offset, not at a copy.
    EXPECT_EQ(date, reinterpret_cast<const uint8_t *>(model) + offsetof(NVMDATA_VER200, FirstScanMonth));
    EXPECT_EQ(Field(model->FirstScanMonth), 2);
    EXPECT_EQ(Field(model->FirstScanDay), 1);
    EXPECT_EQ(Field(model->FirstScanYear), 2024);
    // The power-saving field beside the date keeps the 30 written before, so the date write did
    // not reach past its three words.
    EXPECT_EQ(Field(model->PowerSavingTime), 30);
    EXPECT_EQ(vscan_error_count(), 0u);
}

TEST_F(Nvm, Version1ReadWriteAndReadBack)
{
    // nvm.version = 1 makes the virtual scanner hold a 132-byte version 1 record.
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\nnvm.version = 1\n");
    NVMDATA_VER100 record = ReadWhole100(handle);
    EXPECT_EQ(record.Version, 100);
    EXPECT_EQ(record.Size, 132);
    EXPECT_EQ(Field(record.PadScanCount), 1200u);
    EXPECT_EQ(Field(record.RollerCount), 1200u);
    EXPECT_EQ(Field(record.PrintOutCount), 5000u); // the power-on time
    EXPECT_STREQ(record.SN, "SN0001");

    // Tags of version 2 records only.
    void *field = nullptr;
    // Tags that exist only in version 2 are refused with -2005 on both read and write.
    EXPECT_EQ(KWReadNVMData(kAppId, &handle, &field, NVM_TAG_REVERSE_ROLLER_COUNT, nullptr), -2005);
    uint32_t value = 1;
    EXPECT_EQ(KWWriteNVMData(kAppId, &handle, NVM_TAG_PICKUP_ROLLER_COUNT, NVM_TYPE_4_BYTES, &value, 1),
              -2005);

    uint16_t dates[3] = {12, 31, 2025};
    // The last argument 1 writes the change to the device as well; the re-read then shows all
    // three date words.
    ASSERT_EQ(KWWriteNVMData(kAppId, &handle, NVM_TAG_FIRST_SCAN_DATE, NVM_TYPE_6_BYTES, dates, 1), 0);
    record = ReadWhole100(handle);
    EXPECT_EQ(Field(record.FirstScanMonth), 12);
    EXPECT_EQ(Field(record.FirstScanDay), 31);
    EXPECT_EQ(Field(record.FirstScanYear), 2025);

    record.MultifeedCount = 5;
    ASSERT_EQ(KWWriteNVMData(kAppId, &handle, 0, 0, &record, 1), 0);
    const std::vector<uint8_t> whole = DataOut(LastIndex(kSend, 0x85));
    // 134 = 132 + 2. The version 1 header is a version byte at 2, a one-byte size at 3 and the DTQ
    // word at 4.
    ASSERT_EQ(whole.size(), 134u);
    EXPECT_EQ(whole[2], 1);
    EXPECT_EQ(whole[3], ByLine(134, 132));
    EXPECT_EQ(GetDeviceWORD(&whole[4]), 20);
    EXPECT_EQ(Field(ReadWhole100(handle).MultifeedCount), 5u);

    // A record of the other version is refused.
    NVMDATA_VER200 other = {};
    other.Version = 200;
    // A record whose Version is 200 does not match the open version 1 scanner, so it is refused
    // with -2005.
    EXPECT_EQ(KWWriteNVMData(kAppId, &handle, 0, 0, &other, 1), -2005);
}

// A version 1 record's new header keeps the size read too.
TEST_F(Nvm, InitialisationOfAVersion1Record)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\nnvm.version = 1\n");
    // A null block is accepted here; the kept record still reports 132 afterwards, as checked
    // below.
    ASSERT_EQ(KWInitializeNVM(kAppId, &handle, nullptr), 0);
    const std::vector<uint8_t> block = DataOut(LastIndex(kSend, 0x85));
    ASSERT_EQ(block.size(), 134u);
    EXPECT_EQ(block[2], 1);
    EXPECT_EQ(block[3], ByLine(134, 132));
    EXPECT_EQ(Field(ReadWhole100(handle).Size), 132);
}

TEST_F(Nvm, RequestsTheRecordCannotTake)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\n");
    void *field = nullptr;
    uint32_t value = 0;
    uint8_t text[24] = {};
    // Every call runs while the array is built, in order, and the loop only checks the stored
    // results.
    const struct {
        const char *name;
        KWLONG result;
    } cases[] = {
        {"read tag 13", KWReadNVMData(kAppId, &handle, &field, 13, nullptr)},
        {"read tag -1", KWReadNVMData(kAppId, &handle, &field, -1, nullptr)},
        {"write tag -1", KWWriteNVMData(kAppId, &handle, -1, NVM_TYPE_4_BYTES, &value, 0)},
        {"unknown element type", KWWriteNVMData(kAppId, &handle, 4, 9, &value, 0)},
        // A 4-byte value into the 2-byte field would spill into the next one.
        {"value longer than the field", KWWriteNVMData(kAppId, &handle, 6, NVM_TYPE_4_BYTES, &value, 0)},
        {"24 bytes into a 16-byte name", KWWriteNVMData(kAppId, &handle, 1, NVM_TYPE_24_BYTES, text, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, -2005) << c.name;
    // The same tag 13 that a read refuses returns 0 on write, with no effect.
    EXPECT_EQ(KWWriteNVMData(kAppId, &handle, 13, NVM_TYPE_4_BYTES, &value, 1), 0); // nothing to do

    // The scanner of another profile announces no NVM operation.
    handle = OpenFirst("[scanner]\nserial = SN0001\ninquiry[89] = 0\n");
    // With INQUIRY byte 89 at 0 no READ of type 0x69 appears, and every NVM read or write below
    // returns -2005.
    EXPECT_TRUE(Transfers(kRead, 0x69).empty());
    EXPECT_EQ(KWReadNVMData(kAppId, &handle, &field, 0, nullptr), -2005);
    EXPECT_EQ(KWReadNVMData(kAppId, &handle, &field, 4, nullptr), -2005);
    NVMDATA_VER200 record = {};
    record.Version = 200;
    EXPECT_EQ(KWWriteNVMData(kAppId, &handle, 0, 0, &record, 1), -2005);
    EXPECT_EQ(KWWriteNVMData(kAppId, &handle, 4, NVM_TYPE_4_BYTES, &value, 1), -2005);
}

TEST_F(Nvm, TestFailsWhenTheScannerIgnoresWritesAndRestoresTheRecord)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\nnvm.ignore-writes = yes\n");
    vscan_transcript_clear();
    // -2999 reports that a write did not stick; the test still sends a second, restoring write
    // after its trial write.
    EXPECT_EQ(KWTestNVM(kAppId, &handle), -2999);
    const std::vector<vscan_exchange> writes = Transfers(kSend, 0x85);
    ASSERT_EQ(writes.size(), 2u);
    // The second write carries the saved dates back.
    const std::vector<uint8_t> restore = DataOut(LastIndex(kSend, 0x85));
    EXPECT_EQ(GetDeviceWORD(&restore[3]), ByLine(264, 262));
    // The same mapping as before: record offsets 33 and 37 travel at block bytes 35 and 39.
    EXPECT_EQ(GetDeviceWORD(&restore[7 + 33 - 5]), 1);    // born month
    EXPECT_EQ(GetDeviceWORD(&restore[7 + 37 - 5]), 2024); // born year

    handle = OpenFirst("[scanner]\nserial = SN0001\n");
    EXPECT_EQ(KWTestNVM(kAppId, &handle), 0);
    EXPECT_EQ(Field(ReadWhole200(handle).BornYear), 2024); // written back
    DWORD unknown = 5;
    // A handle that names no opened device gives -2019.
    EXPECT_EQ(KWTestNVM(kAppId, &unknown), -2019);
}

TEST_F(Nvm, InitialisationWritesAFreshRecord)
{
    // nvm[21] seeds the stored words 7 and 8 that the fresh record keeps as its flatbed edge
    // values.
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\nnvm[21] = 0 7 0 8\ninquiry[89] = 0x5F\n");
    uint8_t init[64] = {};
    // The init block's offsets are read back below: serial from byte 4, CCDType from byte 47 and
    // FunctionIndex from byte 54.
    init[0] = 200; // first word 200, little-endian
    std::memcpy(init + 4, "NEWSERIAL", 9);
    init[47] = 5;
    init[54] = 2;
    ASSERT_EQ(KWInitializeNVM(kAppId, &handle, init), 0);

    const std::vector<uint8_t> block = DataOut(LastIndex(kSend, 0x85));
    ASSERT_EQ(block.size(), 264u);
    EXPECT_EQ(GetDeviceWORD(&block[0]), 0x1234);
    EXPECT_EQ(block[2], 2);
    // The second line sends the size of the record read.
    EXPECT_EQ(GetDeviceWORD(&block[3]), ByLine(264, 262));
    EXPECT_EQ(GetDeviceWORD(&block[5]), 20); // DTQ

    const NVMDATA_VER200 record = ReadWhole200(handle);
    EXPECT_STREQ(record.SN, "NEWSERIAL");
    EXPECT_EQ(record.CCDType, 5);
    EXPECT_EQ(record.FunctionIndex, 2);
    EXPECT_EQ(Field(record.LeadingEdgeFletbed), 7);
    EXPECT_EQ(Field(record.SideEdgeFletbed), 8);
    EXPECT_EQ(Field(record.PowerSavingTime), 15);
    EXPECT_EQ(Field(record.PowerOffTime), 240); // INQUIRY 89 bit 6
    // The counters and the first-scan date start at zero in a fresh record.
    EXPECT_EQ(Field(record.PadScanCount), 0u);
    EXPECT_EQ(Field(record.FirstScanYear), 0);
    const time_t now = std::time(nullptr);
    struct tm today = {};
    localtime_r(&now, &today);
    // BornYear and BornMonth come from the local date at the moment of initialisation.
    EXPECT_EQ(Field(record.BornYear), today.tm_year + 1900);
    EXPECT_EQ(Field(record.BornMonth), today.tm_mon + 1);
}

} // namespace

// The service exports (raw data, calibration data, buttons, flash
// information, pass-through, host-image preparation) on an item whose
// command object follows a script.
#include "ManagedDevice.h"
#include "ScriptedIo.h"
#include "api/CalibrationExports.h"
#include "api/HostImageExports.h"
#include "api/ScannerManager.h"
#include "engine/HostImageSend.h"
#include "kwdriver.h"
#include "support/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The fixture initialises the driver with this id, so GetCtrlID answers from it, and
// QueueControlReply stamps that control id into each reply.
constexpr DWORD kAppId = 0x00001234;

// A scripted command object that also reports buttons and records the
// pass-through phases.
class ServiceIo : public ScriptedIo {
public:
    // One pass-through phase as the transport received it: a copy of its bytes and its io type.
    struct Pass {
        std::vector<uint8_t> bytes;
        KWUSBIOTYPE ioType;
    };
    std::vector<Pass> passes;
    bool passFails = false;
    uint8_t buttons[8] = {};
    bool buttonReadFails = false;

    // Each phase is recorded before the result is decided, so a refused phase still appears in
    // passes; on refusal it sets the system-error status that the export reports.
    bool DoIoPass(uint8_t *pBuffer, uint32_t length, KWUSBIOTYPE ioType) override
    {
        passes.push_back({std::vector<uint8_t>(pBuffer, pBuffer + length), ioType});
        if (passFails)
            SetLastStatus(-QUIB_SYSTEM_ERROR);
        return !passFails;
    }
    // The eight button bytes are copied even when the read reports failure; the status is set only
    // on failure.
    bool GetButtonStatus(uint8_t *pButtons8) override
    {
        std::memcpy(pButtons8, buttons, 8);
        if (buttonReadFails)
            SetLastStatus(-QUIB_SYSTEM_ERROR);
        return !buttonReadFails;
    }
};

class ServiceExports : public ::testing::Test {
protected:
    // Each test starts a fresh driver with one managed device whose command object is a ServiceIo;
    // io is kept so tests can queue answers and inspect the blocks and data the exports produced.
    void SetUp() override
    {
        ASSERT_EQ(KWInitializeDriver(kAppId), 0);
        io = new ServiceIo;
        item = AddManagedDevice(io, nullptr, &handle);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(handle, 0u);
    }
    void TearDown() override { KWTerminateDriver(kAppId); }

    // The data type and transfer length of the n-th command block.
    uint16_t DataType(size_t n) const { return GetDeviceWORD(io->blocks.at(n).data() + 3); }
    // The transfer length field starts at offset 7 of a command block, four bytes in device byte
    // order.
    uint32_t Length(size_t n) const { return GetDeviceDWORD(io->blocks.at(n).data() + 7); }

    // A control reply carrying five values.
    void QueueControlReply(std::vector<uint16_t> values)
    {
        // The reply is 36 bytes: the control id in its first two bytes, then the values from
        // offset 4, two bytes each, so five values fill offsets 4 through 13.
        std::vector<uint8_t> reply(36, 0);
        PutDeviceWORD(reply.data(), CScannerManager::GetCtrlID());
        for (size_t i = 0; i < values.size(); ++i)
            PutDeviceWORD(reply.data() + 4 + 2 * i, values[i]);
        // Order matters: the exchange first SENDs the request, which takes the empty entry, and
        // only then READs the reply.
        io->QueueData({}); // the SEND
        io->QueueData(reply);
    }

    // Stores a version-200 record with Value 0x1234 and params 0xA0 to 0xA5; these bytes come back
    // in the shading calibration requests built from the kept record.
    void SetRawDataControl(BYTE mode, BYTE target)
    {
        RAWDATACONTROL_VER200 control = {};
        control.Version = 200;
        control.Size = sizeof control;
        control.Value = 0x1234;
        for (int i = 0; i < 6; ++i)
            control.Param[i] = static_cast<BYTE>(0xA0 + i);
        control.CalibrationMode = mode;
        control.CalibrationTarget = target;
        ASSERT_EQ(KWSendRawDataControl(kAppId, &handle, &control), 0);
    }

    ServiceIo *io = nullptr;
    CScannerManagerScannerItem *item = nullptr;
    DWORD handle = 0;
};

// Every export of the family, called with the given handle.
std::vector<std::pair<const char *, std::function<KWLONG(DWORD *)>>> AllServiceExports()
{
    // The records are static so the lambdas, which capture nothing, can reach them; only Version
    // is set on control and image.
    static BYTE buffer[64];
    // Version 200 and Size 20, with everything else zero.
    static CONTROLREQUEST_VER200 request = {200, 20, 0, {}, {}, {}};
    static CONTROLRESULT_VER200 result;
    static RAWDATACONTROL_VER200 control = {};
    static FLASHRAMINFO_VER200 info;
    static SENDIMAGEINFORMATION_UNION image = {};
    control.Version = 200;
    image.Version = 200;
    return {
        {"KWReadRawData", [](DWORD *h) { return KWReadRawData(kAppId, h, buffer, 8); }},
        {"KWSendControlRawData",
         [](DWORD *h) { return KWSendControlRawData(kAppId, h, &request, &result); }},
        {"KWReadFlashRAMData", [](DWORD *h) { return KWReadFlashRAMData(kAppId, h, buffer, 8); }},
        {"KWReadFlashRAMInfo", [](DWORD *h) { return KWReadFlashRAMInfo(kAppId, h, &info); }},
        {"KWSendRawDataControl", [](DWORD *h) { return KWSendRawDataControl(kAppId, h, &control); }},
        {"KWShadingCalibration", [](DWORD *h) { return KWShadingCalibration(kAppId, h, 1); }},
        {"KWReadPushButton",
         [](DWORD *h) {
             PUSHBUTTON_VER200 *p = nullptr;
             return KWReadPushButton(kAppId, h, &p);
         }},
        {"KWSCSICommand", [](DWORD *h) { return KWSCSICommand(kAppId, h, KWSCSICOMMAND_BLOCK{}); }},
        {"KWReadUltraSonicRawData",
         [](DWORD *h) { return KWReadUltraSonicRawData(kAppId, h, buffer, 8); }},
        {"KWStartSend", [](DWORD *h) { return KWStartSend(kAppId, h); }},
        {"KWSendImageInfo", [](DWORD *h) { return KWSendImageInfo(kAppId, h, &image); }},
        {"KWSendImageData", [](DWORD *h) { return KWSendImageData(kAppId, h, buffer, 4); }},
        {"KWStopSend", [](DWORD *h) { return KWStopSend(kAppId, h); }},
    };
}

} // namespace

TEST_F(ServiceExports, UnknownHandleAnswersNotFoundWithoutIo)
{
    // For every export, both an unknown handle and a null handle pointer answer not-found, and no
    // command block or pass-through phase reaches the transport.
    DWORD unknown = handle + 1;
    for (const auto &[name, call] : AllServiceExports()) {
        EXPECT_EQ(call(&unknown), -QUIB_NOT_FOUND_SCANNER) << name;
        EXPECT_EQ(call(nullptr), -QUIB_NOT_FOUND_SCANNER) << name;
    }
    EXPECT_TRUE(io->blocks.empty());
    EXPECT_TRUE(io->passes.empty());
}

TEST_F(ServiceExports, RawDataReadsAreSingleReadsOfTheirDataType)
{
    // Position i holds i*7 truncated to a byte, e.g. 40*7 = 280 stores 24, so a shifted copy would
    // fail the comparison.
    std::vector<uint8_t> raw(300);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>(i * 7);
    const struct {
        const char *name;
        KWLONG (*call)(DWORD, DWORD *, BYTE *, DWORD);
        uint16_t dataType;
    } cases[] = {
        {"KWReadRawData", KWReadRawData, 0x9A},
        {"KWReadFlashRAMData", KWReadFlashRAMData, 0x9A},
        {"KWReadUltraSonicRawData", KWReadUltraSonicRawData, 0x9C},
    };
    // Each read is a single READ whose length field equals the buffer size; the raw and flash
    // reads share data type 0x9A, while the ultrasonic read uses 0x9C.
    for (const auto &c : cases) {
        io->blocks.clear();
        io->QueueData(raw);
        // Prefilled with 0xEE so any byte the read leaves untouched shows up.
        std::vector<uint8_t> buffer(raw.size(), 0xEE);
        EXPECT_EQ(c.call(kAppId, &handle, buffer.data(), static_cast<DWORD>(buffer.size())), 0) << c.name;
        ASSERT_EQ(io->blocks.size(), 1u) << c.name;
        EXPECT_EQ(io->blocks[0][0], KW_OP_READ) << c.name;
        EXPECT_EQ(DataType(0), c.dataType) << c.name;
        EXPECT_EQ(Length(0), raw.size()) << c.name;
        EXPECT_EQ(buffer, raw) << c.name;
    }
}

TEST_F(ServiceExports, FailedRawReadsReportAndKeepTheDeviceStatus)
{
    // A jam during the read: the sense-derived code is the result and the
    // item's status; the flash and ultrasonic reads leave a zeroed buffer.
    const struct {
        const char *name;
        KWLONG (*call)(DWORD, DWORD *, BYTE *, DWORD);
        bool zeroesBuffer;
    } cases[] = {
        {"KWReadRawData", KWReadRawData, false},
        {"KWReadFlashRAMData", KWReadFlashRAMData, true},
        {"KWReadUltraSonicRawData", KWReadUltraSonicRawData, true},
    };
    for (const auto &c : cases) {
        // Cleared each round so the check proves this read set the status again.
        item->lStatus = 0;
        io->QueueCheck(ScriptedIo::Sense(0x03, 0x8001)); // paper jam
        std::vector<uint8_t> buffer(16, 0xEE);
        const KWLONG result = c.call(kAppId, &handle, buffer.data(), 16);
        EXPECT_EQ(result, -QUIB_PAPER_JAM) << c.name;
        EXPECT_EQ(item->lStatus, -QUIB_PAPER_JAM) << c.name;
        if (c.zeroesBuffer) {
            EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0)) << c.name;
        }
    }
    // A transport failure gives -2023.
    item->lStatus = 0;
    // This entry fails the exchange in the transport itself, so no sense data is involved, and
    // both the result and lStatus become the system-error code.
    io->Queue({{}, KW_STATUS_GOOD, {}, true});
    BYTE buffer[4];
    EXPECT_EQ(KWReadRawData(kAppId, &handle, buffer, 4), -QUIB_SYSTEM_ERROR);
    EXPECT_EQ(item->lStatus, -QUIB_SYSTEM_ERROR);
    // A buffer the size asks for is required.
    EXPECT_EQ(KWReadRawData(kAppId, &handle, nullptr, 4), -QUIB_PARAMETER_CHECK_ERROR);
}

TEST_F(ServiceExports, ExchangesWaitForTheEndOfAJob)
{
    // With a job active, every exchanging export answers busy, touches neither blocks nor passes,
    // and leaves lStatus at 0.
    item->blJobActive = true;
    BYTE buffer[8];
    CONTROLREQUEST_VER200 request = {};
    request.Version = 200;
    CONTROLRESULT_VER200 result;
    BYTE command[12] = {0xA8};
    KWSCSICOMMAND_BLOCK block = {};
    block.pCommand = command;
    block.CommandSize = sizeof command;
    const struct {
        const char *name;
        std::function<KWLONG()> call;
    } cases[] = {
        {"KWReadRawData", [&] { return KWReadRawData(kAppId, &handle, buffer, 8); }},
        {"KWReadFlashRAMData", [&] { return KWReadFlashRAMData(kAppId, &handle, buffer, 8); }},
        {"KWReadUltraSonicRawData", [&] { return KWReadUltraSonicRawData(kAppId, &handle, buffer, 8); }},
        {"KWSendControlRawData", [&] { return KWSendControlRawData(kAppId, &handle, &request, &result); }},
        {"KWShadingCalibration", [&] { return KWShadingCalibration(kAppId, &handle, 1); }},
        {"KWSCSICommand", [&] { return KWSCSICommand(kAppId, &handle, block); }},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.call(), -QUIB_SCANNER_BUSY) << c.name;
    EXPECT_TRUE(io->blocks.empty());
    EXPECT_TRUE(io->passes.empty());
    EXPECT_EQ(item->lStatus, 0); // a refusal is no device error

    // The button read answers zeros without I/O.
    std::memset(&item->Button.record, 0x5A, sizeof item->Button.record);
    // The record is prefilled with 0x5A to show that the busy path clears all of it; the export
    // still hands back the item's own record.
    PUSHBUTTON_VER200 *button = nullptr;
    EXPECT_EQ(KWReadPushButton(kAppId, &handle, &button), 0);
    ASSERT_EQ(button, &item->Button.record);
    const std::vector<uint8_t> zeros(sizeof *button, 0);
    EXPECT_EQ(std::memcmp(button, zeros.data(), zeros.size()), 0);
    EXPECT_TRUE(io->blocks.empty());
}

TEST_F(ServiceExports, PushButtonRecordCarriesTheTransportsButtonBytes)
{
    // Nonzero bytes at both ends of the eight, so a shifted or short copy would fail.
    const uint8_t pressed[8] = {1, 0, 2, 0, 0, 0, 0, 0x80};
    std::memcpy(io->buttons, pressed, 8);
    PUSHBUTTON_VER200 *button = nullptr;
    ASSERT_EQ(KWReadPushButton(kAppId, &handle, &button), 0);
    ASSERT_EQ(button, &item->Button.record);
    // The record is filled in as version 200, size 20, with its eight reserved bytes zero.
    EXPECT_EQ(button->Version, 200);
    EXPECT_EQ(button->Size, 20);
    EXPECT_EQ(std::memcmp(button->ButtonStatus, pressed, 8), 0);
    EXPECT_EQ(std::memcmp(button->Reserved, std::vector<uint8_t>(8, 0).data(), 8), 0);

    // A failed read reports its status and still hands out the record.
    io->buttonReadFails = true;
    // The pointer is reset to null to show that a failed read still writes it.
    button = nullptr;
    EXPECT_EQ(KWReadPushButton(kAppId, &handle, &button), -QUIB_SYSTEM_ERROR);
    EXPECT_EQ(button, &item->Button.record);
    EXPECT_EQ(item->lStatus, -QUIB_SYSTEM_ERROR);
    // A null out-pointer is a parameter error.
    EXPECT_EQ(KWReadPushButton(kAppId, &handle, nullptr), -QUIB_PARAMETER_CHECK_ERROR);
}

TEST_F(ServiceExports, ControlExchangeSendsTheBlockAndReturnsTheReplyValues)
{
    // The same request is sent as version 200 and as 100; the block on the wire is identical,
    // starting 0, 0, 1, 20 either way.
    for (const WORD version : {200, 100}) {
        io->blocks.clear();
        io->written.clear();
        // Cleared so the version check at the end of the round sees only this round's request.
        item->LastControlRequest = {};
        CONTROLREQUEST_VER200 request = {};
        request.Version = version;
        request.Size = 20;
        request.Value = 0x0102;
        for (int i = 0; i < 6; ++i)
            request.Param[i] = static_cast<BYTE>(0x10 + i);
        const BYTE control[4] = {7, 8, 9, 10};
        std::memcpy(request.Control, control, 4);
        request.Reserved[3] = 0x33;
        // Includes 0xFFFF to show that a full 16-bit value comes back unchanged.
        QueueControlReply({800, 2, 0xFFFF, 4, 0x1234});
        CONTROLRESULT_VER200 result;
        // Prefilled with 0xEE so the zero reserved bytes prove they are written.
        std::memset(&result, 0xEE, sizeof result);

        ASSERT_EQ(KWSendControlRawData(kAppId, &handle, &request, &result), 0) << version;
        // SEND of type 0x93 with 20 bytes, then READ of type 0x99 with 36 bytes, the size
        // QueueControlReply builds.
        ASSERT_EQ(io->blocks.size(), 2u);
        EXPECT_EQ(io->blocks[0][0], KW_OP_SEND);
        EXPECT_EQ(DataType(0), 0x93);
        EXPECT_EQ(Length(0), 20u);
        EXPECT_EQ(io->blocks[1][0], KW_OP_READ);
        EXPECT_EQ(DataType(1), 0x99);
        EXPECT_EQ(Length(1), 36u);
        // Layout traced: the four header bytes, Value 0x0102 high byte first, the six params, the
        // four control bytes, then Reserved with its fourth byte 0x33 landing at offset 19.
        const std::vector<uint8_t> sent = {0, 0, 1, 20, 0x01, 0x02, 0x10, 0x11, 0x12, 0x13,
                                           0x14, 0x15, 7, 8, 9, 10, 0, 0, 0, 0x33};
        ASSERT_EQ(io->written.size(), 1u);
        EXPECT_EQ(io->written[0], sent) << version;

        EXPECT_EQ(result.Version, 200);
        EXPECT_EQ(result.Size, 20);
        const WORD expected[5] = {800, 2, 0xFFFF, 4, 0x1234};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(WORD{result.Values[i]}, expected[i]) << i;
        EXPECT_EQ(std::memcmp(result.Reserved, std::vector<uint8_t>(22, 0).data(), 22), 0);
        // Only a version-200 request is kept.
        EXPECT_EQ(item->LastControlRequest.Version, version == 200 ? 200 : 0);
    }

    // A failed SEND ends the exchange with the device status.
    io->QueueCheck(ScriptedIo::Sense(0x05, 0x2600)); // invalid field
    // A check condition on the SEND gives a nonzero result, also stored in lStatus; a null request
    // or a null result is a parameter error.
    CONTROLREQUEST_VER200 request = {200, 20, 0, {}, {}, {}};
    CONTROLRESULT_VER200 result;
    const KWLONG status = KWSendControlRawData(kAppId, &handle, &request, &result);
    EXPECT_NE(status, 0);
    EXPECT_EQ(item->lStatus, status);
    EXPECT_EQ(KWSendControlRawData(kAppId, &handle, nullptr, &result), -QUIB_PARAMETER_CHECK_ERROR);
    EXPECT_EQ(KWSendControlRawData(kAppId, &handle, &request, nullptr), -QUIB_PARAMETER_CHECK_ERROR);
}

TEST_F(ServiceExports, ShadingCalibrationBuildsItsRequestFromTheKeptControlRecord)
{
    const struct {
        BYTE target;
        BYTE sent;
    } cases[] = {{7, 1}, {5, 5}, {0, 0}, {1, 1}, {2, 1}};
    for (const auto &c : cases) {
        SetRawDataControl(3, c.target);
        io->written.clear();
        QueueControlReply({640});
        ASSERT_EQ(KWShadingCalibration(kAppId, &handle, 9), 0);
        ASSERT_EQ(io->written.size(), 1u);
        // Header and Value 0x1234 and params from the kept raw-data control, then control bytes:
        // mode 3, the export's argument 9, a 1, and the mapped target.
        const std::vector<uint8_t> sent = {0, 0, 1, 20, 0x12, 0x34, 0xA0, 0xA1, 0xA2, 0xA3,
                                           0xA4, 0xA5, 3, 9, 1, c.sent, 0, 0, 0, 0};
        EXPECT_EQ(io->written[0], sent) << int{c.target};
        // The first reply value, 640, is kept in CalibrationResult.
        EXPECT_EQ(WORD{item->CalibrationResult.Values[0]}, 640);
        EXPECT_EQ(item->LastControlRequest.Control[3], c.sent);
    }
}

TEST_F(ServiceExports, FlashInformationScalesTheCalibrationValueByTheControlMode)
{
    const struct {
        BYTE mode;
        WORD reported;
    } cases[] = {{1, 100}, {0, 100}, {4, 2400}, {3, 2400}, {2, 800}, {5, 800}};
    for (const auto &c : cases) {
        SetRawDataControl(c.mode, 0);
        QueueControlReply({800});
        ASSERT_EQ(KWShadingCalibration(kAppId, &handle, 0), 0);
        FLASHRAMINFO_VER200 info;
        // Prefilled with 0xEE so the zero ranges at bytes 6 to 9 and 16 to 43 prove they are
        // written.
        std::memset(&info, 0xEE, sizeof info);
        ASSERT_EQ(KWReadFlashRAMInfo(kAppId, &handle, &info), 0);
        EXPECT_EQ(WORD{info.CalibrationValue}, c.reported) << int{c.mode};
        EXPECT_EQ(info.Version, 200);
        EXPECT_EQ(info.Size, 44);
        EXPECT_EQ(info.Info[0], 1);
        EXPECT_EQ(info.Info[1], 4);
        EXPECT_EQ(DWORD{info.Signature}, 0x00AABBCCu);
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&info);
        EXPECT_EQ(std::vector<uint8_t>(bytes + 6, bytes + 10), std::vector<uint8_t>(4, 0));
        EXPECT_EQ(std::vector<uint8_t>(bytes + 16, bytes + 44), std::vector<uint8_t>(28, 0));
    }
}

TEST_F(ServiceExports, RawDataControlOfAnotherVersionIsRefused)
{
    // The accepted call beforehand already sends nothing, since KWSendRawDataControl only stores
    // the record.
    SetRawDataControl(4, 5);
    RAWDATACONTROL_VER200 other = {};
    other.Version = 100;
    other.CalibrationMode = 1;
    // A version other than 200 is refused and the kept mode 4 and target 5 stay.
    EXPECT_EQ(KWSendRawDataControl(kAppId, &handle, &other), -QUIB_PARAMETER_CHECK_ERROR);
    EXPECT_EQ(item->RawDataControl.CalibrationMode, 4);
    EXPECT_EQ(item->RawDataControl.CalibrationTarget, 5);
    EXPECT_EQ(KWSendRawDataControl(kAppId, &handle, nullptr), -QUIB_PARAMETER_CHECK_ERROR);
    EXPECT_TRUE(io->blocks.empty()); // nothing is sent
}

TEST_F(ServiceExports, PassThroughHandsOverThePhasesThatHaveBytes)
{
    // All counts 0: only the log lines, no phase.
    EXPECT_EQ(KWSCSICommand(kAppId, &handle, KWSCSICOMMAND_BLOCK{}), 0);
    EXPECT_TRUE(io->passes.empty());

    // The three phases get io types 1, 2 and 3 so each recorded phase can be matched to its
    // source.
    BYTE command[12] = {0xA8, 0, 0, 0, 0x9A};
    BYTE data[5] = {1, 2, 3, 4, 5};
    BYTE status[3] = {0, 0, 0};
    KWSCSICOMMAND_BLOCK block = {};
    block.pCommand = command;
    block.CommandSize = sizeof command;
    block.CommandIoType = 1;
    block.pData = data;
    block.DataSize = sizeof data;
    block.DataIoType = 2;
    block.pStatus = nullptr; // a count without bytes is no phase
    block.StatusSize = sizeof status;
    block.StatusIoType = 3;
    EXPECT_EQ(KWSCSICommand(kAppId, &handle, block), 0);
    // Command then data, in that order; the status phase is skipped because its pointer is null
    // although its count is 3.
    ASSERT_EQ(io->passes.size(), 2u);
    EXPECT_EQ(io->passes[0].bytes, std::vector<uint8_t>(command, command + 12));
    EXPECT_EQ(io->passes[0].ioType, 1u);
    EXPECT_EQ(io->passes[1].bytes, std::vector<uint8_t>(data, data + 5));
    EXPECT_EQ(io->passes[1].ioType, 2u);
    EXPECT_TRUE(io->blocks.empty()); // nothing else reaches the device

    // A refused phase ends the command with the transport's status.
    io->passes.clear();
    // With every phase refused, the command phase fails first and ends the command, so only one
    // phase is recorded.
    io->passFails = true;
    block.pStatus = status;
    EXPECT_EQ(KWSCSICommand(kAppId, &handle, block), -QUIB_SYSTEM_ERROR);
    EXPECT_EQ(io->passes.size(), 1u);
    EXPECT_EQ(item->lStatus, -QUIB_SYSTEM_ERROR);
}

TEST_F(ServiceExports, CalibrationDataExchange)
{
    // An 8-byte reply whose first two bytes are overwritten with the control id; the result byte
    // 0x42 sits at offset 4.
    std::vector<uint8_t> reply = {0, 0, 1, 8, 0x42, 0, 0, 0};
    PutDeviceWORD(reply.data(), CScannerManager::GetCtrlID());

    // With the send flag: SEND 0x60 with the 8-byte block, then READ 0x6D.
    io->QueueData({});
    io->QueueData(reply);
    uint8_t result = 0;
    int32_t status = 1;
    // Called directly on the command object rather than through an export; on success the status
    // argument keeps its prior value of 1.
    ASSERT_TRUE(Internal_DoCalibrationData(io, &result, true, &status));
    EXPECT_EQ(result, 0x42);
    EXPECT_EQ(status, 1); // untouched on success
    ASSERT_EQ(io->blocks.size(), 2u);
    EXPECT_EQ(DataType(0), 0x60);
    EXPECT_EQ(DataType(1), 0x6D);
    EXPECT_EQ(Length(1), 8u);
    ASSERT_EQ(io->written.size(), 1u);
    // The SEND carries the header 0, 0, 1, 8 followed by four zeros.
    EXPECT_EQ(io->written[0], (std::vector<uint8_t>{0, 0, 1, 8, 0, 0, 0, 0}));

    // Without it only the READ; a failure reports the transport's status.
    io->blocks.clear();
    // Without the send flag only the READ 0x6D goes out; its transport failure puts the
    // system-error code into the status.
    io->Queue({{}, KW_STATUS_GOOD, {}, true});
    EXPECT_FALSE(Internal_DoCalibrationData(io, &result, false, &status));
    EXPECT_EQ(status, -QUIB_SYSTEM_ERROR);
    ASSERT_EQ(io->blocks.size(), 1u);
    EXPECT_EQ(DataType(0), 0x6D);
}

// ---------------------------------------------------------------------------
// Host-image preparation.

TEST_F(ServiceExports, ImageInformationBecomesTheSendImageBlock)
{
    const struct {
        DWORD mode;
        BYTE bits;
        DWORD width, height;
        uint32_t modeBits;
        uint32_t size;
    } cases[] = {
        {4, 24, 100, 10, 0x080, 3000}, {4, 48, 10, 3, 0x200, 180}, {4, 32, 10, 3, 0x100, 120},
        {4, 8, 10, 3, 0x040, 30},      {4, 16, 10, 3, 0, 60},      {2, 16, 10, 3, 0x020, 60},
        {2, 8, 10, 3, 0x010, 30},      {2, 4, 10, 3, 0x008, 15},   {2, 12, 10, 3, 0, 45},
        {0, 1, 17, 2, 0x001, 4},       {3, 1, 8, 1, 0x001, 1},     {1, 1, 8, 1, 0x002, 1},
        {5, 1, 8, 1, 0x004, 1},        {4, 24, 0x55555555, 1, 0x080, 0xFFFFFFFF},
    };
    for (const auto &c : cases) {
        SENDIMAGEINFORMATION_UNION info = {};
        info.Version = 200;
        info.Size = sizeof info;
        info.ImageMode = c.mode;
        info.ImageWidth = c.width;
        info.ImageHeight = c.height;
        info.BitsPerPixel = c.bits;
        // Prefilled with 0xEE so every byte of the 36-byte block is shown to be written.
        std::memset(item->SendImageBlock, 0xEE, sizeof item->SendImageBlock);
        ASSERT_EQ(KWSendImageInfo(kAppId, &handle, &info), 0) << c.mode << "/" << int{c.bits};
        const uint8_t *b = item->SendImageBlock;
        // The header 0, 0, 100, 36 is followed by mode bits, width, height and size as four-byte
        // device-order fields at offsets 4, 8, 12 and 16, and then zeros.
        EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0, 0, 100, 36}));
        EXPECT_EQ(GetDeviceDWORD(b + 4), c.modeBits) << c.mode << "/" << int{c.bits};
        EXPECT_EQ(GetDeviceDWORD(b + 8), c.width);
        EXPECT_EQ(GetDeviceDWORD(b + 12), c.height);
        EXPECT_EQ(GetDeviceDWORD(b + 16), c.size) << c.mode << "/" << int{c.bits};
        EXPECT_EQ(std::vector<uint8_t>(b + 20, b + 36), std::vector<uint8_t>(16, 0));
    }
    // KWSendImageInfo only fills the block; nothing goes to the device.
    EXPECT_TRUE(io->blocks.empty()); // collected only
}

TEST_F(ServiceExports, RefusedImageInformationKeepsTheBlock)
{
    SENDIMAGEINFORMATION_UNION good = {};
    good.Version = 200;
    good.Size = sizeof good;
    good.ImageMode = 4;
    good.ImageWidth = 100;
    good.ImageHeight = 10;
    good.BitsPerPixel = 24;
    ASSERT_EQ(KWSendImageInfo(kAppId, &handle, &good), 0);
    std::vector<uint8_t> kept(item->SendImageBlock, item->SendImageBlock + 36);

    SENDIMAGEINFORMATION_UNION badVersion = good;
    badVersion.Version = 100;
    SENDIMAGEINFORMATION_UNION badMode = good;
    badMode.ImageMode = 6;
    SENDIMAGEINFORMATION_UNION tooLarge = good; // more bytes than 32 bits count
    // 100000*100000*24/8 is 3*10^10 bytes, past 0xFFFFFFFF, so the size cannot be stored.
    tooLarge.ImageWidth = 100000;
    tooLarge.ImageHeight = 100000;
    // Each refusal leaves the 36 bytes written by the good call.
    for (const SENDIMAGEINFORMATION_UNION *bad : {&badVersion, &badMode, &tooLarge}) {
        EXPECT_EQ(KWSendImageInfo(kAppId, &handle, bad), -QUIB_PARAMETER_CHECK_ERROR);
        EXPECT_EQ(std::vector<uint8_t>(item->SendImageBlock, item->SendImageBlock + 36), kept);
    }
    EXPECT_EQ(KWSendImageInfo(kAppId, &handle, nullptr), -QUIB_PARAMETER_CHECK_ERROR);
}

TEST_F(ServiceExports, ImageDataIsAppendedInOrder)
{
    std::vector<uint8_t> first(10), second(20);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<uint8_t>(100 + i);
    // Reads back the collected image: pSendBuffer holding dwSendBufferLength bytes.
    auto buffer = [&] {
        return std::vector<uint8_t>(item->pSendBuffer, item->pSendBuffer + item->dwSendBufferLength);
    };

    ASSERT_EQ(KWStartSend(kAppId, &handle), 0);
    // KWStartSend leaves no buffer; the first data call creates one.
    EXPECT_EQ(item->pSendBuffer, nullptr);
    ASSERT_EQ(KWSendImageData(kAppId, &handle, first.data(), 10), 0);
    ASSERT_EQ(KWSendImageData(kAppId, &handle, second.data(), 20), 0);
    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(buffer(), both);

    // Size 0 changes nothing (even without data); so does KWStopSend.
    const uint8_t *kept = item->pSendBuffer;
    // Size 0 is accepted even with null data and does not move the buffer.
    EXPECT_EQ(KWSendImageData(kAppId, &handle, nullptr, 0), 0);
    EXPECT_EQ(KWStopSend(kAppId, &handle), 0);
    EXPECT_EQ(item->pSendBuffer, kept);
    EXPECT_EQ(buffer(), both);

    // A length past 32 bits is refused and the buffer stays.
    const uint32_t realLength = item->dwSendBufferLength;
    // Adding 10 bytes to UINT32_MAX - 5 would pass 32 bits, so the call is refused and the pointer
    // stays; the real length is put back before the buffer is read again.
    item->dwSendBufferLength = UINT32_MAX - 5;
    EXPECT_EQ(KWSendImageData(kAppId, &handle, first.data(), 10), -QUIB_PARAMETER_CHECK_ERROR);
    EXPECT_EQ(item->pSendBuffer, kept);
    item->dwSendBufferLength = realLength;
    // A nonzero size with null data is a parameter error.
    EXPECT_EQ(KWSendImageData(kAppId, &handle, nullptr, 3), -QUIB_PARAMETER_CHECK_ERROR);

    // A new send starts empty.
    ASSERT_EQ(KWStartSend(kAppId, &handle), 0);
    // A second KWStartSend drops the collected bytes: null pointer, length 0.
    EXPECT_EQ(item->pSendBuffer, nullptr);
    EXPECT_EQ(item->dwSendBufferLength, 0u);
    EXPECT_TRUE(io->blocks.empty());
}

TEST_F(ServiceExports, JobStartSendsThePreparedImageOnceAndFreesIt)
{
    SENDIMAGEINFORMATION_UNION info = {};
    info.Version = 200;
    info.Size = sizeof info;
    info.ImageMode = 2;
    info.ImageWidth = 3;
    info.ImageHeight = 2;
    // Mode 2, 3 by 2 pixels at 8 bits gives a size of 6, matching the six image bytes.
    info.BitsPerPixel = 8;
    const std::vector<uint8_t> image = {1, 2, 3, 4, 5, 6};

    // Only image bytes, or only a block: nothing goes out.
    ASSERT_EQ(KWSendImageData(kAppId, &handle, image.data(), 6), 0);
    // Image bytes without a block: it answers true and sends nothing.
    EXPECT_TRUE(SendPendingHostImage(*item));
    EXPECT_TRUE(io->blocks.empty());
    ASSERT_EQ(KWStartSend(kAppId, &handle), 0);
    ASSERT_EQ(KWSendImageInfo(kAppId, &handle, &info), 0);
    // A block with no image bytes (KWStartSend dropped them): again true and nothing sent.
    EXPECT_TRUE(SendPendingHostImage(*item));
    EXPECT_TRUE(io->blocks.empty());

    // Both: the block, then the image; the image is gone afterwards.
    ASSERT_EQ(KWSendImageData(kAppId, &handle, image.data(), 6), 0);
    const std::vector<uint8_t> block(item->SendImageBlock, item->SendImageBlock + 36);
    // One empty answer for each of the two SENDs.
    io->QueueData({});
    io->QueueData({});
    ASSERT_TRUE(SendPendingHostImage(*item));
    // The block goes out as SEND type 0x9A with 36 bytes, then the image as type 0x00 with its 6
    // bytes.
    ASSERT_EQ(io->blocks.size(), 2u);
    EXPECT_EQ(io->blocks[0][0], KW_OP_SEND);
    EXPECT_EQ(DataType(0), 0x9A);
    EXPECT_EQ(Length(0), 36u);
    EXPECT_EQ(DataType(1), 0x00);
    EXPECT_EQ(Length(1), 6u);
    ASSERT_EQ(io->written.size(), 2u);
    EXPECT_EQ(io->written[0], block);
    EXPECT_EQ(io->written[1], image);
    // A successful send frees the image; the block remains, but with no bytes the next call sends
    // nothing.
    EXPECT_EQ(item->pSendBuffer, nullptr);
    EXPECT_EQ(item->dwSendBufferLength, 0u);
    EXPECT_TRUE(SendPendingHostImage(*item)); // sent once
    EXPECT_EQ(io->blocks.size(), 2u);

    // A refused image SEND fails the start and keeps the image.
    io->blocks.clear();
    ASSERT_EQ(KWSendImageData(kAppId, &handle, image.data(), 6), 0);
    // The block SEND succeeds, and the image SEND gets a check condition.
    io->QueueData({});
    io->QueueCheck(ScriptedIo::Sense(0x05, 0x2600));
    EXPECT_FALSE(SendPendingHostImage(*item));
    EXPECT_NE(io->GetLastStatus(), 0);
    ASSERT_GE(io->blocks.size(), 2u); // then the sense request
    EXPECT_EQ(DataType(1), 0x00);
    // The failure leaves the six image bytes in place.
    EXPECT_EQ(item->dwSendBufferLength, 6u);
}

// The driver's opening of a device against a hostile device: INQUIRY (read
// twice when the model asks for it), the NVM probe and record, then what is
// built from them: the ability record and the tagged NVM fields read back.
// Every exchange is answered by the input's next reply; once the input runs
// out every transfer fails. A failed opening must leave its reason in the
// item's status; an accepted one keeps no more INQUIRY data than the
// model's copy holds (as many bytes as the data states, so a device that
// states fewer than its head leaves less than the version byte), and the
// ability's texts end within their blocks (the sanitizers check the reads).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DeviceScript.h"
#include "EngineTestItem.h"
#include "FuzzSupport.h"
#include "api/DeviceAbility.h"
#include "api/DeviceOpening.h"
#include "device/DeviceFeatures.h"
#include "device/NvmAccess.h"
#include "device/NvmRecord.h"

namespace {

// The longest reply the script gives an exchange that does not ask for its
// own length: more than INQUIRY and the NVM record ask.
constexpr uint32_t kMostData = 1024;

void CheckAbility(const DEVICEABILITY_VER200* ability)
{
    FUZZ_REQUIRE(ability != nullptr);
    const char* const texts[] = {ability->pVendorName, ability->pModelName, ability->pFWVersion,
                                 ability->pPortType, ability->pPortAddress};
    for (const char* text : texts) {
        if (text != nullptr)
            FUZZ_REQUIRE(std::strlen(text) < 256);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qtxfuzz::ByteReader in(data, size);
    const uint8_t setup = in.Take<uint8_t>();
    EngineTestItem t;
    if ((setup & 1) != 0)
        t.model->features.insert(kFeatureInquiryRetry);
    t.io->SetResponder([&in](const ScriptedIo::Exchange& e) {
        ScriptedIo::Reply r;
        if (!qtxfuzz::ReplyFromInput(in, e, kMostData, &r))
            r.transportFails = true;
        return r;
    });

    CScannerManagerScannerItem& item = t.item;
    item.lStatus = 0;
    const bool opened = InternalInitializeScanner(&item);
    if (std::getenv("QTX_FUZZ_VERBOSE") != nullptr)
        std::fprintf(stderr, "opened %d, status %d, NVM version %d\n", opened, item.lStatus.load(),
                     t.model->GetNvmVersion());
    if (!opened) {
        FUZZ_REQUIRE(item.lStatus != 0);
        InternalTerminateScanner(&item);
        return 0;
    }
    uint8_t inquiryCopy[inquiry::kKeptSize];
    t.model->GetInquiryData(inquiryCopy);
    FUZZ_REQUIRE(t.model->GetInquiryLength() <= inquiry::kKeptSize);

    Inquiry2ToScannerDeviceAbility200(&item, inquiryCopy, t.model->GetInquiryLength());
    CheckAbility(item.pDeviceAbility);
    for (int32_t tag = 1; tag <= nvm::kLastTag; ++tag) {
        void* field = nullptr;
        if (ReadNVMTag(&item, tag, &field))
            FUZZ_REQUIRE(field != nullptr);
    }
    DeleteDeviceAbilityDataBuffer(item.pDeviceAbility);
    item.pDeviceAbility = nullptr;
    InternalTerminateScanner(&item);
    return 0;
}

// A hostile device for the driver targets: every exchange of the scripted
// command object answered by the input's next reply.
#pragma once

#include <cstdint>

#include "FuzzSupport.h"
#include "ScriptedIo.h"

namespace qtxfuzz {

// The next reply from the input: a kind byte, then data of the asked length
// (kind bit 7) or of a length the input gives (up to mostData); bit 0 a
// check condition with a sense block from the input; bits 1-3 all set a
// failed transfer; bits 4-5 both set a status the input gives. False when
// the input has run out.
inline bool ReplyFromInput(ByteReader& in, const ScriptedIo::Exchange& e, uint32_t mostData,
                           ScriptedIo::Reply* r)
{
    if (in.Left() == 0)
        return false;
    const uint8_t kind = in.Take<uint8_t>();
    const uint32_t length = (kind & 0x80) != 0 ? e.inLength : in.Range(0, mostData);
    r->data = in.Bytes(length);
    if ((kind & 1) != 0) {
        r->status = KW_STATUS_CHECK_CONDITION;
        r->sense = in.Bytes(kSenseBlockSize);
        r->sense.resize(kSenseBlockSize, 0);
    }
    r->transportFails = (kind & 0x0E) == 0x0E;
    if ((kind & 0x30) == 0x30)
        r->forcedStatus = in.Take<int32_t>();
    return true;
}

}  // namespace qtxfuzz

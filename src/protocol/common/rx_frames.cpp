// Decoders of the frames that receivers send back to the CYRF6936 and A7105 protocols.
#include "protocol/common/rx_frames.h"

#include "protocol/common/checksum.h"
#include "telemetry.h"

namespace {

// Checks frames sent back by receivers and extracts a bind result or telemetry values from them.
// Length and type tests come before the data is used, and telemetry is written to the store and
// then marked updated. The bind decoders leave the store alone and report through their return
// value, plus rxid for AFHDS-2A.
constexpr u8 SENSOR_RX_VOLTAGE = 0x00;
constexpr u8 SENSOR_RX_RSSI = 0xFC;
constexpr u8 SENSOR_END = 0xFF;
constexpr unsigned SENSOR_FIRST = 9;
constexpr unsigned SENSOR_COUNT = 7;

}  // namespace

RxBindAnswer RXFRAME_Afhds2aBindAnswer(std::span<const u8> frame, u8 rxid[4])
{
    // A rejected frame leaves rxid as it was; an accepted one fills it whether or not the exchange
    // is done.
    if (frame.size() < RXFRAME_AFHDS2A_LEN || frame[0] != 0xBC)
        return RXBIND_NONE;
    for (int i = 0; i < 4; i++)
        rxid[i] = frame[5 + i];
    return frame[9] == 0x01 ? RXBIND_ID_DONE : RXBIND_ID;
}

int RXFRAME_Afhds2aTelemetry(std::span<const u8> frame)
{
    if (frame.size() < RXFRAME_AFHDS2A_LEN)
        return -1;
    int stored = 0;
    for (unsigned r = 0; r < SENSOR_COUNT; r++) {
        // The seventh record ends at 9 + 4 * 7 = 37, exactly the checked length, so more records
        // would need a longer frame.
        const u8 *rec = &frame[SENSOR_FIRST + 4 * r];
        if (rec[0] == SENSOR_END)
            break;
        switch (rec[0]) {
        case SENSOR_RX_VOLTAGE:
            // The value is low byte first: 0xF4, 0x01 gives 500.
            Telemetry.value[TELEM_FRSKY_VOLT1] = (s32)(rec[2] | (rec[3] << 8));
            TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT1);
            stored++;
            break;
        case SENSOR_RX_RSSI:
            // The byte carries the magnitude, so 70 is stored as -70.
            Telemetry.value[TELEM_FRSKY_RSSI] = -(s32)rec[2];
            TELEMETRY_SetUpdated(TELEM_FRSKY_RSSI);
            stored++;
            break;
        default:
            break;  // error rate, noise, SNR and unknown sensors are not shown
        }
    }
    return stored;
}

int RXFRAME_HubsanTelemetry(std::span<const u8> frame)
{
    if (frame.size() < RXFRAME_HUBSAN_LEN)
        return 0;
    if (frame[0] != 0xE1 && frame[0] != 0xE7)
        return 0;
    // The sum covers just the first 16 bytes, even when the span is longer.
    if (CHECKSUM_Sum8(frame.data(), RXFRAME_HUBSAN_LEN) != 0)
        return 0;
    Telemetry.value[TELEM_DEVO_VOLT1] = frame[13];
    TELEMETRY_SetUpdated(TELEM_DEVO_VOLT1);
    return 1;
}

bool RXFRAME_J6ProBindAnswer(std::span<const u8> frame, const u8 mfg_id[6])
{
    // The length must match exactly here, whereas the other decoders accept longer frames.
    if (frame.size() != RXFRAME_J6PRO_BIND_LEN || frame[0] != 0x03)
        return false;
    for (int i = 0; i < 6; i++)
        if (frame[3 + i] != mfg_id[i])
            return false;
    return true;
}

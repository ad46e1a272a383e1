// The telemetry store, the names, ranges and display texts of its values, freshness of the
// values and the model's telemetry alarms.
#include "telemetry.h"

#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "music.h"
#include "protocol/interface.h"

// Keeps telemetry values in one global store and turns them into text, ranges and alarms. Sources
// are marked through TELEMETRY_SetUpdated; TELEMETRY_Alarm ages those marks and checks one alarm
// slot per call, so it has to be called regularly. The capability bits select the DSM, FrSky or
// Devo table, and the same id can mean a different value in each, so names, limits and conversions
// follow the current type. For display, a value passes from TELEMETRY_GetValue through the format
// in its table row to get_value_str, with units taken from the Transmitter settings.
struct Telemetry Telemetry;

namespace {

enum Format : u8 {
    FMT_NUMBER,     // plain number with decimals and unit
    FMT_DEVO_TEMP,  // stored value - 20 degrees Celsius, 0 meaning none
    FMT_TEMP,       // degrees Celsius
    FMT_ALTITUDE,   // metres
    FMT_ONOFF,
    FMT_JET_STATUS,
    FMT_JET_OFFCOND,
    FMT_DSM_AMPS,   // raw × 196791 / 100000
};

// One table row per value id. The format picks the conversion in TELEMETRY_GetValueStrByValue; the
// other fields feed it or are returned by the name and range getters.
struct ValueDesc {
    const char *name;
    const char *shortname;
    Format fmt;
    // Implied decimal places of the stored integer: with 2, a stored 1234 stands for 12.34.
    u8 decimals;
    // Unit of the stored value, which temperature and altitude may replace on display; 0 prints no
    // unit.
    char unit;
    u8 is_s16;  // stored value is a signed 16-bit number
    s32 min;
    s32 max;
};

// Rows are found by value id, so their order must follow the ids. A row left out at the end would
// be zero-filled, and its null names would reach strcpy.
constexpr ValueDesc devo_values[TELEM_DEVO_LAST] = {
    {"None", "None", FMT_NUMBER, 0, 0, 0, 0, 0},
    {"TelemV1", "Volt1", FMT_NUMBER, 1, 'V', 0, 2, 999},
    {"TelemV2", "Volt2", FMT_NUMBER, 1, 'V', 0, 2, 999},
    {"TelemV3", "Volt3", FMT_NUMBER, 1, 'V', 0, 2, 999},
    {"TelemT1", "Temp1", FMT_DEVO_TEMP, 0, 'C', 0, -20, 220},
    {"TelemT2", "Temp2", FMT_DEVO_TEMP, 0, 'C', 0, -20, 220},
    {"TelemT3", "Temp3", FMT_DEVO_TEMP, 0, 'C', 0, -20, 220},
    {"TelemT4", "Temp4", FMT_DEVO_TEMP, 0, 'C', 0, -20, 220},
    {"TelemRPM1", "RPM1", FMT_NUMBER, 0, 0, 0, 120, 30600},
    {"TelemRPM2", "RPM2", FMT_NUMBER, 0, 0, 0, 120, 30600},
};

// Indexed by DSM value id, under the same order rule as the Devo table. The is_s16 column also
// matters when reading: _TELEMETRY_GetValue uses it to restore the sign.
constexpr ValueDesc dsm_values[TELEM_DSM_LAST] = {
    {"None", "None", FMT_NUMBER, 0, 0, 0, 0, 0},
    {"FadesA", "FadesA", FMT_NUMBER, 0, 0, 0, 0, 999},
    {"FadesB", "FadesB", FMT_NUMBER, 0, 0, 0, 0, 999},
    {"FadesL", "FadesL", FMT_NUMBER, 0, 0, 0, 0, 999},
    {"FadesR", "FadesR", FMT_NUMBER, 0, 0, 0, 0, 999},
    {"Loss", "Loss", FMT_NUMBER, 0, 0, 0, 0, 999},
    {"Holds", "Holds", FMT_NUMBER, 0, 0, 0, 0, 999},
    {"Volt1", "RxV", FMT_NUMBER, 2, 'V', 0, 0, 800},
    {"Volt2", "Bat", FMT_NUMBER, 2, 'V', 0, 0, 6000},
    {"RPM", "RPM", FMT_NUMBER, 0, 0, 0, 200, 65500},
    {"Temp", "Temp", FMT_TEMP, 0, 'C', 1, -40, 538},
    {"Amps", "Amps", FMT_DSM_AMPS, 1, 'A', 1, -762, 762},
    {"Pbox.V1", "Pbox.V1", FMT_NUMBER, 2, 'V', 0, 0, 1000},
    {"Pbox.V2", "Pbox.V2", FMT_NUMBER, 2, 'V', 0, 0, 1000},
    {"Pbox.C1", "Pbox.C1", FMT_NUMBER, 0, 0, 0, 0, 32766},
    {"Pbox.C2", "Pbox.C2", FMT_NUMBER, 0, 0, 0, 0, 32766},
    {"PboxAV1", "PboxAV1", FMT_ONOFF, 0, 0, 0, 0, 1},
    {"PboxAV2", "PboxAV2", FMT_ONOFF, 0, 0, 0, 0, 1},
    {"PboxAC1", "PboxAC1", FMT_ONOFF, 0, 0, 0, 0, 1},
    {"PboxAC2", "PboxAC2", FMT_ONOFF, 0, 0, 0, 0, 1},
    {"AirSpd", "AirSpd", FMT_NUMBER, 0, 0, 0, 0, 999},
    {"Alt.", "Alt.", FMT_ALTITUDE, 1, 'm', 1, 0, 65500},
    {"Alt.max", "Alt.max", FMT_ALTITUDE, 1, 'm', 1, 0, 65500},
    {"g -> X", "g -> X", FMT_NUMBER, 2, 'g', 1, -4000, 4000},
    {"g -> Y", "g -> Y", FMT_NUMBER, 2, 'g', 1, -4000, 4000},
    {"g -> Z", "g -> Z", FMT_NUMBER, 2, 'g', 1, -4000, 4000},
    {"g max X", "g max X", FMT_NUMBER, 2, 'g', 1, -4000, 4000},
    {"g max Y", "g max Y", FMT_NUMBER, 2, 'g', 1, -4000, 4000},
    {"g max Z", "g max Z", FMT_NUMBER, 2, 'g', 1, -4000, 4000},
    {"g min Z", "g min Z", FMT_NUMBER, 2, 'g', 1, -4000, 4000},
    {"Jc.Stat", "Jc.Stat", FMT_JET_STATUS, 0, 0, 0, 0, 0},
    {"Jc.THR", "Jc.THR", FMT_NUMBER, 0, '%', 0, 0, 159},
    {"Jc.V1", "Jc.V1", FMT_NUMBER, 2, 'V', 0, 0, 6000},
    {"Jc.V2", "Jc.V2", FMT_NUMBER, 2, 'V', 0, 0, 6000},
    {"Jc.RPM", "Jc.RPM", FMT_NUMBER, 0, 0, 0, 0, 999999},
    {"Jc.Temp", "Jc.Temp", FMT_TEMP, 0, 'C', 0, 0, 999},
    {"Jc.Off", "Jc.Off", FMT_JET_OFFCOND, 0, 0, 0, 0, 0},
    {"RxCap.A", "RxCap.A", FMT_NUMBER, 2, 'A', 1, -1800, 1800},
    {"RxCap.C", "RxCap.C", FMT_NUMBER, 1, 0, 1, -32766, 32766},
    {"RxCap.V", "RxCap.V", FMT_NUMBER, 2, 'V', 0, 0, 1260},
    {"BtCap.A", "BtCap.A", FMT_NUMBER, 1, 'A', 1, -1400, 1400},
    {"BtCap.C", "BtCap.C", FMT_NUMBER, 0, 0, 1, -32766, 32766},
    {"BtCap.T", "BtCap.T", FMT_TEMP, 1, 'C', 0, 0, 1500},
    {"Var.Alt", "Var.Alt", FMT_ALTITUDE, 1, 'm', 1, 0, 65500},
    {"Var.CR1", "Var.CR1", FMT_ALTITUDE, 1, 'm', 1, 0, 25},
    {"Var.CR2", "Var.CR2", FMT_ALTITUDE, 1, 'm', 1, 0, 50},
    {"Var.CR3", "Var.CR3", FMT_ALTITUDE, 1, 'm', 1, 0, 100},
    {"Var.CR4", "Var.CR4", FMT_ALTITUDE, 1, 'm', 1, 0, 150},
    {"Var.CR5", "Var.CR5", FMT_ALTITUDE, 1, 'm', 1, 0, 200},
    {"Var.CR6", "Var.CR6", FMT_ALTITUDE, 1, 'm', 1, 0, 250},
    {"ESC.A1", "ESC.A1", FMT_NUMBER, 2, 'A', 0, 0, 15000},
    {"ESC.A2", "ESC.A2", FMT_NUMBER, 1, 'A', 0, 0, 254},
    {"ESC.V1", "ESC.V1", FMT_NUMBER, 2, 'V', 0, 0, 6000},
    {"ESC.V2", "ESC.V2", FMT_NUMBER, 2, 'V', 0, 0, 1270},
    {"ESC.T1", "ESC.T1", FMT_TEMP, 1, 'C', 0, 0, 1500},
    {"ESC.T2", "ESC.T2", FMT_TEMP, 1, 'C', 0, 0, 1500},
    {"ESC.RPM", "ESC.RPM", FMT_NUMBER, 0, 0, 0, 0, 655340},
    {"ESC.THR", "ESC.THR", FMT_NUMBER, 1, '%', 0, 0, 1270},
    {"ESC.PWR", "ESC.PWR", FMT_NUMBER, 1, '%', 0, 0, 1270},
};

// Indexed by FrSky value id. Positive ids past its end still get a generated name, but no range
// and no value text.
constexpr ValueDesc frsky_values[TELEM_FRSKY_LAST] = {
    {"None", "None", FMT_NUMBER, 0, 0, 0, 0, 0},
    {"TelemRSSI", "RSSI", FMT_NUMBER, 0, 'd', 0, 0, 60000},
    {"TelemV1", "Volt1", FMT_NUMBER, 2, 'V', 0, 0, 1326},
    {"TelemV2", "Volt2", FMT_NUMBER, 2, 'V', 0, 0, 8538},
    {"LQI", "LQI", FMT_NUMBER, 0, 0, 0, 0, 127},
    {"LRSSI", "LRSSI", FMT_NUMBER, 0, 'd', 0, 0, 255},
    {"TelemV5", "Volt5", FMT_NUMBER, 2, 'V', 0, 0, 3000},
    {"TelemVAmp", "VoltA", FMT_NUMBER, 2, 'V', 0, 0, 4800},
    {"TelemT1", "Temp1", FMT_TEMP, 0, 'C', 0, -30, 250},
    {"TelemT2", "Temp2", FMT_TEMP, 0, 'C', 0, -30, 250},
    {"TelemRPM", "RPM", FMT_NUMBER, 0, 'R', 0, 60, 60000},
    {"MinCell", "MinCell", FMT_NUMBER, 2, 'V', 0, 0, 500},
    {"AllCell", "AllCell", FMT_NUMBER, 2, 'V', 0, 0, 3000},
    {"C1", "C1", FMT_NUMBER, 2, 'V', 0, 0, 500},
    {"C2", "C2", FMT_NUMBER, 2, 'V', 0, 0, 500},
    {"C3", "C3", FMT_NUMBER, 2, 'V', 0, 0, 500},
    {"C4", "C4", FMT_NUMBER, 2, 'V', 0, 0, 500},
    {"C5", "C5", FMT_NUMBER, 2, 'V', 0, 0, 500},
    {"C6", "C6", FMT_NUMBER, 2, 'V', 0, 0, 500},
    {"Fuel", "Fuel", FMT_NUMBER, 0, '%', 0, 0, 100},
    {"Amps", "Amps", FMT_NUMBER, 1, 'A', 0, 0, 1000},
    {"Alt", "Alt", FMT_ALTITUDE, 2, 'm', 0, -50000, 900000},
    {"VSI", "VSI", FMT_ALTITUDE, 2, 'm', 0, -500000, 500000},
    {"DIS", "DIS", FMT_NUMBER, 0, 'D', 0, 0, 500000},
};

// Indexed by distance from TELEM_GPS_LAT, so the order must match the GPS ids.
constexpr const char *gps_names[] = {"Latitude", "Longitude", "Altitude", "Speed", "Time", "SatCount", "Heading"};

constexpr const char *jet_status[] = {
    "OFF",       "WAIT FOR RPM", "IGNITE",    "ACCELERATE", "STABILIZE",          "LEARN HIGH", "LEARN LOW",
    "?",         "SLOW DOWN",    "MANUAL",    "AUTO OFF",   "RUN",                "ACCELERATION DELAY",
    "SPEED REG", "TWO SHAFT REGULATE",        "PRE HEAT",   "PRE HEAT 2",         "MAIN F START", "",
    "KERO FULL ON", "MAX STATE",
};
// The same count is passed to text_at as its bound; a text added to the list has to change both
// numbers.
static_assert(sizeof(jet_status) / sizeof(jet_status[0]) == 21, "turbine status texts");

constexpr const char *jet_offcond[] = {
    "NA",
    "OFF BY RC",
    "OVER TEMPERATURE",
    "IGNITION TIMEOUT",
    "ACCELERATION TIMEOUT",
    "ACCELERATION TOO SLOW",
    "OVER RPM",
    "LOW RPM OFF",
    "LOW BATTERY",
    "AUTO OFF",
    "LOW TEMP OFF",
    "HIGH TEMP OFF",
    "GLOW PLUG DEFECTIVE",
    "WATCH DOG TIMER",
    "FAIL SAFE OFF",
    "MANUAL OFF",
    "POWER BATT FAIL",
    "TEMP SENSOR FAIL",
    "FUEL FAIL",
    "PROP FAIL",
    "2nd ENGINE FAIL",
    "2nd ENGINE DIFFERENTIAL TOO HIGH",
    "2nd ENGINE NO COMMUNICATION",
    "MAX OFF CONDITION",
};
// Guards the count that TELEMETRY_GetValueStrByValue passes to text_at for this list.
static_assert(sizeof(jet_offcond) / sizeof(jet_offcond[0]) == 24, "turbine off-condition texts");

// Alarm scan state.
u32 last_updated[TELEM_UPDATE_SIZE];
// Time at which the update marks are next moved to last_updated and cleared.
u32 error_time;
// Alarm slot handled by the current call of TELEMETRY_Alarm; it advances before use.
u8 k;
u8 alarm_state[TELEM_ALARM_COUNT];  // 0 idle, 1 sounding, 2 muted
// Subtracted from the value before the threshold test. TELEMETRY_MuteAlarm sets it and
// TELEMETRY_ResetAlarm clears it.
s32 mute_value[TELEM_ALARM_COUNT];
// Next time each slot's condition may be tested.
u32 alarm_time[TELEM_ALARM_COUNT];
// Next time a tune may start. All slots share it, so alarms that sound together take turns instead
// of cutting each other off.
u32 music_time;
bool alarm_started;

// The signed difference survives the wrap of the millisecond clock: now = 5 and deadline =
// 0xFFFFFFF0 differ by 21, so the deadline counts as reached. It holds while the two are less than
// 2^31 ms apart.
inline bool reached(u32 now, u32 deadline) { return (s32)(now - deadline) >= 0; }

inline bool is_gps(int idx) { return idx >= TELEM_GPS_LAT && idx <= TELEM_GPS_HEADING; }

// DSM wins if both bits are set, and Devo is the answer when neither is. It takes the store as a
// parameter so that a copy is read by its own type.
int type_of(const struct Telemetry *t)
{
    if (t->capabilities & CAP_DSM)
        return TELEM_DSM;
    if (t->capabilities & CAP_FRSKY)
        return TELEM_FRSKY;
    return TELEM_DEVO;
}

// The description of value id idx in the current type, or null outside its table.
const ValueDesc *describe(int type, int idx)
{
    if (idx < 0)
        return nullptr;
    switch (type) {
    case TELEM_DSM:
        return idx < TELEM_DSM_LAST ? &dsm_values[idx] : nullptr;
    case TELEM_FRSKY:
        return idx < TELEM_FRSKY_LAST ? &frsky_values[idx] : nullptr;
    default:
        return idx < TELEM_DEVO_LAST ? &devo_values[idx] : nullptr;
    }
}

s32 clamp32(s64 v)
{
    if (v > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    // The lowest value is written as a subtraction because 0x80000000 as a literal would be
    // unsigned.
    if (v < -0x7FFFFFFF - 1)
        return -0x7FFFFFFF - 1;
    return (s32)v;
}

s64 power_of_ten(int n)
{
    s64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Magnitude in decimal with `decimals` places; the last digit gives way to the unit once the
// text would grow past four characters.
void get_value_str(char *str, s32 value, int decimals, char unit)
{
    char *out = str;
    u32 mag = (u32)value;
    if (value < 0) {
        *out++ = '-';
        // Unsigned negation gives the right magnitude even for the most negative s32.
        mag = 0u - mag;
    }
    char digits[16];
    int len = 0;
    do {
        digits[len++] = (char)('0' + mag % 10);
        mag /= 10;
    } while (mag);
    // Pads with leading zeros so that at least one digit stands before the point: 5 with two
    // decimals becomes 005, printed as 0.05.
    while (len < decimals + 1)
        digits[len++] = '0';
    const bool zero = value == 0;
    // digits[] holds the number least significant first.
    if (decimals > 0 && !zero && len <= decimals + 2) {
        // With two decimals, 123 keeps 4 characters and prints 1.23, while 1234 also keeps 4 and
        // prints 12.3. From 12345 on the other branch drops the decimals and prints 123. Zero
        // takes that branch too and prints a plain 0.
        const int keep = len <= 3 ? len + 1 : len;
        char text[20];
        int n = 0;
        for (int i = len - 1; i >= 0; i--) {
            text[n++] = digits[i];
            if (i == decimals)
                text[n++] = '.';
        }
        for (int i = 0; i < keep && i < n; i++)
            *out++ = text[i];
    } else {
        for (int i = len - 1; i >= decimals; i--)
            *out++ = digits[i];
    }
    if (unit)
        *out++ = unit;
    *out = '\0';
}

// Converts only if the stored unit differs from the wanted one, and reports the unit to print.
s32 convert_temperature(s32 value, int decimals, char stored_unit, char *shown_unit)
{
    const bool want_f = (Transmitter.telem & TELEMUNIT_FAREN) != 0;
    *shown_unit = want_f ? 'F' : 'C';
    // Zero is passed on without the 32 degree offset, but the unit letter above still follows the
    // setting.
    if (value == 0)
        return 0;
    // The 32 degree offset is scaled with the stored decimals (0.1 °C steps need 320).
    const s64 offset = 160 * power_of_ten(decimals);
    // With one decimal, 250 (25.0 C) becomes (2250 + 1600) / 5 = 770, or 77.0 F. The 64-bit
    // product cannot overflow before the clamp.
    if (want_f && stored_unit == 'C')
        return clamp32(((s64)value * 9 + offset) / 5);
    if (!want_f && stored_unit == 'F')
        return clamp32(((s64)value * 5 - offset) / 9);
    return value;
}

s32 convert_altitude(s32 value, char stored_unit, char *shown_unit)
{
    const bool want_feet = (Transmitter.telem & TELEMUNIT_FEET) != 0;
    if (want_feet) {
        *shown_unit = '\'';
        // Uses 3.28 feet per metre and keeps the decimals: 1000 (100.0 m) becomes 3280 (328.0
        // feet).
        return stored_unit == 'm' ? clamp32((s64)value * 328 / 100) : value;
    }
    *shown_unit = 'm';
    return stored_unit == '\'' ? clamp32((s64)value * 100 / 328) : value;
}

const char *text_at(const char *const *list, int count, s32 code)
{
    // Codes above 15 are moved down by 6, so 16 selects entry 10 and 26 selects entry 20. Codes
    // that end up outside the list give an empty text.
    if (code > 15)
        code -= 6;
    if (code < 0 || code >= count)
        return "";
    return list[code];
}

void gps_str(char *str, int idx, s32 value)
{
    const bool feet = (Transmitter.telem & TELEMUNIT_FEET) != 0;
    switch (idx) {
    case TELEM_GPS_LAT:
    case TELEM_GPS_LONG: {
        const char hemisphere = idx == TELEM_GPS_LAT ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E');
        // The sign is shown by the hemisphere letter, so the fields are split from the magnitude.
        // The unit is a thousandth of an arc second, 3600000 to the degree: 171012345 gives 47
        // degrees, 30 minutes, 12.345 seconds.
        const u32 mag = value < 0 ? 0u - (u32)value : (u32)value;
        tfp_sprintf(str, "%c %3u\xC2\xB0 %02u' %02u.%03u\"", hemisphere, (unsigned)(mag / 3600000),
                    (unsigned)(mag / 60000 % 60), (unsigned)(mag / 1000 % 60), (unsigned)(mag % 1000));
        break;
    }
    case TELEM_GPS_ALT: {
        // Millimetres, held in 64 bits because the multiplication by 328 can pass 32 bits. 1000
        // prints as 1.000m or 3.280ft.
        u64 mag = value < 0 ? 0u - (u32)value : (u32)value;
        if (feet)
            mag = mag * 328 / 100;
        tfp_sprintf(str, "%c%u.%03u%s", value < 0 ? '-' : ' ', (unsigned)(mag / 1000), (unsigned)(mag % 1000),
                    feet ? "ft" : "m");
        break;
    }
    case TELEM_GPS_SPEED: {
        // From millimetres per second to thousandths of the shown unit: 10000 becomes 36000,
        // printed as 36.000km/h, or 22370, printed as 22.370mph.
        const u64 v = feet ? (u64)(u32)value * 2237 / 1000 : (u64)(u32)value * 3600 / 1000;
        tfp_sprintf(str, "%u.%03u%s", (unsigned)(v / 1000), (unsigned)(v % 1000), feet ? "mph" : "km/h");
        break;
    }
    case TELEM_GPS_TIME: {
        // Taken from the store, so the value argument plays no part here. From the lowest bit up
        // the word packs 6 bits of seconds, 6 of minutes, 5 of hours, 5 of day, 4 of month and 6
        // of years since 2000.
        const u32 t = Telemetry.gps.time;
        tfp_sprintf(str, "%2u:%02u:%02u %4u-%02u-%02u", (unsigned)((t >> 12) & 0x1F), (unsigned)((t >> 6) & 0x3F),
                    (unsigned)(t & 0x3F), (unsigned)(((t >> 26) & 0x3F) + 2000), (unsigned)((t >> 22) & 0x0F),
                    (unsigned)((t >> 17) & 0x1F));
        break;
    }
    case TELEM_GPS_SATCOUNT:
        get_value_str(str, value, 0, 0);
        break;
    default:  // heading
        get_value_str(str, value, 1, 0);
        break;
    }
}

void set_updated_bit(int idx)
{
    // Id 37, for instance, lands in word 1, bit 5. Callers must check the range first.
    const int w = idx / 32;
    Telemetry.updated[w] = Telemetry.updated[w] | (1u << (idx % 32));
}

}  // namespace

void TELEMETRY_SetType(int type)
{
    // The new bits are gathered in a local and stored once, so the store never shows a
    // half-changed type. Other capability bits are kept.
    u16 caps = Telemetry.capabilities & (u16) ~(CAP_DSM | CAP_FRSKY);
    if (type == TELEM_DSM)
        caps |= CAP_DSM;
    else if (type == TELEM_FRSKY)
        caps |= CAP_FRSKY;
    Telemetry.capabilities = caps;
}

int TELEMETRY_Type() { return type_of(&Telemetry); }

// Row 0 is the "None" entry and is not counted, so the result is also the highest id of the
// current table.
int TELEMETRY_GetNumTelemSrc()
{
    switch (TELEMETRY_Type()) {
    case TELEM_DSM:
        return TELEM_DSM_LAST - 1;
    case TELEM_FRSKY:
        return TELEM_FRSKY_LAST - 1;
    default:
        return TELEM_DEVO_LAST - 1;
    }
}

void TELEMETRY_SetUpdated(int idx)
{
    if (idx >= 0 && idx < 32 * TELEM_UPDATE_SIZE)
        set_updated_bit(idx);
}

// A value counts as fresh if it is marked in the current period or the one before. With regular
// scans a mark therefore lasts between 5 and 10 seconds, depending on when in the period it was
// set.
int TELEMETRY_IsUpdated(int val)
{
    if (val == TELEM_ALL_UPDATED) {
        for (int i = 0; i < TELEM_UPDATE_SIZE; i++)
            if (Telemetry.updated[i] || last_updated[i])
                return 1;
        return 0;
    }
    if (val < 0 || val >= 32 * TELEM_UPDATE_SIZE)
        return 0;
    const u32 bit = 1u << (val % 32);
    return ((Telemetry.updated[val / 32] | last_updated[val / 32]) & bit) ? 1 : 0;
}

// GPS ids are answered from the gps part before the range check, which applies to value[] alone.
// Ids outside that array read as 0.
s32 _TELEMETRY_GetValue(struct Telemetry *t, int idx)
{
    switch (idx) {
    case TELEM_GPS_LAT:
        return t->gps.latitude;
    case TELEM_GPS_LONG:
        return t->gps.longitude;
    case TELEM_GPS_ALT:
        return t->gps.altitude;
    case TELEM_GPS_SPEED:
        return (s32)t->gps.velocity;
    case TELEM_GPS_TIME:
        return (s32)t->gps.time;
    case TELEM_GPS_SATCOUNT:
        return t->gps.satcount;
    case TELEM_GPS_HEADING:
        return t->gps.heading;
    default:
        break;
    }
    if (idx <= 0 || idx >= TELEM_VALUE_COUNT)
        return 0;
    const s32 v = t->value[idx];
    const int type = type_of(t);
    // A raw 255 in a Devo temperature is turned into 0xFFFF, which TELEMETRY_GetValue then reports
    // as 0.
    if (type == TELEM_DEVO && idx >= TELEM_DEVO_TEMP1 && idx <= TELEM_DEVO_TEMP4 && v == 255)
        return 0xFFFF;
    // The stored number holds 16 bits without sign extension: 65526 comes back as -10.
    if (type == TELEM_DSM && dsm_values[idx].is_s16)
        return (s16)(u16)v;
    return v;
}

s32 TELEMETRY_GetValue(int idx)
{
    const s32 v = _TELEMETRY_GetValue(&Telemetry, idx);
    // 0x7FFF and 0xFFFF act as "no value" marks and read as 0, so display and alarms do not see
    // them as huge numbers.
    return (v & 0x7FFF) == 0x7FFF ? 0 : v;
}

// Formats a value supplied by the caller, not necessarily the stored one. The result is the
// caller's own buffer, which must hold TELEM_STR_LEN characters; it is empty for id 0 and for ids
// the current type does not have.
const char *TELEMETRY_GetValueStrByValue(char *str, int idx, s32 value)
{
    str[0] = '\0';
    if (is_gps(idx)) {
        gps_str(str, idx, value);
        return str;
    }
    const ValueDesc *d = describe(TELEMETRY_Type(), idx);
    if (!d || idx == 0)
        return str;
    char unit = d->unit;
    switch (d->fmt) {
    case FMT_DEVO_TEMP:
        // Takes the 20 degree bias off before converting, so a stored 45 shows as 25C or 77F. A
        // stored 0 stays 0 instead of becoming -20.
        value = convert_temperature(value == 0 ? 0 : clamp32((s64)value - 20), 0, 'C', &unit);
        get_value_str(str, value, 0, unit);
        break;
    case FMT_TEMP:
        value = convert_temperature(value, d->decimals, d->unit, &unit);
        get_value_str(str, value, d->decimals, unit);
        break;
    case FMT_ALTITUDE:
        value = convert_altitude(value, d->unit, &unit);
        get_value_str(str, value, d->decimals, unit);
        break;
    case FMT_ONOFF:
        strcpy(str, value ? "On" : "Off");
        break;
    case FMT_JET_STATUS:
        strlcpy(str, text_at(jet_status, 21, value), TELEM_STR_LEN);
        break;
    case FMT_JET_OFFCOND:
        strlcpy(str, text_at(jet_offcond, 24, value), TELEM_STR_LEN);
        break;
    case FMT_DSM_AMPS:
        // A raw 10 becomes 19 after scaling and prints as 1.9A.
        get_value_str(str, clamp32((s64)value * 196791 / 100000), d->decimals, d->unit);
        break;
    default:
        get_value_str(str, value, d->decimals, d->unit);
        break;
    }
    return str;
}

const char *TELEMETRY_GetValueStr(char *str, int idx)
{
    return TELEMETRY_GetValueStrByValue(str, idx, TELEMETRY_GetValue(idx));
}

// Uses the table's name if the current type has the id. For FrSky, a higher id is named by its
// number, so 40 would read FrST40 if it lies past the table.
const char *TELEMETRY_ShortName(char *str, int idx)
{
    str[0] = '\0';
    if (is_gps(idx)) {
        strcpy(str, gps_names[idx - TELEM_GPS_LAT]);
        return str;
    }
    const int type = TELEMETRY_Type();
    const ValueDesc *d = describe(type, idx);
    if (d)
        strcpy(str, d->shortname);
    else if (type == TELEM_FRSKY && idx > 0)
        tfp_sprintf(str, "FrST%d", idx);
    return str;
}

const char *TELEMETRY_Name(char *str, int idx)
{
    str[0] = '\0';
    const int type = TELEMETRY_Type();
    const ValueDesc *d = is_gps(idx) ? nullptr : describe(type, idx);
    if (d)
        strcpy(str, d->name);
    else if (type == TELEM_FRSKY && idx > 0)
        tfp_sprintf(str, "FrST%d", idx);
    return str;
}

// Gives the limit in the table's integer scale, so 999 with one decimal means 99.9. GPS ids and
// unknown ids give 0.
s32 TELEMETRY_GetMaxValue(int idx)
{
    const ValueDesc *d = is_gps(idx) ? nullptr : describe(TELEMETRY_Type(), idx);
    return d ? d->max : 0;
}

s32 TELEMETRY_GetMinValue(int idx)
{
    const ValueDesc *d = is_gps(idx) ? nullptr : describe(TELEMETRY_Type(), idx);
    return d ? d->min : 0;
}

// Clearing the mute offset as well lets the slot alarm at its plain threshold again.
void TELEMETRY_ResetAlarm(int i)
{
    if (i < 0 || i >= TELEM_ALARM_COUNT)
        return;
    alarm_state[i] = 0;
    mute_value[i] = 0;
}

// Affects only slots that are sounding. For an "above" alarm with threshold 100, muting at 120
// stores 120, so the condition next holds above 220.
void TELEMETRY_MuteAlarm()
{
    for (int i = 0; i < TELEM_ALARM_COUNT; i++) {
        if (alarm_state[i] != 1)
            continue;
        const s32 v = TELEMETRY_GetValue(Model.telem_alarm[i]);
        // A set flag bit inverts the slot's comparison, so the alarm is raised at or below the
        // threshold.
        const bool below = (Model.telem_flags & (1 << i)) != 0;
        mute_value[i] = below ? clamp32((s64)v - 256) : v;
        alarm_state[i] = 2;
    }
}

// A muted alarm reports 0, as only state 1 counts.
int TELEMETRY_HasAlarm(int src)
{
    for (int i = 0; i < TELEM_ALARM_COUNT; i++)
        if (Model.telem_alarm[i] == src)
            return alarm_state[i] == 1 ? 1 : 0;
    return 0;
}

void TELEMETRY_Alarm()
{
    // Leaving here also stops the ageing of the update marks, and alarm states stay as they were.
    if (PROTOCOL_GetTelemetryState() == PROTO_TELEM_OFF)
        return;
    const u32 now = CLOCK_getms();
    if (!alarm_started) {
        // Deadlines start from the first scan: the clock need not start near 0.
        alarm_started = true;
        error_time = now;
        music_time = now;
        for (int i = 0; i < TELEM_ALARM_COUNT; i++)
            alarm_time[i] = now;
    }
    if (reached(now, error_time)) {
        error_time = now + 5000;
        for (int i = 0; i < TELEM_UPDATE_SIZE; i++) {
            // The marks of the period just ended replace the older ones, so a value without a new
            // mark for a whole period drops out.
            last_updated[i] = Telemetry.updated[i];
            Telemetry.updated[i] = 0;
        }
    }

    // One slot per call spreads the work; a slot comes round again after TELEM_ALARM_COUNT calls.
    k = (u8)((k + 1) % TELEM_ALARM_COUNT);
    const u8 src = Model.telem_alarm[k];
    if (reached(now, alarm_time[k])) {
        alarm_time[k] = now + 500;
        // An unused slot or a stale source drops both the alarm and its mute, so an old reading
        // cannot keep sounding.
        if (src == 0 || !TELEMETRY_IsUpdated(src)) {
            TELEMETRY_ResetAlarm(k);
        } else {
            // The difference is taken in 64 bits, since a value minus a mute offset of opposite
            // sign could overflow s32.
            bool c = (s64)TELEMETRY_GetValue(src) - mute_value[k] > Model.telem_alarm_val[k];
            if (Model.telem_flags & (1 << k))
                c = !c;
            if (c) {
                // Only an idle slot starts to sound. A muted one stays in state 2 for as long as
                // the condition holds.
                if (alarm_state[k] == 0)
                    alarm_state[k] = 1;
            } else {
                // Ends sounding and muting alike. The mute offset is kept and still shifts the
                // next tests.
                alarm_state[k] = 0;
            }
        }
    }
    // Stands outside the 500 ms test, so a sounding slot can claim the shared timer on any of its
    // turns. The tune repeats no sooner than 2 seconds after the last one, whichever slot played
    // it.
    if (alarm_state[k] == 1 && reached(now, music_time)) {
        music_time = now + 2000;
        if (k >= 3 && src <= TELEMETRY_Type() + 9)
            PAGE_ShowTelemetryAlarm();
        // Slot k plays the k-th tune after MUSIC_TELEMALARM1, so the alarm tunes must be
        // consecutive in the enum.
        MUSIC_Play((enum Music)(MUSIC_TELEMALARM1 + k));
    }
}

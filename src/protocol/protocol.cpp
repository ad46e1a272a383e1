// The protocol framework: which protocol needs which chip, the life cycle of the active
// protocol, its safety check and binding state, the dialog driver and the start-up probe.
#include "protocol/interface.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "telemetry.h"

// Keeps one protocol active at a time. A row table is turned at compile time into arrays indexed
// by protocol number, PROTOCOL_Load picks an entry function from them, and later queries and
// commands go through that one pointer. The bits in proto_state carry the life cycle from loaded
// to ready and binding, and PROTOCOL_CheckDialogs has to be called repeatedly to turn them into
// dialogs. PROTOCOL_InitModules is the start-up path: it probes the chips, then starts the model's
// protocol or leaves a dialog flag that delays it.
const u8 EATRG[5] = {INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
// In these maps the position is the output channel and the entry is the stick: here throttle sits
// at index 0, so PROTOCOL_MapChannel(INP_THROTTLE, ...) gives INPUT_COUNT + 0, while EATRG gives
// INPUT_COUNT + 2.
const u8 TAERG[5] = {INP_THROTTLE, INP_AILERON, INP_ELEVATOR, INP_RUDDER, INP_GEAR1};
const u8 AETRG[5] = {INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER, INP_GEAR1};

const char *const MODULE_NAME[TX_MODULE_LAST] = {"CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod"};

const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST] = {"100uW", "300uW", "1mW",   "3mW",
                                                      "10mW",  "30mW",  "100mW", "150mW"};

namespace {

struct ProtocolRow {
    Protocols number;
    const char *name;
    // TX_MODULE_LAST means that no radio chip is needed; it is not a valid index into MODULE_NAME
    // or module_enable.
    u8 module;
    // Null makes PROTOCOL_MapChannel fall back to the caller's default channel.
    const u8 *map;
    ProtoCmdsFn cmds;
};

// One row per protocol; the tables below are indexed by the enumerator's value.
constexpr ProtocolRow rows[] = {
    {PROTOCOL_NONE, "None", TX_MODULE_LAST, nullptr, nullptr},
    {PROTOCOL_DEVO, "DEVO", CYRF6936, EATRG, DEVO_Cmds},
    {PROTOCOL_WK2801, "WK2801", CYRF6936, EATRG, WK2x01_Cmds},
    {PROTOCOL_WK2601, "WK2601", CYRF6936, EATRG, WK2x01_Cmds},
    {PROTOCOL_WK2401, "WK2401", CYRF6936, EATRG, WK2x01_Cmds},
    {PROTOCOL_DSM2, "DSM2", CYRF6936, TAERG, DSM2_Cmds},
    {PROTOCOL_DSMX, "DSMX", CYRF6936, TAERG, DSM2_Cmds},
    {PROTOCOL_J6PRO, "J6Pro", CYRF6936, AETRG, J6PRO_Cmds},
    {PROTOCOL_FLYSKY, "Flysky", A7105, AETRG, FLYSKY_Cmds},
    {PROTOCOL_AFHDS2A, "AFHDS-2A", A7105, AETRG, AFHDS2A_Cmds},
    {PROTOCOL_HUBSAN, "Hubsan4", A7105, AETRG, HUBSAN_Cmds},
    {PROTOCOL_JOYSWAY, "Joysway", A7105, AETRG, JOYSWAY_Cmds},
    {PROTOCOL_FRSKY2WAY, "Frsky", CC2500, AETRG, FRSKY2WAY_Cmds},
    {PROTOCOL_FRSKY1WAY, "Frsky-V8", CC2500, AETRG, FRSKY1WAY_Cmds},
    {PROTOCOL_FRSKYX, "FrskyX", CC2500, AETRG, FRSKYX_Cmds},
    {PROTOCOL_SKYARTEC, "Skyartec", CC2500, AETRG, SKYARTEC_Cmds},
    {PROTOCOL_SFHSS, "S-FHSS", CC2500, AETRG, SFHSS_Cmds},
    {PROTOCOL_V202, "V202", NRF24L01, AETRG, V202_Cmds},
    {PROTOCOL_SLT, "SLT", NRF24L01, AETRG, SLT_Cmds},
    {PROTOCOL_HiSky, "HiSky", NRF24L01, AETRG, HiSky_Cmds},
    {PROTOCOL_YD717, "YD717", NRF24L01, AETRG, YD717_Cmds},
    {PROTOCOL_SymaX, "SymaX", NRF24L01, AETRG, SYMAX_Cmds},
    {PROTOCOL_CFlie, "CFlie", NRF24L01, AETRG, CFlie_Cmds},
    {PROTOCOL_H377, "H377", NRF24L01, AETRG, H377_Cmds},
    {PROTOCOL_HM830, "HM830", NRF24L01, TAERG, HM830_Cmds},
    {PROTOCOL_KN, "KN", NRF24L01, TAERG, KN_Cmds},
    {PROTOCOL_ESKY150, "ESky150", NRF24L01, TAERG, ESKY150_Cmds},
    {PROTOCOL_ESKY, "ESky", NRF24L01, AETRG, ESKY_Cmds},
    {PROTOCOL_BLUEFLY, "BlueFly", NRF24L01, AETRG, BlueFly_Cmds},
    {PROTOCOL_CX10, "CX10", NRF24L01, AETRG, CX10_Cmds},
    {PROTOCOL_CG023, "CG023", NRF24L01, AETRG, CG023_Cmds},
    {PROTOCOL_HONTAI, "HonTai", NRF24L01, AETRG, HonTai_Cmds},
    {PROTOCOL_FY326, "FY326", NRF24L01, AETRG, FY326_Cmds},
    {PROTOCOL_BAYANG, "Bayang", NRF24L01, AETRG, Bayang_Cmds},
    {PROTOCOL_H8_3D, "H8-3D", NRF24L01, AETRG, H8_3D_Cmds},
    {PROTOCOL_MJXQ, "MJXq", NRF24L01, AETRG, MJXq_Cmds},
    {PROTOCOL_MT99XX, "MT99XX", NRF24L01, AETRG, MT99XX_Cmds},
    {PROTOCOL_ASSAN, "ASSAN", NRF24L01, AETRG, ASSAN_Cmds},
    {PROTOCOL_FQ777, "FQ777", NRF24L01, AETRG, FQ777_Cmds},
    {PROTOCOL_INAV, "iNAV", NRF24L01, AETRG, INAV_Cmds},
    {PROTOCOL_Q303, "Q303", NRF24L01, AETRG, Q303_Cmds},
    {PROTOCOL_PPM, "PPM", TX_MODULE_LAST, nullptr, PPMOUT_Cmds},
    {PROTOCOL_USBHID, "USBHID", TX_MODULE_LAST, nullptr, USBHID_Cmds},
    {PROTOCOL_TESTRF, "TESTRF", TX_MODULE_LAST, nullptr, TESTRF_Cmds},
};
static_assert(sizeof(rows) / sizeof(rows[0]) == PROTOCOL_COUNT, "one row per protocol");

struct Tables {
    const char *names[PROTOCOL_COUNT];
    const u8 *maps[PROTOCOL_COUNT];
    u8 modules[PROTOCOL_COUNT];
    ProtoCmdsFn cmds[PROTOCOL_COUNT];
    bool complete;
};

// Places each row by its number, so the order of the rows is free. Distinct numbers below
// PROTOCOL_COUNT, together with the row count asserted above, leave no slot unfilled.
constexpr Tables build_tables()
{
    Tables t{};
    bool seen[PROTOCOL_COUNT] = {};
    t.complete = true;
    for (const ProtocolRow &r : rows) {
        // The range test comes first because it guards the index into seen.
        if (r.number >= PROTOCOL_COUNT || seen[r.number]) {
            t.complete = false;
            continue;
        }
        seen[r.number] = true;
        t.names[r.number] = r.name;
        t.maps[r.number] = r.map;
        t.modules[r.number] = r.module;
        t.cmds[r.number] = r.cmds;
    }
    return t;
}

constexpr Tables tables = build_tables();
static_assert(tables.complete, "every protocol number appears exactly once");

// Volatile because timer callbacks change it too: q303_callback ends binding through
// PROTOCOL_SetBindState.
volatile u8 proto_state;
// Deadline in CLOCK_getms() time, or PROTO_BIND_FOREVER; meaningful only while PROTO_BINDING is
// set.
volatile u32 bind_time;
s32 ele_start;
s32 ail_start;
ProtoCmdsFn PROTO_Cmds;
// Starts out all null; a null slot means that the built-in table entry applies.
ProtoCmdsFn override_cmds[PROTOCOL_COUNT];

ProtoCmdsFn entry_for(u32 protocol)
{
    if (protocol >= (int)PROTOCOL_COUNT)
        return nullptr;
    return override_cmds[protocol] ? override_cmds[protocol] : tables.cmds[protocol];
}

// Both tests are needed: PROTO_Cmds is null after a refused load or a probe, even when the model
// names a protocol.
bool have_protocol() { return Model.protocol != PROTOCOL_NONE && PROTO_Cmds; }

void set_state(u8 bits) { proto_state = proto_state | bits; }
void clear_state(u8 bits) { proto_state = proto_state & (u8)~bits; }

int safe_value(u8 safety)
{
    switch (safety) {
    case SAFE_MIN:
        return -100;
    case SAFE_MAX:
        return 100;
    default:
        return 0;
    }
}

// Leaves one percent of slack around each safe value: with SAFE_MIN, -99 passes and -98 is unsafe;
// with SAFE_ZERO, -1 to 1 pass.
bool is_unsafe(u8 safety, int percent)
{
    switch (safety) {
    case SAFE_MIN:
        return percent > -99;
    case SAFE_ZERO:
        return percent < -1 || percent > 1;
    case SAFE_MAX:
        return percent < 99;
    default:
        return false;
    }
}

int lowest_bit(u64 mask)
{
    for (int i = 0; i < 64; i++)
        if (mask & (1ull << i))
            return i;
    return -1;
}

}  // namespace

const char *const (&ProtocolNames)[PROTOCOL_COUNT] = tables.names;
const u8 *const (&ProtocolChannelMap)[PROTOCOL_COUNT] = tables.maps;

int get_module(int protocol)
{
    if (protocol < 0 || protocol >= (int)PROTOCOL_COUNT)
        return TX_MODULE_LAST;
    return tables.modules[protocol];
}

// Only fills the slot; a protocol already loaded keeps its old entry until the next PROTOCOL_Load.
// Passing null brings the table entry back.
void PROTOCOL_OverrideEntry(int protocol, ProtoCmdsFn cmds)
{
    if (protocol >= 0 && protocol < (int)PROTOCOL_COUNT)
        override_cmds[protocol] = cmds;
}

u8 PROTOCOL_State() { return proto_state; }

// Protocols without a chip count as present, and so do out-of-range numbers, which entry_for then
// turns into a null entry.
int PROTOCOL_HasModule(int protocol)
{
    const int m = get_module(protocol);
    return m == TX_MODULE_LAST || Transmitter.module_enable[m].port != 0;
}

int PROTOCOL_HasPowerAmp(int protocol)
{
    const int m = get_module(protocol);
    return m != TX_MODULE_LAST && (Transmitter.module_poweramp & (1 << m)) != 0;
}

int PROTOCOL_SetSwitch(int module)
{
    if (Transmitter.module_enable[MULTIMOD].port == 0)
        return 0;
    const u32 csn = SPI_ProtoGetPinConfig(module, CSN_PIN);
    // Flips the chip-select bits within the low four: a csn of 0x02 gives 0x0D.
    return SPI_ConfigSwitch(0x0F, 0x0F ^ csn);
}

void PROTOCOL_Load(int no_dlg)
{
    (void)no_dlg;
    if (!PROTOCOL_HasModule(Model.protocol)) {
        PROTO_Cmds = nullptr;
        tfp_printf("Module is not defined!\n");
        return;
    }
    // Must be set before the telemetry queries below, which are answered through this pointer.
    PROTO_Cmds = entry_for(Model.protocol);
    PROTOCOL_SetSwitch(get_module(Model.protocol));
    if (PROTOCOL_GetTelemetryState() != PROTO_TELEM_UNSUPPORTED) {
        // Wipes values left by the previous protocol, so they cannot be read as data of the new
        // type.
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    }
}

void PROTOCOL_DeInit()
{
    // The timer stops before the chip is touched, so no callback runs against a chip being reset.
    CLOCK_StopTimer();
    // PROTO_Cmds still holds the old entry here, which is why PROTOCOL_Init calls this before
    // PROTOCOL_Load replaces it.
    if (have_protocol())
        PROTO_Cmds(PROTOCMD_DEINIT);
    proto_state = 0;
}

// A non-zero force skips both the wait for the module dialog and the safety check.
void PROTOCOL_Init(u8 force)
{
    if (!force && (proto_state & PROTO_MODULEDLG))
        return;
    PROTOCOL_DeInit();
    PROTOCOL_Load(0);
    // A plain assignment, so it has to come before PROTOCMD_INIT: an entry may start binding
    // there, as the Q303 initialize does, and its PROTO_BINDING bit would be lost.
    proto_state = PROTO_LOADED;
    if (!force && PROTOCOL_CheckSafe())
        return;  // stays loaded and not ready: the dialog driver shows the safety dialog
    set_state(PROTO_READY);
    if (have_protocol())
        PROTO_Cmds(PROTOCMD_INIT);
    else
        CLOCK_StopTimer();
}

void PROTOCOL_Bind()
{
    if (!(proto_state & PROTO_LOADED))
        PROTOCOL_Init(0);
    // PROTOCOL_Init may have stopped at the safety check, so readiness is tested again before the
    // bind command goes out.
    if ((proto_state & PROTO_READY) && have_protocol())
        PROTO_Cmds(PROTOCMD_BIND);
}

u8 PROTOCOL_AutoBindEnabled()
{
    if (!have_protocol())
        return 1;
    // Only the low byte counts: an answer of 0x100 would read as 0.
    return (u8)(PROTO_Cmds(PROTOCMD_CHECK_AUTOBIND) & 0xFF);
}

int PROTOCOL_NumChannels()
{
    if (!have_protocol())
        return OUTPUT_CHANNEL_COUNT;
    const int n = (int)(intptr_t)PROTO_Cmds(PROTOCMD_NUMCHAN);
    // Limits the answer from above only, so callers can use it as a bound for the output channels.
    return n > OUTPUT_CHANNEL_COUNT ? OUTPUT_CHANNEL_COUNT : n;
}

int PROTOCOL_DefaultNumChannels()
{
    if (!have_protocol())
        return OUTPUT_CHANNEL_COUNT;
    const int n = (int)(intptr_t)PROTO_Cmds(PROTOCMD_DEFAULT_NUMCHAN);
    return n > OUTPUT_CHANNEL_COUNT ? OUTPUT_CHANNEL_COUNT : n;
}

u32 PROTOCOL_CurrentID()
{
    if (!have_protocol())
        return 0;
    return (u32)PROTO_Cmds(PROTOCMD_CURRENT_ID);
}

const char **PROTOCOL_GetOptions()
{
    if (!have_protocol())
        return nullptr;
    return (const char **)PROTO_Cmds(PROTOCMD_GETOPTIONS);
}

void PROTOCOL_SetOptions()
{
    if (have_protocol())
        PROTO_Cmds(PROTOCMD_SETOPTIONS);
}

int PROTOCOL_GetTelemetryState()
{
    if (!have_protocol())
        return PROTO_TELEM_UNSUPPORTED;
    return (int)(intptr_t)PROTO_Cmds(PROTOCMD_TELEMETRYSTATE);
}

int PROTOCOL_GetTelemetryType()
{
    if (!have_protocol())
        return TELEM_DEVO;
    return (int)(intptr_t)PROTO_Cmds(PROTOCMD_TELEMETRYTYPE);
}

u8 PROTOCOL_WaitingForSafe() { return (proto_state & (PROTO_LOADED | PROTO_READY)) == PROTO_LOADED; }

// Zero ends binding; other values start it or move its deadline and take a new stick reference.
void PROTOCOL_SetBindState(u32 msec)
{
    if (msec == 0) {
        clear_state(PROTO_BINDING);
        return;
    }
    // Stored before the flag is set, so whoever sees PROTO_BINDING also finds the matching
    // deadline.
    bind_time = msec == PROTO_BIND_FOREVER ? PROTO_BIND_FOREVER : CLOCK_getms() + msec;
    set_state(PROTO_BINDING);
    PROTOCOL_SticksMoved(1);
}

u32 PROTOCOL_Binding()
{
    if (!(proto_state & PROTO_BINDING))
        return 0;
    const u32 end = bind_time;
    if (end == PROTO_BIND_FOREVER)
        return PROTO_BIND_FOREVER;
    // The signed difference survives a wrap of the millisecond counter: end 100 and now 0xFFFFFFF0
    // give 116 ms left.
    const s32 left = (s32)(end - CLOCK_getms());
    // An expired deadline still answers 1, since 0 means not binding. Time running out does not
    // clear the flag; that takes PROTOCOL_SetBindState(0) or a restart of the protocol.
    return left > 0 ? (u32)left : 1;
}

// With init set it records the reference position; otherwise it compares with that position, which
// stays put, so slow movements add up.
int PROTOCOL_SticksMoved(int init)
{
    const s32 ele = CHAN_ReadInput(MIXER_MapChannel(INP_ELEVATOR));
    const s32 ail = CHAN_ReadInput(MIXER_MapChannel(INP_AILERON));
    if (init) {
        ele_start = ele;
        ail_start = ail;
        return 0;
    }
    // Widened to 64 bits so the differences cannot overflow. Elevator up 2000 and aileron down
    // 1500 make 3500, which counts as moved; exactly 3000 does not.
    const s64 moved = llabs((s64)ele - ele_start) + llabs((s64)ail - ail_start);
    return moved > 3000 ? 1 : 0;
}

int PROTOCOL_MapChannel(int input, int default_ch)
{
    const u8 *map = Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : nullptr;
    if (map) {
        for (int i = 0; i < 5; i++)
            if (map[i] == input)
                return INPUT_COUNT + i;  // zero-based source index of output channel i + 1
    }
    return default_ch;
}

// Bit 0 stands for the throttle wherever the active protocol puts it; other bits are source
// numbers already. The + 1 turns the zero-based index into a one-based source, so the default 24
// becomes 25.
int PROTOCOL_SafetySource(int bit)
{
    if (bit == 0)
        return PROTOCOL_MapChannel(INP_THROTTLE, 24) + 1;
    return bit;
}

int PROTOCOL_SafetyPercent(int bit)
{
    const int src = PROTOCOL_SafetySource(bit);
    if (src <= 0 || src > SOURCE_COUNT)
        return 0;
    // Trainer inputs (45..52) are raw values, not channels: only 23..44 go through the limits.
    return MIXER_GetSourceVal(src, APPLY_SAFETY) / 100;
}

// Returns one bit per entry of Model.safety, numbered as PROTOCOL_SafetySource expects; zero means
// that nothing blocks the start.
u64 PROTOCOL_CheckSafe()
{
    u64 unsafe = 0;
    for (int i = 0; i <= SOURCE_COUNT; i++) {
        const u8 safety = Model.safety[i];
        if (safety == SAFE_NONE || safety >= SAFE_COUNT)
            continue;
        if (is_unsafe(safety, PROTOCOL_SafetyPercent(i)))
            unsafe |= 1ull << i;
    }
    return unsafe;
}

void PROTOCOL_SafetyText(char *str, int len, u64 unsafe)
{
    if (!str || len <= 0)
        return;
    str[0] = '\0';
    // Only the lowest unsafe entry is described, so bit 0, the throttle, takes precedence.
    const int bit = lowest_bit(unsafe);
    if (bit < 0 || bit > SOURCE_COUNT)
        return;
    char name[32];
    INPUT_SourceName(name, (unsigned)PROTOCOL_SafetySource(bit));
    tfp_snprintf(str, len, "%s is %d%%,\nsafe value = %d%%", name, PROTOCOL_SafetyPercent(bit),
                 safe_value(Model.safety[bit]));
}

void PROTOCOL_BindingText(char *str, int len)
{
    if (!str || len <= 0)
        return;
    // Cuts the model name to nine characters plus the terminator.
    char name[10];
    strlcpy(name, Model.name, sizeof(name));
    const u32 left = PROTOCOL_Binding();
    // Whole seconds, rounded down: 2999 ms shows 2, and the expired value 1 shows 0.
    if (left == PROTO_BIND_FOREVER)
        tfp_snprintf(str, len, "Binding %s...\nPress ENT to stop", name);
    else
        tfp_snprintf(str, len, "Binding %s...\nPress ENT to stop\n%d seconds left", name, (int)(left / 1000));
}

void PROTOCOL_ModuleText(char *str, int len, const char *const *missing)
{
    if (!str || len <= 0)
        return;
    strlcpy(str, "Missing Modules:\n", (size_t)len);
    if (!missing)
        return;
    const size_t used = strlen(str);
    char *rest = str + used;
    const int room = len - (int)used;
    // Room for the terminator alone is not enough to add a name.
    if (room <= 1)
        return;
    // A missing MULTIMOD is shown alone, ahead of the chips.
    if (missing[MULTIMOD]) {
        strlcpy(rest, missing[MULTIMOD], (size_t)room);
        return;
    }
    int first = -1;
    bool more = false;
    for (int m = 0; m < MULTIMOD; m++) {
        if (!missing[m])
            continue;
        if (first < 0)
            first = m;
        else
            more = true;
    }
    // Names the first missing chip and marks the rest: A7105 and CC2500 missing give " A7105 ...".
    if (first >= 0)
        tfp_snprintf(rest, room, " %s%s", missing[first], more ? " ..." : "");
}

// Handles at most one state per call, in order of priority: module dialog, safety, running
// binding, finished binding.
void PROTOCOL_CheckDialogs()
{
    if (proto_state & PROTO_MODULEDLG) {
        if (!PAGE_DialogVisible()) {
            // Has to be cleared first, or PROTOCOL_Init(0) would return at once.
            clear_state(PROTO_MODULEDLG);
            PROTOCOL_Init(0);
        }
        return;
    }
    if (PROTOCOL_WaitingForSafe()) {
        PAGE_ShowSafetyDialog();
        return;
    }
    if (PROTOCOL_Binding()) {
        // The argument is 0 on the first call of a binding and 1 on later ones, because
        // PROTO_BINDDLG is set just below.
        PAGE_ShowBindingDialog((proto_state & PROTO_BINDDLG) ? 1 : 0);
        set_state(PROTO_BINDDLG);
        return;
    }
    // Reached once binding is over while its dialog flag remains; clearing the flag makes the tune
    // play once.
    if (proto_state & PROTO_BINDDLG) {
        PAGE_CloseBindingDialog();
        MUSIC_Play(MUSIC_DONE_BINDING);
        clear_state(PROTO_BINDDLG);
    }
}

void PROTOCOL_InitModules()
{
    const char *missing[TX_MODULE_LAST] = {};
    bool any_missing = false;
    PROTOCOL_SetSwitch(TX_MODULE_LAST);
    const Protocols protocol = Model.protocol;

    for (int m = 0; m < MULTIMOD; m++) {
        if (Transmitter.module_enable[m].port == 0)
            continue;
        for (int p = 1; p < (int)PROTOCOL_COUNT; p++) {
            if (get_module(p) != m)
                continue;
            // PROTOCOL_Load and the entries read Model.protocol, so the probe borrows it; the
            // saved value is put back after the loops.
            Model.protocol = (Protocols)p;
            PROTOCOL_Load(1);
            if (!PROTO_Cmds)
                continue;
            const int res = (int)(intptr_t)PROTO_Cmds(PROTOCMD_RESET);
            if (res == 0)
                continue;  // this protocol cannot probe: try the next one of the same module
            // Negative means that the chip did not answer and positive that it did; either result
            // settles the module. If every protocol answers 0, the module stays enabled and
            // unreported.
            if (res < 0) {
                missing[m] = MODULE_NAME[m];
                any_missing = true;
                // A zero port makes PROTOCOL_HasModule fail, so later loads are refused.
                // FORCE_MODULES keeps the port, but the module is still reported.
                if (!(Transmitter.extra_hardware & FORCE_MODULES))
                    Transmitter.module_enable[m].port = 0;
            }
            break;
        }
    }
    // The port is tested first because PROTOCOL_SetSwitch also returns 0 when no MULTIMOD is
    // configured.
    if (Transmitter.module_enable[MULTIMOD].port != 0 && !PROTOCOL_SetSwitch(TX_MODULE_LAST)) {
        missing[MULTIMOD] = MODULE_NAME[MULTIMOD];
        any_missing = true;
    }

    Model.protocol = protocol;
    // The probe left the last probed protocol's entry loaded; until the model's own protocol
    // is initialised, queries must not be answered by that one.
    PROTO_Cmds = nullptr;
    if (any_missing) {
        // PROTOCOL_Init is not called on this path; PROTOCOL_CheckDialogs calls it after the
        // dialog has closed.
        set_state(PROTO_MODULEDLG);
        PAGE_ShowModuleDialog(missing);
    } else {
        PROTOCOL_Init(0);
    }
}

// The protocol framework: the protocol table, the life cycle of the active protocol,
// its safety check, binding state, option lists and the start-up module probe.
#pragma once

#include "common.h"
#include "config/model.h"
#include "config/tx.h"

// Commands every protocol entry point answers; unhandled ones return 0.
enum ProtoCmds {
    PROTOCMD_INIT = 0,
    PROTOCMD_DEINIT,
    PROTOCMD_BIND,
    PROTOCMD_CHECK_AUTOBIND,
    PROTOCMD_NUMCHAN,
    PROTOCMD_DEFAULT_NUMCHAN,
    PROTOCMD_CURRENT_ID,
    PROTOCMD_GETOPTIONS,
    PROTOCMD_SETOPTIONS,
    PROTOCMD_TELEMETRYSTATE,
    PROTOCMD_TELEMETRYTYPE,
    PROTOCMD_RESET,
};

// Answers to PROTOCMD_TELEMETRYSTATE.
enum {
    PROTO_TELEM_UNSUPPORTED = -1,
    PROTO_TELEM_OFF = 0,
    PROTO_TELEM_ON = 1,
};

// Lines of a module that the module switch can drive (SPI_ProtoGetPinConfig).
enum PinConfigState {
    CSN_PIN = 0,
    ENABLED_PIN,
    DISABLED_PIN,
    RESET_PIN,
};

// A protocol's single entry point. The result is read as an integer or as a pointer,
// depending on the command.
typedef uintptr_t (*ProtoCmdsFn)(enum ProtoCmds cmd);

// proto_state bits.
#define PROTO_LOADED 0x01
#define PROTO_READY 0x02
#define PROTO_BINDING 0x04
#define PROTO_BINDDLG 0x08
#define PROTO_MODULEDLG 0x10

// Binding without a time limit (PROTOCOL_SetBindState / PROTOCOL_Binding).
#define PROTO_BIND_FOREVER 0xFFFFFFFFu

// Which primary control each protocol expects on its output channels 1 to 5 (input numbers).
extern const u8 EATRG[5];
extern const u8 TAERG[5];
extern const u8 AETRG[5];

extern const char *const (&ProtocolNames)[PROTOCOL_COUNT];
extern const u8 *const (&ProtocolChannelMap)[PROTOCOL_COUNT];
extern const char *const MODULE_NAME[TX_MODULE_LAST];
extern const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST];

// Module index that a protocol needs (TX_MODULE_LAST: none).
int get_module(int protocol);

void PROTOCOL_Load(int no_dlg);
void PROTOCOL_Init(u8 force);
void PROTOCOL_DeInit();
void PROTOCOL_Bind();
u8 PROTOCOL_AutoBindEnabled();
int PROTOCOL_NumChannels();
int PROTOCOL_DefaultNumChannels();
u32 PROTOCOL_CurrentID();
const char **PROTOCOL_GetOptions();
void PROTOCOL_SetOptions();
int PROTOCOL_GetTelemetryState();
int PROTOCOL_GetTelemetryType();
u8 PROTOCOL_WaitingForSafe();
void PROTOCOL_SetBindState(u32 msec);
u32 PROTOCOL_Binding();
int PROTOCOL_SticksMoved(int init);
int PROTOCOL_MapChannel(int input, int default_ch);
u64 PROTOCOL_CheckSafe();
void PROTOCOL_CheckDialogs();
int PROTOCOL_HasModule(int protocol);
int PROTOCOL_HasPowerAmp(int protocol);
int PROTOCOL_SetSwitch(int module);
void PROTOCOL_InitModules();
u8 PROTOCOL_State();

// Texts of the protocol dialogs, written into str (at most len - 1 characters).
// Safety: the first source set in `unsafe`, its current percentage and its safe value.
void PROTOCOL_SafetyText(char *str, int len, u64 unsafe);
// Source number tested for bit `bit` of PROTOCOL_CheckSafe (bit 0: the throttle channel).
int PROTOCOL_SafetySource(int bit);
// Percentage tested for bit `bit` of PROTOCOL_CheckSafe.
int PROTOCOL_SafetyPercent(int bit);
void PROTOCOL_BindingText(char *str, int len);
void PROTOCOL_ModuleText(char *str, int len, const char *const *missing);

// Replaces the entry point of one protocol number (null restores the built-in one).
// Used by the tests to drive the framework with a scripted protocol.
void PROTOCOL_OverrideEntry(int protocol, ProtoCmdsFn cmds);

// One option of a protocol's option list, as the option screen and the model file use it.
struct ProtoOption {
    const char *name;           // label
    const char *const *values;  // the option's value strings
    u16 count;                  // number of value strings
    u8 numeric;                 // 1: a number in min..max; 0: an index into values
    s32 min;
    s32 max;
    u16 small_step;
    u16 large_step;
};

// Splits a null-separated option list into at most max_opts (and at most four) options.
// Returns the number of options found; a null list has none.
int PROTOCOL_ParseOptions(const char *const *list, struct ProtoOption *opts, int max_opts);
// Display text of `value` for an option: the number, or the chosen value string
// (empty for an index outside the list).
const char *PROTOCOL_OptionValueText(char *str, int len, const struct ProtoOption *opt, s32 value);

// The protocol framework's dialogs, among the GUI's standard dialogs.
void PAGE_ShowSafetyDialog();
void PAGE_ShowBindingDialog(u8 update);
void PAGE_CloseBindingDialog();
void PAGE_ShowModuleDialog(const char **missing);
int PAGE_DialogVisible();

// Protocol entry points, one per protocol module.
uintptr_t DEVO_Cmds(enum ProtoCmds cmd);
uintptr_t WK2x01_Cmds(enum ProtoCmds cmd);
uintptr_t DSM2_Cmds(enum ProtoCmds cmd);
uintptr_t J6PRO_Cmds(enum ProtoCmds cmd);
uintptr_t FLYSKY_Cmds(enum ProtoCmds cmd);
uintptr_t AFHDS2A_Cmds(enum ProtoCmds cmd);
uintptr_t HUBSAN_Cmds(enum ProtoCmds cmd);
uintptr_t JOYSWAY_Cmds(enum ProtoCmds cmd);
uintptr_t FRSKY2WAY_Cmds(enum ProtoCmds cmd);
uintptr_t FRSKY1WAY_Cmds(enum ProtoCmds cmd);
uintptr_t FRSKYX_Cmds(enum ProtoCmds cmd);
uintptr_t SKYARTEC_Cmds(enum ProtoCmds cmd);
uintptr_t SFHSS_Cmds(enum ProtoCmds cmd);
uintptr_t V202_Cmds(enum ProtoCmds cmd);
uintptr_t SLT_Cmds(enum ProtoCmds cmd);
uintptr_t HiSky_Cmds(enum ProtoCmds cmd);
uintptr_t YD717_Cmds(enum ProtoCmds cmd);
uintptr_t SYMAX_Cmds(enum ProtoCmds cmd);
uintptr_t CFlie_Cmds(enum ProtoCmds cmd);
uintptr_t H377_Cmds(enum ProtoCmds cmd);
uintptr_t HM830_Cmds(enum ProtoCmds cmd);
uintptr_t KN_Cmds(enum ProtoCmds cmd);
uintptr_t ESKY150_Cmds(enum ProtoCmds cmd);
uintptr_t ESKY_Cmds(enum ProtoCmds cmd);
uintptr_t BlueFly_Cmds(enum ProtoCmds cmd);
uintptr_t CX10_Cmds(enum ProtoCmds cmd);
uintptr_t CG023_Cmds(enum ProtoCmds cmd);
uintptr_t HonTai_Cmds(enum ProtoCmds cmd);
uintptr_t FY326_Cmds(enum ProtoCmds cmd);
uintptr_t Bayang_Cmds(enum ProtoCmds cmd);
uintptr_t H8_3D_Cmds(enum ProtoCmds cmd);
uintptr_t MJXq_Cmds(enum ProtoCmds cmd);
uintptr_t MT99XX_Cmds(enum ProtoCmds cmd);
uintptr_t ASSAN_Cmds(enum ProtoCmds cmd);
uintptr_t FQ777_Cmds(enum ProtoCmds cmd);
uintptr_t INAV_Cmds(enum ProtoCmds cmd);
uintptr_t Q303_Cmds(enum ProtoCmds cmd);
uintptr_t PPMOUT_Cmds(enum ProtoCmds cmd);
uintptr_t USBHID_Cmds(enum ProtoCmds cmd);
uintptr_t TESTRF_Cmds(enum ProtoCmds cmd);

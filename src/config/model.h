// The model record: everything that belongs to the one loaded model.
#pragma once

#include "common.h"

#define INPUT_COUNT 22
#define OUTPUT_CHANNEL_COUNT 12
#define VIRTUAL_CHANNEL_COUNT 10
#define PPM_INPUT_COUNT 8
#define SOURCE_COUNT 52
#define MIXER_COUNT 88
#define TRIM_COUNT 10
#define TIMER_COUNT 4
#define TELEM_ALARM_COUNT 6
#define PROTO_OPTION_COUNT 4
#define CURVE_MAX_POINTS 13
#define LAYOUT_ELEMENT_COUNT 27
#define QUICKPAGE_COUNT 4
#define CALIBRATION_COUNT 8
#define NUM_TRIM_ELEMS 6

enum ModelType : u32 {
    MODELTYPE_HELI = 0,
    MODELTYPE_PLANE = 1,
    MODELTYPE_MULTI = 2,
};

enum TxPower : u32 {
    TXPOWER_100uW = 0,
    TXPOWER_300uW,
    TXPOWER_1mW,
    TXPOWER_3mW,
    TXPOWER_10mW,
    TXPOWER_30mW,
    TXPOWER_100mW,
    TXPOWER_150mW,
    TXPOWER_LAST,
};

enum SwashType : u32 {
    SWASH_TYPE_NONE = 0,
    SWASH_TYPE_120,
    SWASH_TYPE_120X,
    SWASH_TYPE_140,
    SWASH_TYPE_90,
    SWASH_TYPE_LAST,
};

enum MixerMode : u32 {
    MIXER_ADVANCED = 1,
    MIXER_STANDARD = 2,
};

enum TemplateType {
    MIXERTEMPLATE_NONE = 0,
    MIXERTEMPLATE_SIMPLE,
    MIXERTEMPLATE_EXPO_DR,
    MIXERTEMPLATE_COMPLEX,
    MIXERTEMPLATE_CYC1,
    MIXERTEMPLATE_CYC2,
    MIXERTEMPLATE_CYC3,
};

enum MuxType {
    MUX_REPLACE = 0,
    MUX_MULTIPLY,
    MUX_ADD,
    MUX_MAX,
    MUX_MIN,
    MUX_DELAY,
    MUX_LAST,
};

enum CurveType : u32 {
    CURVE_NONE = 0,
    CURVE_FIXED,
    CURVE_MIN_MAX,
    CURVE_ZERO_MAX,
    CURVE_GT_ZERO,
    CURVE_LT_ZERO,
    CURVE_ABSVAL,
    CURVE_EXPO,
    CURVE_DEADBAND,
    CURVE_3POINT,
    CURVE_5POINT,
    CURVE_7POINT,
    CURVE_9POINT,
    CURVE_11POINT,
    CURVE_13POINT,
};
#define CURVE_SMOOTHING 0x80

enum TimerType : u32 {
    TIMER_STOPWATCH = 0,
    TIMER_STOPWATCH_PROP,
    TIMER_COUNTDOWN,
    TIMER_COUNTDOWN_PROP,
    TIMER_PERMANENT,
    TIMER_LAST,
};

enum Safety {
    SAFE_NONE = 0,
    SAFE_MIN,
    SAFE_ZERO,
    SAFE_MAX,
    SAFE_COUNT,
};

enum LimitFlags {
    CH_REVERSE = 1,
    CH_FAILSAFE_EN = 2,
};

enum PPMInMode {
    PPM_IN_OFF = 0,
    PPM_IN_TRAIN1,
    PPM_IN_TRAIN2,
    PPM_IN_SOURCE,
};

enum ElemType {
    ELEM_SMALLBOX = 0,
    ELEM_BIGBOX,
    ELEM_TOGGLE,
    ELEM_BAR,
    ELEM_VTRIM,
    ELEM_HTRIM,
    ELEM_MODELICO,
    ELEM_BATTERY,
    ELEM_TXPOWER,
    ELEM_LAST,
};

// Mixer flags: bits 0..3 the mux type, bit 4 apply the source's trim.
#define MIXER_MUX_MASK 0x0F
#define MIXER_APPLY_TRIM 0x10

struct Curve {
    CurveType type;  // bits 0..6 CurveType, bit 7 smoothing
    s8 points[CURVE_MAX_POINTS];
};

struct Mixer {
    Curve curve;
    u8 src;     // source; 0 in bits 0..6 marks a free entry
    u8 dest;    // 0..11 outputs, 12..21 virtual channels
    u8 sw;      // enabling switch source, 0 = always
    s8 scalar;  // percent
    s8 offset;  // percent
    u8 flags;   // MuxType | MIXER_APPLY_TRIM
};

struct Limit {
    u8 flags;
    u8 safetysw;
    s16 safetyval;
    u8 max;
    u8 min;
    u8 servoscale;
    u8 servoscale_neg;
    s8 failsafe;
    u8 speed;
    s16 subtrim;  // tenths of a percent
};

struct Trim {
    u8 src;
    u8 pos;
    u8 neg;
    u8 step;
    u8 sw;
    s8 value[3];
};

struct Timer {
    u8 src;
    u8 resetsrc;
    u16 timer;
    u32 val;
    TimerType type;
};

struct elem {
    u8 blob[3];  // x: bits 0..8, y: bits 9..17, type: bits 18..21
    u8 src;
    u8 extra[3];
};

struct PageCfg2 {
    struct elem elem[LAYOUT_ELEMENT_COUNT];
    u8 quickpage[QUICKPAGE_COUNT];
};

// Protocol numbers (the protocol table gives their names and chips).
enum Protocols : u32 {
    PROTOCOL_NONE = 0,
    PROTOCOL_DEVO = 1,
    PROTOCOL_WK2801 = 2,
    PROTOCOL_WK2601 = 3,
    PROTOCOL_WK2401 = 4,
    PROTOCOL_DSM2 = 5,
    PROTOCOL_DSMX = 6,
    PROTOCOL_J6PRO = 7,
    PROTOCOL_FLYSKY = 8,
    PROTOCOL_AFHDS2A = 9,
    PROTOCOL_HUBSAN = 10,
    PROTOCOL_JOYSWAY = 11,
    PROTOCOL_FRSKY2WAY = 12,
    PROTOCOL_FRSKY1WAY = 13,
    PROTOCOL_FRSKYX = 14,
    PROTOCOL_SKYARTEC = 15,
    PROTOCOL_SFHSS = 16,
    PROTOCOL_V202 = 17,
    PROTOCOL_SLT = 18,
    PROTOCOL_HiSky = 19,
    PROTOCOL_YD717 = 20,
    PROTOCOL_SymaX = 21,
    PROTOCOL_CFlie = 22,
    PROTOCOL_H377 = 23,
    PROTOCOL_HM830 = 24,
    PROTOCOL_KN = 25,
    PROTOCOL_ESKY150 = 26,
    PROTOCOL_ESKY = 27,
    PROTOCOL_BLUEFLY = 28,
    PROTOCOL_CX10 = 29,
    PROTOCOL_CG023 = 30,
    PROTOCOL_HONTAI = 31,
    PROTOCOL_FY326 = 32,
    PROTOCOL_BAYANG = 33,
    PROTOCOL_H8_3D = 34,
    PROTOCOL_MJXQ = 35,
    PROTOCOL_MT99XX = 36,
    PROTOCOL_ASSAN = 37,
    PROTOCOL_FQ777 = 38,
    PROTOCOL_INAV = 39,
    PROTOCOL_Q303 = 40,
    PROTOCOL_PPM = 41,
    PROTOCOL_USBHID = 42,
    PROTOCOL_TESTRF = 43,
    PROTOCOL_COUNT = 44,
};

struct Model {
    u32 fixed_id;
    ModelType type;
    Protocols protocol;
    s16 proto_opts[PROTO_OPTION_COUNT];
    u8 num_channels;
    u8 num_ppmin;  // bits 6..7 PPMInMode, bits 0..5 channel count
    u16 ppmin_centerpw;
    u16 ppmin_deltapw;
    u8 train_sw;
    TxPower tx_power;
    SwashType swash_type;
    u8 swash_invert;
    u8 swashmix[3];
    char name[24];
    char icon[24];
    char virtname[VIRTUAL_CHANNEL_COUNT][10];
    u8 templates[OUTPUT_CHANNEL_COUNT + VIRTUAL_CHANNEL_COUNT];
    u8 safety[SOURCE_COUNT + 1];
    u8 telem_alarm[TELEM_ALARM_COUNT];
    s32 telem_alarm_val[TELEM_ALARM_COUNT];
    u8 telem_flags;
    MixerMode mixer_mode;
    s8 ppm_map[PPM_INPUT_COUNT];
    u32 permanent_timer;
    u8 videosrc;
    u8 videoch;
    s8 video_contrast;
    s8 video_brightness;
    Trim trims[TRIM_COUNT];
    Mixer mixers[MIXER_COUNT];
    Limit limits[OUTPUT_CHANNEL_COUNT];
    Timer timer[TIMER_COUNT];
    PageCfg2 pagecfg2;
};

extern Model Model;

// Layout element fields packed in elem.blob.
static inline unsigned ELEM_X(const struct elem &e) { return (e.blob[0] | (e.blob[1] << 8)) & 0x1FF; }
static inline unsigned ELEM_Y(const struct elem &e) { return ((e.blob[1] | (e.blob[2] << 8)) >> 1) & 0x1FF; }
static inline unsigned ELEM_TYPE(const struct elem &e) { return (e.blob[2] >> 2) & 0x0F; }
static inline bool ELEM_USED(const struct elem &e) { return ELEM_X(e) != 0 || ELEM_Y(e) != 0; }
static inline void ELEM_SET(struct elem &e, unsigned x, unsigned y, unsigned type)
{
    u32 v = (x & 0x1FF) | ((y & 0x1FF) << 9) | ((type & 0x0F) << 18);
    e.blob[0] = v & 0xFF;
    e.blob[1] = (v >> 8) & 0xFF;
    e.blob[2] = (v >> 16) & 0xFF;
}

static_assert(sizeof(Curve) == 20, "Curve layout");
static_assert(sizeof(((struct Model *)nullptr)->safety) == 53, "one safety rule per source number 0..52");
static_assert(sizeof(((struct Model *)nullptr)->templates) == 22, "one template per destination");

// Model file: model_num 1..255 is "models/model%d.ini", 0 the default model.
int CONFIG_ReadModel(int model_num);
// 1 when the file was replaced; 0 leaves the old file in place (the reason is printed).
int CONFIG_WriteModel(int model_num);
// Whether the record differs from what was read (the checksum is taken only when reading).
u8 CONFIG_IsModelChanged();
int CONFIG_SaveModelIfNeeded();
// Stops the protocol and turns the current model into the default model, keeping its number.
void CONFIG_ResetModel();
// Replaces the mixing of the current model with the template "template/<filename>".
int CONFIG_ReadTemplate(const char *filename);
// The n-th (1-based) ".ini" file of the directory "template".
int CONFIG_ReadTemplateByIndex(int n);
int CONFIG_ReadLayout(const char *filename);
const char *CONFIG_GetIcon(int type);
const char *CONFIG_GetCurrentIcon();
// Stores "modelico/<name>" into the 24-byte icon field dest.
void CONFIG_ParseIconName(char *dest, const char *name);
int CONFIG_ParseModelType(const char *name);

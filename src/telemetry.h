// The telemetry store: values that protocols decode, their names, units and display texts,
// their freshness, and the six model alarms on them.
#pragma once

#include "common.h"
#include "config/model.h"

// Telemetry types (layout of the value ids).
enum {
    TELEM_FRSKY = 0,
    TELEM_DEVO = 1,
    TELEM_DSM = 2,
};

enum {
    TELEM_DEVO_VOLT1 = 1,
    TELEM_DEVO_VOLT2,
    TELEM_DEVO_VOLT3,
    TELEM_DEVO_TEMP1,
    TELEM_DEVO_TEMP2,
    TELEM_DEVO_TEMP3,
    TELEM_DEVO_TEMP4,
    TELEM_DEVO_RPM1,
    TELEM_DEVO_RPM2,
    TELEM_DEVO_LAST,
};

enum {
    TELEM_DSM_FLOG_FADESA = 1,
    TELEM_DSM_FLOG_FADESB,
    TELEM_DSM_FLOG_FADESL,
    TELEM_DSM_FLOG_FADESR,
    TELEM_DSM_FLOG_FRAMELOSS,
    TELEM_DSM_FLOG_HOLDS,
    TELEM_DSM_FLOG_VOLT1,
    TELEM_DSM_FLOG_VOLT2,
    TELEM_DSM_FLOG_RPM1,
    TELEM_DSM_FLOG_TEMP1,
    TELEM_DSM_AMPS1,
    TELEM_DSM_PBOX_VOLT1,
    TELEM_DSM_PBOX_VOLT2,
    TELEM_DSM_PBOX_CAPACITY1,
    TELEM_DSM_PBOX_CAPACITY2,
    TELEM_DSM_PBOX_ALARMV1,
    TELEM_DSM_PBOX_ALARMV2,
    TELEM_DSM_PBOX_ALARMC1,
    TELEM_DSM_PBOX_ALARMC2,
    TELEM_DSM_AIRSPEED,
    TELEM_DSM_ALTITUDE,
    TELEM_DSM_ALTITUDE_MAX,
    TELEM_DSM_GFORCE_X,
    TELEM_DSM_GFORCE_Y,
    TELEM_DSM_GFORCE_Z,
    TELEM_DSM_GFORCE_XMAX,
    TELEM_DSM_GFORCE_YMAX,
    TELEM_DSM_GFORCE_ZMAX,
    TELEM_DSM_GFORCE_ZMIN,
    TELEM_DSM_JETCAT_STATUS,
    TELEM_DSM_JETCAT_THROTTLE,
    TELEM_DSM_JETCAT_PACKVOLT,
    TELEM_DSM_JETCAT_PUMPVOLT,
    TELEM_DSM_JETCAT_RPM,
    TELEM_DSM_JETCAT_TEMPEGT,
    TELEM_DSM_JETCAT_OFFCOND,
    TELEM_DSM_RXPCAP_AMPS,
    TELEM_DSM_RXPCAP_CAPACITY,
    TELEM_DSM_RXPCAP_VOLT,
    TELEM_DSM_FPCAP_AMPS,
    TELEM_DSM_FPCAP_CAPACITY,
    TELEM_DSM_FPCAP_TEMP,
    TELEM_DSM_VARIO_ALTITUDE,
    TELEM_DSM_VARIO_CLIMBRATE1,
    TELEM_DSM_VARIO_CLIMBRATE2,
    TELEM_DSM_VARIO_CLIMBRATE3,
    TELEM_DSM_VARIO_CLIMBRATE4,
    TELEM_DSM_VARIO_CLIMBRATE5,
    TELEM_DSM_VARIO_CLIMBRATE6,
    TELEM_DSM_ESC_AMPS1,
    TELEM_DSM_ESC_AMPS2,
    TELEM_DSM_ESC_VOLT1,
    TELEM_DSM_ESC_VOLT2,
    TELEM_DSM_ESC_TEMP1,
    TELEM_DSM_ESC_TEMP2,
    TELEM_DSM_ESC_RPM,
    TELEM_DSM_ESC_THROTTLE,
    TELEM_DSM_ESC_OUTPUT,
    TELEM_DSM_LAST,
};

enum {
    TELEM_FRSKY_RSSI = 1,
    TELEM_FRSKY_VOLT1,
    TELEM_FRSKY_VOLT2,
    TELEM_FRSKY_LQI,
    TELEM_FRSKY_LRSSI,
    TELEM_FRSKY_VOLT3,
    TELEM_FRSKY_VOLTA,
    TELEM_FRSKY_TEMP1,
    TELEM_FRSKY_TEMP2,
    TELEM_FRSKY_RPM,
    TELEM_FRSKY_MIN_CELL,
    TELEM_FRSKY_ALL_CELL,
    TELEM_FRSKY_CELL1,
    TELEM_FRSKY_CELL2,
    TELEM_FRSKY_CELL3,
    TELEM_FRSKY_CELL4,
    TELEM_FRSKY_CELL5,
    TELEM_FRSKY_CELL6,
    TELEM_FRSKY_FUEL,
    TELEM_FRSKY_CURRENT,
    TELEM_FRSKY_ALTITUDE,
    TELEM_FRSKY_VARIO,
    TELEM_FRSKY_DISCHARGE,
    TELEM_FRSKY_LAST,
};

// GPS value ids, common to all types.
enum {
    TELEM_GPS_LAT = 59,
    TELEM_GPS_LONG,
    TELEM_GPS_ALT,
    TELEM_GPS_SPEED,
    TELEM_GPS_TIME,
    TELEM_GPS_SATCOUNT,
    TELEM_GPS_HEADING,
};

#define TELEM_VALUE_COUNT 59       // ids 0..58; id 0 holds no value
#define TELEM_UPDATE_SIZE 3        // words of updated bits
#define TELEM_ALL_UPDATED 255      // TELEMETRY_IsUpdated: any value at all

// Bits of Telemetry.capabilities.
#define CAP_DSM 0x01
#define CAP_FRSKY 0x02

struct gps {
    s32 latitude;   // thousandths of an arc-second, north positive
    s32 longitude;  // thousandths of an arc-second, east positive
    s32 altitude;   // millimetres
    u32 velocity;   // millimetres per second
    u32 time;       // packed: year-2000 26..31, month 22..25, day 17..21, hour 12..16, min 6..11, sec 0..5
    u16 heading;    // tenths of a degree
    u8 satcount;
};

struct Telemetry {
    struct gps gps;
    s32 value[TELEM_VALUE_COUNT];
    u16 capabilities;
    volatile u32 updated[TELEM_UPDATE_SIZE];
};

extern struct Telemetry Telemetry;

void TELEMETRY_SetType(int type);
int TELEMETRY_Type();
int TELEMETRY_GetNumTelemSrc();
// Safe in the clock context.
void TELEMETRY_SetUpdated(int idx);
int TELEMETRY_IsUpdated(int val);
s32 _TELEMETRY_GetValue(struct Telemetry *t, int idx);
s32 TELEMETRY_GetValue(int idx);
// The text buffers must hold at least TELEM_STR_LEN characters.
#define TELEM_STR_LEN 48
const char *TELEMETRY_GetValueStrByValue(char *str, int idx, s32 value);
const char *TELEMETRY_GetValueStr(char *str, int idx);
const char *TELEMETRY_Name(char *str, int idx);
const char *TELEMETRY_ShortName(char *str, int idx);
s32 TELEMETRY_GetMaxValue(int idx);
s32 TELEMETRY_GetMinValue(int idx);
void TELEMETRY_Alarm();
void TELEMETRY_ResetAlarm(int i);
void TELEMETRY_MuteAlarm();
int TELEMETRY_HasAlarm(int src);

// Telemetry page hook: leaves the current page for a sounding alarm (telemetry pages excepted).
void PAGE_ShowTelemetryAlarm();

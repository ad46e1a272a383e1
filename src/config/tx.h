// The transmitter record: settings of the radio itself.
#pragma once

#include "common.h"
#include "config/model.h"

enum Mode : u32 {
    MODE_1 = 1,
    MODE_2 = 2,
    MODE_3 = 3,
    MODE_4 = 4,
};

enum ExtraHardware {
    VIBRATING_MOTOR = 1,
    FORCE_MODULES = 2,
};

enum {
    CYRF6936 = 0,
    A7105 = 1,
    CC2500 = 2,
    NRF24L01 = 3,
    MULTIMOD = 4,
    TX_MODULE_LAST = 5,
};

#define TELEMUNIT_FAREN 0x80
#define TELEMUNIT_FEET 0x40

struct StickCalibration {
    u16 max;
    u16 min;
    u16 zero;
};

struct TouchCalibration {
    s32 xscale;
    s32 yscale;
    s32 xoffset;
    s32 yoffset;
};

struct AutoDimmer {
    u32 timer;  // ms of inactivity before dimming
    u8 backlight_dim_value;
};

struct CountDownTimerSettings {
    u32 prealert_time;
    u16 prealert_interval;
    u16 timeup_interval;
};

struct Transmitter {
    u8 current_model;
    u8 language;
    u8 backlight;
    u8 contrast;
    u8 telem;
    u8 music_shutdown;
    u8 extra_hardware;
    Mode mode;
    u16 batt_alarm;
    u16 batt_critical;
    u16 batt_warning_interval;
    u8 power_alarm;
    u8 splash_delay;
    u8 volume;
    u8 module_poweramp;
    u8 vibration_state;
    u32 ignore_src;
    u32 ignore_buttons;
    mcu_pin module_enable[TX_MODULE_LAST];
    u8 module_config[TX_MODULE_LAST];
    u32 txid;
    StickCalibration calibration[CALIBRATION_COUNT];
    TouchCalibration touch;
    AutoDimmer auto_dimmer;
    CountDownTimerSettings countdown_timer_settings;
};

extern Transmitter Transmitter;

// Defaults, module pin preset, "hardware.ini", then "tx.ini"; takes the record's checksum.
void CONFIG_LoadTx();
// Replaces "tx.ini"; 0 when it could not (the old file stays, the reason is printed).
int CONFIG_WriteTx();
u8 CONFIG_IsTxChanged();
// Writes "tx.ini" when the record changed since it was loaded or last written.
void CONFIG_SaveTxIfNeeded();

// Standard (fixed-function helicopter) mixer mode: which channel and mixer carries which function.
#pragma once

#include "common.h"

enum FunctionSwitch {
    SWITCHFUNC_FLYMODE = 0,
    SWITCHFUNC_HOLD,
    SWITCHFUNC_GYROSENSE,
    SWITCHFUNC_DREXP_AIL,
    SWITCHFUNC_DREXP_ELE,
    SWITCHFUNC_DREXP_RUD,
    SWITCHFUNC_LAST,
};

enum GyroOutputChannel {
    GYROOUTPUT_GEAR = 4,
    GYROOUTPUT_AUX2 = 6,
};

struct MappedSimpleChannels {
    u8 aile;         // destination of the aileron dual-rate mixers
    u8 elev;         // destination of the elevator dual-rate mixers
    u8 throttle;     // output channel of the throttle
    u8 rudd;         // output channel of the rudder
    u8 pitch;        // destination of the pitch curves
    u8 gear;         // output channel of the gyro gain
    u8 aux2;         // second possible gyro output channel
    u8 actual_aile;  // output channel carrying aileron (cyclic 1)
    u8 actual_elev;  // output channel carrying elevator (cyclic 2)
    u8 switches[SWITCHFUNC_LAST];
};

extern struct MappedSimpleChannels mapped_std_channels;

void STDMIXER_Preset();
void STDMIXER_InitSwitches();
void STDMIXER_SaveSwitches();
unsigned STDMIXER_ValidateTraditionModel();
void STDMIXER_SetChannelOrderByProtocol();
const char *STDMIXER_ModeName(int mode);

// Shared set-up of the mixing-engine tests: a cleared model and transmitter, zeroed mixer
// state and scripted inputs.
#pragma once

#include "config/records.h"
#include "inputs.h"
#include "mixer.h"
#include "platform/test_platform.h"

#include <gtest/gtest.h>

class MixerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tp::reset();
        CONFIG_ClearModelRecord(&Model);
        CONFIG_ClearTxRecord(&Transmitter);
        Transmitter.mode = MODE_1;
        ppmSync = 0;
        for (auto &p : ppmChannels)
            p = 0;
        MIXER_Init();
    }

    // A mixer src -> dest with a straight curve and no trim.
    static Mixer mixer(u8 src, u8 dest, u8 mux = MUX_REPLACE, s8 scalar = 100, s8 offset = 0)
    {
        Mixer m{};
        m.curve.type = CURVE_EXPO;
        m.src = src;
        m.dest = dest;
        m.scalar = scalar;
        m.offset = offset;
        m.flags = mux;
        return m;
    }
};

// What every protocol fixture starts from: only the protocol timer running in virtual time
// (the mixer must not overwrite the channels the tests set), the transmitter and the model
// cleared, the chip's simulator fitted, the channels and the telemetry store at zero, and
// no binding. Each chip's fixture adds its own model defaults.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "chip_sim.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "telemetry.h"
#include "test_platform.h"

template <int CHIP>
class ChipProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLOCK_StopTimer();
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        tp::reset();
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::fit(CHIP);
        CONFIG_ClearModelRecord(&Model);
        for (auto &c : Channels)
            c = 0;
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        PROTOCOL_SetBindState(0);
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
    }

    static const std::vector<sim::Frame> &frames() { return sim::frames(CHIP); }

    // Advances virtual time one tick at a time until `done` holds; false after max_ms.
    static bool run_until(const std::function<bool()> &done, u32 max_ms)
    {
        for (u32 i = 0; i < max_ms; i++) {
            if (done())
                return true;
            tp::advance_ms(1);
        }
        return done();
    }
};

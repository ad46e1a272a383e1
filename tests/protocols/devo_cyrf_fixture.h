// Fixture of the CYRF6936 protocol tests (DEVO, DSM2/DSMX): a cleared model on a fitted
// CYRF6936 simulator, only the protocol timer running in virtual time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "chip_sim.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "protocol/spi/cyrf6936.h"
#include "telemetry.h"
#include "test_platform.h"

class CyrfProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLOCK_StopTimer();
        // The mixer must not overwrite the channels the tests set.
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        tp::reset();
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        Transmitter.mode = MODE_2;
        sim::fit(CYRF6936);
        CONFIG_ClearModelRecord(&Model);
        Model.tx_power = TXPOWER_10mW;
        for (auto &c : Channels)
            c = 0;
        clear_telemetry();
        PROTOCOL_SetBindState(0);
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
    }

    static void clear_telemetry()
    {
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
    }
    static const std::vector<sim::Frame> &frames() { return sim::frames(CYRF6936); }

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
    // Runs until n frames have gone out.
    static bool run_frames(size_t n, u32 max_ms = 200000)
    {
        return run_until([n] { return frames().size() >= n; }, max_ms);
    }
    // The radio direction as the module's switch lines show it.
    static bool receiving() { return sim::reg(CYRF6936, CYRF_0E_GPIO_CTRL) == 0x20; }
    static bool transmitting() { return sim::reg(CYRF6936, CYRF_0E_GPIO_CTRL) == 0x80; }

    // Moves both primary sticks far from where binding started.
    static void move_sticks()
    {
        for (int i = 1; i <= 4; i++)
            tp::set_raw_input(i, 8000);
    }
    static u16 seed_of(const sim::Frame &f)
    {
        return (u16)(f.regs[CYRF_15_CRC_SEED_LSB] | (f.regs[CYRF_16_CRC_SEED_MSB] << 8));
    }
};

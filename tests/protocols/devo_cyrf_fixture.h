// Fixture of the CYRF6936 protocol tests (DEVO, DSM2/DSMX): a cleared model on a fitted
// CYRF6936 simulator, only the protocol timer running in virtual time.
#pragma once

#include "chip_fixture.h"
#include "protocol/spi/cyrf6936.h"

class CyrfProtocolTest : public ChipProtocolTest<CYRF6936> {
protected:
    void SetUp() override
    {
        ChipProtocolTest::SetUp();
        Transmitter.mode = MODE_2;
        Model.tx_power = TXPOWER_10mW;
    }

    static void clear_telemetry()
    {
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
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

// Fixture of the frame capture tests: all four chip simulators fitted, a cleared model, only
// the protocol timer running in virtual time, and the capture queue emptied.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chip_sim.h"
#include "config/records.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "radio_capture.h"
#include "radio_decode.h"
#include "telemetry.h"
#include "test_platform.h"

class RadioViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLOCK_StopTimer();
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);  // the tests set the channels themselves
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        tp::reset();
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        Transmitter.mode = MODE_2;
        for (int m = CYRF6936; m <= NRF24L01; m++)
            sim::fit(m);
        CONFIG_ClearModelRecord(&Model);
        Model.tx_power = TXPOWER_10mW;
        for (auto &c : Channels)
            c = 0;
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        PROTOCOL_SetBindState(0);
        radioview::queue().clear();
        radioview::start_capture();
    }
    void TearDown() override
    {
        radioview::stop_capture();
        radioview::queue().clear();
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        memset(&Transmitter, 0, sizeof(struct Transmitter));
        sim::reset();
    }

    static void start(Protocols p, int num_channels, u32 fixed_id = 0)
    {
        Model.protocol = p;
        Model.num_channels = (u8)num_channels;
        Model.fixed_id = fixed_id;
        PROTOCOL_Init(1);
    }

    // Runs virtual time until `n` frames of kind `kind` were captured (or max_ms passed),
    // decoding every captured frame; returns those of that kind.
    std::vector<std::pair<radioview::Record, radioview::Decoded>> capture(size_t n, radioview::FrameKind kind,
                                                                          u32 max_ms = 60000)
    {
        std::vector<std::pair<radioview::Record, radioview::Decoded>> out;
        radioview::Record r;
        for (u32 t = 0; t < max_ms && out.size() < n; t++) {
            tp::advance_ms(1);
            while (radioview::queue().pop(r)) {
                const radioview::Decoded d = decoder.decode(r);
                if (d.kind == kind && out.size() < n)
                    out.emplace_back(r, d);
            }
        }
        return out;
    }

    radioview::FrameDecoder decoder;
};

// A scripted protocol for driving the framework, and a fixture that starts every test from a
// cleared model and transmitter with no protocol loaded.
#pragma once

#include "config/records.h"
#include "gui/gui.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "telemetry.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

struct FakeProtocol {
    int calls[PROTOCMD_RESET + 1];
    uintptr_t answers[PROTOCMD_RESET + 1];
    int ticks;                   // timer callbacks run
    bool timer_ran_in_deinit;    // a callback could still run while the chip was being reset
    bool start_timer = true;     // PROTOCMD_INIT starts the timer
};

inline FakeProtocol fake;

inline u16 fake_callback()
{
    fake.ticks++;
    return 10;
}

inline uintptr_t fake_cmds(ProtoCmds cmd)
{
    fake.calls[cmd]++;
    switch (cmd) {
    case PROTOCMD_INIT:
        if (fake.start_timer)
            CLOCK_StartTimer(10, fake_callback);
        return 0;
    case PROTOCMD_DEINIT: {
        // Run the clock handler well past the timer's deadline: it must find the timer stopped.
        const int before = fake.ticks;
        tp::set_time_ms(tp::now_ms() + 1000);
        ALARMhandler();
        fake.timer_ran_in_deinit = fake.ticks != before;
        return fake.answers[cmd];
    }
    default:
        return fake.answers[cmd];
    }
}

// Presses the open dialog's Ok button.
inline void press_ok()
{
    guiObject_t *dlg = GUI_IsModal();
    ASSERT_NE(dlg, nullptr);
    DialogClose((guiDialog_t *)dlg, 1);
}

class ProtocolTest : public ::testing::Test {
  protected:
    // A data directory whose tune for the end of binding is one note: c2.
    static void SetUpTestSuite()
    {
        ASSERT_NE(getcwd(saved_cwd, sizeof(saved_cwd)), nullptr);
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
        std::ofstream("media/sound.ini", std::ios::trunc) << "[done_binding]\nc2 = 30\n";
        SOUND_Init();
    }
    static void TearDownTestSuite()
    {
        ASSERT_EQ(chdir(saved_cwd), 0);
        std::filesystem::remove_all(root);
    }
    static inline char saved_cwd[4096];
    static inline std::string root;

    void SetUp() override
    {
        GUI_RemoveAllObjects();
        PROTOCOL_DeInit();
        for (int p = 0; p < (int)PROTOCOL_COUNT; p++)
            PROTOCOL_OverrideEntry(p, nullptr);
        tp::reset();
        CONFIG_ClearModelRecord(&Model);
        CONFIG_ClearTxRecord(&Transmitter);
        Transmitter.mode = MODE_1;
        for (int m = 0; m < MULTIMOD; m++)
            Transmitter.module_enable[m] = {EMU_PORT_B, (u16)(1 << m)};
        Transmitter.module_enable[MULTIMOD] = {0, 0};
        for (auto &v : raw)
            v = 0;
        fake = FakeProtocol{};
        fake.answers[PROTOCMD_TELEMETRYSTATE] = (uintptr_t)(intptr_t)PROTO_TELEM_UNSUPPORTED;
        PROTOCOL_OverrideEntry(PROTOCOL_DEVO, fake_cmds);
    }
    void TearDown() override
    {
        GUI_RemoveAllObjects();
        PROTOCOL_DeInit();
        PROTOCOL_OverrideEntry(PROTOCOL_DEVO, nullptr);
    }
};

// Start-up paths of the firmware on the headless platform: USB mode, early power-off,
// a normal start that loads the settings and runs until the power switch is turned off.
#include "common.h"
#include "test_platform.h"
#include "chip_sim.h"
#include "config/tx.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

struct StartupTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        tp::reset();
    }
    void TearDown() override { ASSERT_EQ(chdir(cwd), 0); }
    char cwd[4096];
};

bool contains(const std::string &s, const char *what) { return s.find(what) != std::string::npos; }

}  // namespace

TEST_F(StartupTest, EnterHeldEntersUsbModeAndNothingElseStarts)
{
    tp::fresh_data_dir();
    tp::set_buttons(0x10000);
    EXPECT_FALSE(tp::run_firmware(500));  // waits in USB mode until powered off
    const std::string out = tp::console();
    EXPECT_TRUE(contains(out, "Start\n"));
    EXPECT_FALSE(contains(out, "Changing directory"));
    EXPECT_FALSE(contains(out, "Contrast"));
}

TEST_F(StartupTest, MissingDataDirectoryEntersUsbMode)
{
    char tmpl[] = "/tmp/tarvex-empty-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ASSERT_EQ(chdir(tmpl), 0);
    EXPECT_FALSE(tp::run_firmware(500));
    const std::string out = tp::console();
    EXPECT_TRUE(contains(out, "Changing directory to: 'filesystem/kx12'\n"));
    EXPECT_FALSE(contains(out, "Contrast"));
}

TEST_F(StartupTest, PowerOffAtStartShutsDownAtOnce)
{
    tp::fresh_data_dir();
    tp::set_power_off(true);
    EXPECT_TRUE(tp::run_firmware(500));
    EXPECT_FALSE(contains(tp::console(), "Changing directory"));
}

TEST_F(StartupTest, NormalStartRunsUntilPowerOff)
{
    tp::fresh_data_dir();
    const u32 t0 = tp::now_ms();
    tp::power_off_at(t0 + 2000);
    EXPECT_TRUE(tp::run_firmware(5000));
    EXPECT_GE(tp::now_ms() - t0, 2000u);
    EXPECT_LT(tp::now_ms() - t0, 2200u);
    const std::string out = tp::console();
    EXPECT_TRUE(contains(out, "Start\n"));
    EXPECT_TRUE(contains(out, "Changing directory to: 'filesystem/kx12'\n"));
    // The settings are applied after loading: the backlight goes from 1 to its setting.
    const size_t first = out.find("Backlight: 1\n");
    const size_t applied = out.find("Backlight: 5\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(applied, std::string::npos);
    EXPECT_LT(first, applied);
    EXPECT_TRUE(contains(out, "Contrast: 5\n"));
}

// The protocol starts only after the first housekeeping tick, once the mixer has run.
TEST_F(StartupTest, ProtocolIsNotStartedBeforeTheFirstHousekeepingTick)
{
    tp::fresh_data_dir();  // model 1 flies DEVO on the CYRF6936 of hardware.ini
    EXPECT_FALSE(tp::run_firmware(95));
    EXPECT_TRUE(sim::transactions(CYRF6936).empty());
}

TEST_F(StartupTest, ProtocolStartsAfterTheFirstHousekeepingTick)
{
    tp::fresh_data_dir();
    EXPECT_FALSE(tp::run_firmware(300));
    EXPECT_FALSE(sim::transactions(CYRF6936).empty());
}

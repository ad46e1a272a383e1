// The transmitter settings "tx.ini" and the module description "hardware.ini".
#include "fixture.h"

#include <cstring>

// With neither ini file present, CONFIG_LoadTx has to fill every field checked here from built-in
// defaults, and it does so silently: a missing file is not reported on the console.
TEST_F(ConfigTest, EmptyDataDirectoryGivesTheDefaults)
{
    std::remove("tx.ini");
    std::remove("hardware.ini");
    tp::clear_console();
    CONFIG_LoadTx();
    EXPECT_EQ(tp::console(), "");
    const struct Transmitter &t = Transmitter;
    EXPECT_EQ(t.mode, MODE_2);
    EXPECT_EQ(t.current_model, 1);
    EXPECT_EQ(t.backlight, 5);
    EXPECT_EQ(t.contrast, 5);
    EXPECT_EQ(t.volume, 10);
    EXPECT_EQ(t.batt_alarm, 9600);
    EXPECT_EQ(t.batt_critical, 3900);
    EXPECT_EQ(t.batt_warning_interval, 30);
    EXPECT_EQ(t.splash_delay, 35);
    EXPECT_EQ(t.auto_dimmer.timer, 20000u);
    EXPECT_EQ(t.countdown_timer_settings.prealert_time, 30000u);
    EXPECT_EQ(t.countdown_timer_settings.prealert_interval, 10000);
    EXPECT_EQ(t.countdown_timer_settings.timeup_interval, 10000);
    // The value is a bit mask indexed by module. Bit 0 belongs to CYRF6936, the one module that
    // also has a port by default, as the next check shows.
    EXPECT_EQ(t.module_poweramp, 1);
    EXPECT_NE(t.module_enable[CYRF6936].port, 0u);
    for (int m = A7105; m < TX_MODULE_LAST; m++)
        EXPECT_EQ(t.module_enable[m].port, 0u) << m;
}

TEST_F(ConfigTest, ShippedHardwareFitsEveryChip)
{
    // CONFIG_LoadTx ran in SetUp with the shipped files.
    for (int m = CYRF6936; m <= NRF24L01; m++) {
        EXPECT_NE(Transmitter.module_enable[m].port, 0u) << m;
        // Two chips may share a port or a pin number, but not both, so each module is compared
        // with all those before it as a port and pin pair.
        for (int other = 0; other < m; other++)
            EXPECT_FALSE(Transmitter.module_enable[m].port == Transmitter.module_enable[other].port &&
                         Transmitter.module_enable[m].pin == Transmitter.module_enable[other].pin);
    }
    // Four set bits: the shipped file marks modules 0 to 3 as having a power amplifier.
    EXPECT_EQ(Transmitter.module_poweramp, 0x0F);
    for (int p = 1; p < (int)PROTOCOL_COUNT; p++)
        EXPECT_TRUE(PROTOCOL_HasModule(p)) << p;
}

TEST_F(ConfigTest, HardwareKeys)
{
    // Each case is a whole hardware.ini. Pin names become a port and a one-bit mask: C14 gives 1
    // << 14 = 0x4000 and A3 gives 1 << 3 = 0x0008. The has_pa keys set or clear single bits, so
    // adding A7105 to the default 0x01 gives 0x03. Unknown pins, module names and keys leave the
    // checked field at its default.
    struct Case {
        const char *text;
        const char *console;  // a fragment that must appear, or nullptr
        // Lambdas without captures convert to this plain function pointer, so a check reads its
        // result from the global Transmitter.
        bool (*check)();
    } cases[] = {
        {"txid=1A2b3C\n", nullptr, [] { return Transmitter.txid == 0x1A2B3Cu; }},
        {"[modules]\nenable-cc2500=C14\n", "Set CC2500 Enable: C14 port: cccccccc pin: 4000\n",
         [] { return Transmitter.module_enable[CC2500].port == EMU_PORT_C && Transmitter.module_enable[CC2500].pin == 0x4000; }},
        {"[modules]\nenable_A7105=A3\n", "Set A7105 Enable: A3",
         [] { return Transmitter.module_enable[A7105].pin == 0x0008; }},
        {"[modules]\nenable-a7105=Q9\n", nullptr, [] { return Transmitter.module_enable[A7105].port == 0; }},
        {"[modules]\nenable-xyz=A3\n", nullptr, [] { return Transmitter.module_enable[A7105].port == 0; }},
        {"[modules]\nhas_pa-a7105=1\n", nullptr, [] { return Transmitter.module_poweramp == 0x03; }},
        {"[modules]\nhas_pa-a7105=1\nhas_pa-a7105=0\nhas_pa-cyrf6936=0\n", nullptr,
         [] { return Transmitter.module_poweramp == 0x00; }},
        {"[modules]\nhas_pa-xyz=1\n", nullptr, [] { return Transmitter.module_poweramp == 0x01; }},
        {"[modules]\nconfig-nrf24l01=fF\n", nullptr, [] { return Transmitter.module_config[NRF24L01] == 0xFF; }},
        {"[modules]\nforce=1\n", nullptr, [] { return (Transmitter.extra_hardware & FORCE_MODULES) != 0; }},
        {"[modules]\nforce=0\n", nullptr, [] { return Transmitter.extra_hardware == 0; }},
        {"[other]\ntxid=5\n[modules]\nbogus=1\n", nullptr, [] { return Transmitter.txid == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one process and one directory, so each relies on CONFIG_LoadTx to
        // restore the defaults first. For example, the Q9 case expects port 0 right after the A3
        // case has set that module.
        write_file("hardware.ini", c.text);
        std::remove("tx.ini");
        tp::clear_console();
        CONFIG_LoadTx();
        if (c.console) {
            EXPECT_NE(tp::console().find(c.console), std::string::npos) << tp::console();
        }
        EXPECT_TRUE(c.check());
    }
}

TEST_F(ConfigTest, SettingsKeys)
{
    // Bad values do not fail the load: mode=9 leaves MODE_2 and volume=999 is clamped to 255.
    // Calibration sections count from 1, so calibrate8 fills calibration[7], while 0, 9 and X are
    // each reported. Unit names match in any letter case.
    struct Case {
        const char *text;
        const char *console;  // exact console output
        bool (*check)();
    } cases[] = {
        {"mode=1\nbrightness=9\nvolume=0\nsplash_delay=0\nbatt_alarm=7000\n", "",
         [] { return Transmitter.mode == MODE_1 && Transmitter.backlight == 9 && Transmitter.volume == 0 &&
                     Transmitter.splash_delay == 0 && Transmitter.batt_alarm == 7000; }},
        {"mode=9\n", "", [] { return Transmitter.mode == MODE_2; }},
        {"volume=999\n", "", [] { return Transmitter.volume == 255; }},
        {"[calibrate9]\nmax=5\n", "calibrate9: Only 8 calibrations are supported\n", [] { return true; }},
        {"[calibrate0]\nmax=5\n", "calibrate0: Unknown Calibration\n", [] { return true; }},
        {"[calibrateX]\nmax=5\n", "calibrateX: Unknown Calibration\n", [] { return true; }},
        {"[calibrate]\nmax=5\n", "Unknown values section: calibrate key: max\n", [] { return true; }},
        {"[calibrate8]\nmax=4000\nmin=100\nzero=2000\nmid=1\n", "Unknown values section: calibrate8 key: mid\n",
         [] { return Transmitter.calibration[7].max == 4000 && Transmitter.calibration[7].min == 100 &&
                     Transmitter.calibration[7].zero == 2000; }},
        {"[telemetry]\ntemp=Celsius\nlength=FEET\n", "", [] { return Transmitter.telem == TELEMUNIT_FEET; }},
        {"[telemetry]\ntemp=FARENHEIT\n", "", [] { return Transmitter.telem == TELEMUNIT_FAREN; }},
        {"[autodimmer]\ntimer=5000\ndimvalue=2\n[countdowntimersettings]\nprealerttime=1000\ntimeupinterval=500\n", "",
         [] { return Transmitter.auto_dimmer.timer == 5000 && Transmitter.auto_dimmer.backlight_dim_value == 2 &&
                     Transmitter.countdown_timer_settings.prealert_time == 1000 &&
                     Transmitter.countdown_timer_settings.timeup_interval == 500; }},
        {"bogus=1\n[autodimmer]\nfoo=2\n", "Unknown values section:  key: bogus\nUnknown values section: autodimmer key: foo\n",
         [] { return true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Only tx.ini is replaced. The shipped hardware.ini stays in place, which is why its pin
        // lines have to be cut from the output below.
        write_file("tx.ini", c.text);
        tp::clear_console();
        CONFIG_LoadTx();
        // Loading the shipped hardware file prints its pin lines first.
        const std::string out = tp::console();
        // Searching from the end finds the last pin line, and the text after its newline is what
        // the settings printed. With "... pin: 4000\ncalibrate0: Unknown Calibration\n", the
        // second line remains. Without a pin line the whole output is compared.
        const size_t pins = out.rfind("pin: ");
        const std::string rest = pins == std::string::npos ? out : out.substr(out.find('\n', pins) + 1);
        EXPECT_EQ(rest, c.console);
        EXPECT_TRUE(c.check());
    }
}

TEST_F(ConfigTest, SettingsRoundTripAndWriteBackRule)
{
    Transmitter.mode = MODE_4;
    Transmitter.language = 2;
    // The order is max, min, zero, and index 3 is written as section calibrate4.
    Transmitter.calibration[3] = {3900, 120, 2048};
    Transmitter.telem = TELEMUNIT_FAREN | TELEMUNIT_FEET;
    // This is above 2147483647, so going through a signed 32-bit integer on the way out or back
    // would alter it.
    Transmitter.auto_dimmer.timer = 4000000000u;
    Transmitter.countdown_timer_settings.prealert_interval = 65535;
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    const std::string text = read_file("tx.ini");
    // Passing position 0 to rfind makes this a prefix test: these two keys must open the file.
    EXPECT_EQ(text.rfind("current_model=1\nlanguage=2\n", 0), 0u) << text;
    EXPECT_NE(text.find("[calibrate4]\n  max=3900\n  min=120\n  zero=2048\n"), std::string::npos);
    EXPECT_NE(text.find("timer=4000000000\n"), std::string::npos);
    EXPECT_NE(text.find("[telemetry]\ntemp=farenheit\nlength=feet\n"), std::string::npos);
    // Comparing checksums from before and after the reload covers the settings that have no check
    // of their own here, such as prealert_interval.
    const u32 crc = CONFIG_TxCrc(&Transmitter);
    CONFIG_LoadTx();
    EXPECT_EQ(CONFIG_TxCrc(&Transmitter), crc);

    // Nothing has changed since the load, so the save must not write the file. After the volume
    // edit it must write once, and that write has to become the new reference, or the last call
    // would write again.
    age("tx.ini");
    CONFIG_SaveTxIfNeeded();
    EXPECT_TRUE(untouched("tx.ini"));
    Transmitter.volume = 3;
    CONFIG_SaveTxIfNeeded();
    EXPECT_FALSE(untouched("tx.ini"));
    age("tx.ini");
    CONFIG_SaveTxIfNeeded();
    EXPECT_TRUE(untouched("tx.ini"));
}

TEST_F(ConfigTest, FailedSettingsWriteIsRetried)
{
    const std::string before = read_file("tx.ini");
    Transmitter.contrast = 9;
    // A directory under the temporary file's name makes opening it for writing fail, even for the
    // superuser, whom permission bits would not stop.
    ASSERT_EQ(mkdir("tx.tmp", 0755), 0);
    tp::clear_console();
    CONFIG_SaveTxIfNeeded();
    EXPECT_EQ(tp::console(), "Couldn't open tx.ini\n");
    EXPECT_EQ(read_file("tx.ini"), before);
    // A failed save must leave the settings marked as changed. Otherwise the retry below, which
    // follows no new edit, would skip the write and contrast=9 would be lost.
    EXPECT_TRUE(CONFIG_IsTxChanged());
    ASSERT_EQ(rmdir("tx.tmp"), 0);
    CONFIG_SaveTxIfNeeded();
    EXPECT_NE(read_file("tx.ini").find("contrast=9\n"), std::string::npos);
    EXPECT_FALSE(CONFIG_IsTxChanged());
}

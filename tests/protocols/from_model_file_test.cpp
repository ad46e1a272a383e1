// Each protocol of the CC2500 family, the PPM output, the USB joystick and the RF test
// started the way the program starts it: from the current model's file, through start-up
// and the main loop, on the modules of the shipped hardware file, until the power goes off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "chip_sim.h"
#include "common.h"
#include "config/tx.h"
#include "emu.h"
#include "test_platform.h"

namespace {

int hid_reports;
void hid_sink(const s8 *, u8) { hid_reports++; }

struct FromModelFileTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        tp::reset();
        sim::reset();
        hid_reports = 0;
        emu_hid_sink = hid_sink;
    }
    void TearDown() override
    {
        emu_hid_sink = nullptr;
        ASSERT_EQ(chdir(cwd), 0);
    }
    // Model 1, the current model of the shipped settings, switched to `protocol`.
    static void use_protocol(const std::string &root, const char *protocol)
    {
        const std::string path = root + "/filesystem/kx12/models/model1.ini";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        const size_t at = s.find("protocol=DEVO\n");
        ASSERT_NE(at, std::string::npos);
        s.replace(at, 14, std::string("protocol=") + protocol + "\n");
        std::ofstream(path, std::ios::trunc) << s;
    }
    char cwd[4096];
};

TEST_F(FromModelFileTest, EveryProtocolStartsAndRuns)
{
    struct Case {
        const char *name;
        int chip;              // the simulator that must see frames, -1 for none
        const char *console;   // a line the console must show, or null
    } cases[] = {
        {"Frsky", CC2500, nullptr},
        {"Frsky-V8", CC2500, nullptr},
        {"FrskyX", CC2500, nullptr},
        {"S-FHSS", CC2500, nullptr},
        {"Skyartec", CC2500, nullptr},
        {"PPM", -1, "PPM: low=400 1100"},
        {"USBHID", -1, nullptr},
        {"TESTRF", CYRF6936, "TestRF: Proto: 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tp::reset();
        sim::reset();
        hid_reports = 0;
        const std::string root = tp::fresh_data_dir();
        use_protocol(root, c.name);
        tp::power_off_at(tp::now_ms() + 120000);
        ASSERT_TRUE(tp::run_firmware(130000));  // no hang: the power switch is seen
        const std::string out = tp::console();
        EXPECT_EQ(out.find("Unknown"), std::string::npos) << out;
        EXPECT_EQ(out.find("Missing"), std::string::npos);
        EXPECT_LT(out.size(), 20000u);  // no flood
        if (c.chip >= 0) {
            EXPECT_FALSE(sim::frames(c.chip).empty());
        }
        if (c.console) {
            EXPECT_NE(out.find(c.console), std::string::npos) << out;
        }
        if (std::string(c.name) == "USBHID") {
            EXPECT_GT(hid_reports, 0);
        }
        ASSERT_EQ(chdir(cwd), 0);
        std::filesystem::remove_all(root);
    }
}

}  // namespace

// Each protocol of the second nRF24L01 group starts from a model file: the protocol and its
// option words (spaces and dots in names and values included) are read back, the framework
// starts the module, and frames reach the air; an option that changes the bind changes it.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "config/model.h"
#include "nrf_fixture.h"

namespace {

class Nrf2ModelFile : public NrfProtocolTest {
protected:
    std::string root_;
    void SetUp() override
    {
        NrfProtocolTest::SetUp();
        root_ = tp::fresh_data_dir();
        tp::enter_data_dir();
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        NrfProtocolTest::TearDown();
        if (chdir("/") == 0)
            std::filesystem::remove_all(root_);
    }
};

TEST_F(Nrf2ModelFile, EveryProtocolStartsFromItsModelFile)
{
    // Binding ends within the run unless the module waits for a receiver: the simulator
    // acknowledges YD717's and HM830's frames, but sends nothing FY319 could hear.
    const struct {
        const char *protocol;
        Protocols number;
        const char *options;  // the [protocol_opts] lines
        std::vector<s16> opts;
        bool binding;         // still binding after the run
        bool sends;           // frames went out
        int first_channel;    // of the first frame (a bind frame where the module binds), -1: any
    } cases[] = {
        {"YD717", PROTOCOL_YD717, "Format=Sky Wlkr\nUSE A.ACK=No\n", {1, 1}, false, true, 60},
        {"YD717", PROTOCOL_YD717, "Format=Ni Hui\n", {3, 0}, false, true, 60},
        {"FY326", PROTOCOL_FY326, "Format=FY326\nExpert=Off\n", {0, 1}, false, true, 23},
        {"FY326", PROTOCOL_FY326, "Format=FY319\n", {1, 0}, true, false, -1},
        {"ESky", PROTOCOL_ESKY, "", {}, false, true, -1},
        {"ESky150", PROTOCOL_ESKY150, "Re-bind=Yes\n", {1}, false, true, 1},
        {"SLT", PROTOCOL_SLT, "", {}, false, true, 80},
        {"ASSAN", PROTOCOL_ASSAN, "", {}, false, true, -1},
        {"HM830", PROTOCOL_HM830, "", {}, false, true, 8},
        {"H377", PROTOCOL_H377, "", {}, false, true, 27},
        {"FQ777", PROTOCOL_FQ777, "Format=124 SSV\n", {0}, false, true, 77},
        {"BlueFly", PROTOCOL_BLUEFLY, "", {}, false, true, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " " << c.options);
        PROTOCOL_DeInit();
        sim::clear_frames(NRF24L01);
        std::ofstream("models/model5.ini") << "name=Nrf\n[radio]\nprotocol=" << c.protocol
                                           << "\nnum_channels=6\nfixed_id=4321\n[protocol_opts]\n" << c.options;
        tp::clear_console();
        CONFIG_ReadModel(5);
        EXPECT_EQ(Model.protocol, c.number);
        EXPECT_EQ(Model.fixed_id, 4321u);
        for (size_t i = 0; i < c.opts.size(); i++)
            EXPECT_EQ(Model.proto_opts[i], c.opts[i]) << "option " << i;
        PROTOCOL_Init(1);
        tp::advance_ms(200000);  // 200 ms of protocol time
        EXPECT_EQ(PROTOCOL_Binding() != 0, c.binding);
        EXPECT_EQ(!frames().empty(), c.sends);
        if (c.first_channel >= 0 && !frames().empty()) {
            EXPECT_EQ(frames()[0].channel, c.first_channel);
        }
    }
}

}  // namespace

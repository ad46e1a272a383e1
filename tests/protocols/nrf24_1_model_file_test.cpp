// Each of SymaX, V202, iNAV, CFlie, KN and HiSky started the way the emulator starts a model:
// a model file read from the data directory, its protocol options by name, then the
// framework's start. A saved iNAV model keeps the address binding put into its options.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "config/model.h"
#include "config/tx.h"
#include "nrf24_1_fixture.h"

namespace {

// The base fixture readies the simulated chip, and this class adds a temporary data directory as
// the working directory, because write_model and read_file use relative paths.
class NrfModelFile : public Nrf24Test {
protected:
    std::string root;
    void SetUp() override
    {
        Nrf24Test::SetUp();
        PROTOCOL_DeInit();
        root = tp::fresh_data_dir();
        tp::enter_data_dir();
        // The transmitter settings are loaded before the module is fitted, so the load cannot
        // replace what the fit sets up.
        CONFIG_LoadTx();
        sim::fit(NRF24L01);
        tp::clear_console();
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        Nrf24Test::TearDown();
        // The directory is left before it is deleted, and is kept if chdir fails, so the process
        // never stands in a removed directory.
        if (chdir("/") == 0)
            std::filesystem::remove_all(root);
    }
    static void write_model(int n, const std::string &radio, const std::string &opts)
    {
        // The stream is a temporary, so the file is flushed and closed when this statement ends
        // and CONFIG_ReadModel can read it at once.
        std::ofstream("models/model" + std::to_string(n) + ".ini", std::ios::binary)
            << "name=Test\n[radio]\n" << radio << "\n[protocol_opts]\n" << opts;
    }
    static std::string read_file(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(NrfModelFile, EveryProtocolStartsFromItsModelFile)
{
    // An option is stored as the position of its word in the option's list, which is why iNAV's
    // Off and CFlie's On both give 1.
    const struct {
        const char *radio;
        const char *opts;
        Protocols protocol;
        int option;  // index checked
        s16 value;
        // Must outlast binding, because the loop expects PROTOCOL_Binding() to be 0 after this
        // run.
        u32 run_ms;
    } cases[] = {
        {"protocol=SymaX\nnum_channels=9\n", "SymaX5C=On\n", PROTOCOL_SymaX, 0, 1, 30000},
        {"protocol=V202\nnum_channels=8\n", "Format=JXD-506\nRe-bind=Yes\n250kbps=Yes\n", PROTOCOL_V202, 2, 1, 100000},
        {"protocol=iNAV\n", "Telemetry=Off\n", PROTOCOL_INAV, 0, 1, 30000},
        {"protocol=CFlie\nfixed_id=180\n", "Telemetry=On\n", PROTOCOL_CFlie, 0, 1, 100000},
        {"protocol=KN\nnum_channels=11\n", "Format=Feilun\nDynTrim=On\n", PROTOCOL_KN, 2, 1, 30000},
        {"protocol=HiSky\n", "Format=HK310 3Ch\n", PROTOCOL_HiSky, 0, 1, 30000},
    };
    int n = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.radio);
        write_model(n, c.radio, c.opts);
        tp::clear_console();
        ASSERT_TRUE(CONFIG_ReadModel(n)) << tp::console();
        EXPECT_EQ(Model.protocol, c.protocol);
        EXPECT_EQ(Model.proto_opts[c.option], c.value);
        EXPECT_EQ(tp::console().find("Unknown protocol option"), std::string::npos) << tp::console();
        // Frames of the previous case would otherwise count towards the three required below.
        sim::clear_frames(NRF24L01);
        PROTOCOL_Init(1);
        tp::advance_ms(c.run_ms);
        EXPECT_GE(frames().size(), 3u);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        PROTOCOL_DeInit();
        n++;
    }
}

TEST_F(NrfModelFile, ASavedInavModelKeepsTheBoundAddress)
{
    write_model(2, "protocol=iNAV\nfixed_id=1234\n", "");
    ASSERT_TRUE(CONFIG_ReadModel(2));
    PROTOCOL_Init(1);
    tp::advance_ms(1000);
    // Copied while the protocol runs, to compare with both the saved text and the values read
    // back. One word alone may be 0.
    const s16 a1 = Model.proto_opts[1], a2 = Model.proto_opts[2];
    EXPECT_TRUE(a1 != 0 || a2 != 0);
    PROTOCOL_DeInit();
    ASSERT_TRUE(CONFIG_WriteModel(2));
    const std::string text = read_file("models/model2.ini");
    // The newline in the search text stops a value such as 12 from matching a saved 123.
    EXPECT_NE(text.find("RxTx Addr1=" + std::to_string(a1) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RxTx Addr2=" + std::to_string(a2) + "\n"), std::string::npos) << text;
    // Cleared so that the value checked below has to come from the file and not from memory.
    Model.proto_opts[1] = 0;
    ASSERT_TRUE(CONFIG_ReadModel(2));
    EXPECT_EQ(Model.proto_opts[1], a1);
    EXPECT_EQ(Model.proto_opts[2], a2);
}

}  // namespace

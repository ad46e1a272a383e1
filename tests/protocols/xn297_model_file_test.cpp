// Every XN297 toy protocol and format starts from a model file: the protocol and its option
// words are read back, the framework starts the module and valid frames reach the air.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "config/model.h"
#include "xn297_toys.h"

namespace {

// Writes a small model file for each protocol and format, loads it with CONFIG_ReadModel and
// starts the module through the framework rather than through the protocol's own command function.
// Virtual time then runs through binding and beyond, and the recorded frames are checked for the
// expected kind. The fixture works inside a fresh data directory because the model path is
// relative. On the way out it stops the protocol first and leaves the directory before deleting
// it.
class Xn297ModelFile : public NrfProtocolTest {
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

TEST_F(Xn297ModelFile, EveryProtocolAndFormatStartsFromItsModelFile)
{
    const struct {
        const char *protocol;
        // Checks that the protocol name in the file resolves to the right enum value, apart from
        // the format checked through proto_opts[0].
        Protocols number;
        const char *options;  // the [protocol_opts] lines
        s16 format;
        bool plain;           // plain nRF24L01 frames
        // True for Blue-A alone: its loop below is cut to 20 s, and binding must still be active
        // at the end.
        bool binds_forever;   // waits for the receiver
    } cases[] = {
        {"CX10", PROTOCOL_CX10, "Format=Green\n", 0, false, false},
        {"CX10", PROTOCOL_CX10, "Format=Blue-A\n", 1, false, true},
        {"CX10", PROTOCOL_CX10, "Format=DM007\n", 2, false, false},
        {"CX10", PROTOCOL_CX10, "Format=Q282\n", 3, false, false},
        {"CX10", PROTOCOL_CX10, "Format=JC3015-1\n", 4, false, false},
        {"CX10", PROTOCOL_CX10, "Format=JC3015-2\n", 5, false, false},
        {"CX10", PROTOCOL_CX10, "Format=MK33041\n", 6, false, false},
        {"CX10", PROTOCOL_CX10, "Format=Q242\n", 7, false, false},
        {"MJXq", PROTOCOL_MJXQ, "Format=WLH08\n", 0, false, false},
        {"MJXq", PROTOCOL_MJXQ, "Format=X600\n", 1, false, false},
        {"MJXq", PROTOCOL_MJXQ, "Format=X800\n", 2, false, false},
        {"MJXq", PROTOCOL_MJXQ, "Format=H26D\n", 3, true, false},
        {"MJXq", PROTOCOL_MJXQ, "Format=H26WH\n", 4, true, false},
        {"MJXq", PROTOCOL_MJXQ, "Format=E010\n", 5, false, false},
        {"MT99XX", PROTOCOL_MT99XX, "Format=MT9916\n", 0, false, false},
        {"MT99XX", PROTOCOL_MT99XX, "Format=H7\n", 1, false, false},
        {"MT99XX", PROTOCOL_MT99XX, "Format=YZ i6S\n", 2, false, false},
        {"MT99XX", PROTOCOL_MT99XX, "Format=LS114\n", 3, false, false},
        {"H8-3D", PROTOCOL_H8_3D, "", 0, false, false},
        {"CG023", PROTOCOL_CG023, "Format=CG023\nDyn Trims=On\n", 0, false, false},
        {"CG023", PROTOCOL_CG023, "Format=YD-829\n", 1, false, false},
        {"Q303", PROTOCOL_Q303, "Format=Q303\n", 0, false, false},
        {"Q303", PROTOCOL_Q303, "Format=CX35\n", 1, false, false},
        {"Q303", PROTOCOL_Q303, "Format=CX10D\n", 2, false, false},
        {"Q303", PROTOCOL_Q303, "Format=CX10WD\n", 3, false, false},
        {"HonTai", PROTOCOL_HONTAI, "Format=Hontai\n", 0, false, false},
        {"HonTai", PROTOCOL_HONTAI, "Format=JJRCX1\n", 1, true, false},
        {"HonTai", PROTOCOL_HONTAI, "Format=FQ777-951\n", 2, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " " << c.options);
        // Stops the previous row's protocol before its frames are cleared, so that none of them
        // count for this row.
        PROTOCOL_DeInit();
        sim::clear_frames(NRF24L01);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before CONFIG_ReadModel opens it. Opening it again truncates the previous row's
        // text.
        std::ofstream("models/model5.ini") << "name=Toy\n[radio]\nprotocol=" << c.protocol
                                           << "\nnum_channels=9\nfixed_id=4321\n[protocol_opts]\n" << c.options;
        tp::clear_console();
        CONFIG_ReadModel(5);
        EXPECT_EQ(Model.protocol, c.number);
        EXPECT_EQ(Model.proto_opts[0], c.format);
        EXPECT_EQ(Model.fixed_id, 4321u);
        if (strstr(c.options, "Dyn Trims=On")) {
            EXPECT_EQ(Model.proto_opts[1], 1);
        }
        PROTOCOL_Init(1);
        EXPECT_NE(PROTOCOL_Binding(), 0u);
        // The slowest bind (CG023) takes 173 s of virtual time; Blue-A waits for an answer.
        for (int s = 0; s < (c.binds_forever ? 20 : 400) && PROTOCOL_Binding(); s++)
            tp::advance_ms(1000);
        // Runs on after binding so that data frames are checked as well as bind frames.
        tp::advance_ms(20000);
        EXPECT_EQ(PROTOCOL_Binding() != 0, c.binds_forever);
        // Without this an empty recording would pass, as the loop below would have nothing to
        // check.
        ASSERT_FALSE(frames().empty());
        for (const sim::Frame &f : frames()) {
            if (c.plain) {
                ASSERT_FALSE(f.xn297);
            } else {
                ASSERT_TRUE(f.xn297_crc_ok);
            }
        }
    }
}

}  // namespace

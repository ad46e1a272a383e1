// Substitutes for the transmitter's devices: identity, module pins, file system.
#include "emu.h"
#include "config/tx.h"
#include "test_platform.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <unistd.h>

// The same record goes through MCU_SetPin as a name and comes back as port and mask, then
// MCU_GetPinName turns records into names again. A return of 0 does not mean that nothing was
// written: "a0" and "S101" return 0 yet fill in the record.
TEST(Pins, SetAndNamePins)
{
    // The console is compared as a whole below, so text left by an earlier test would fail the
    // match.
    tp::clear_console();
    mcu_pin &cyrf = Transmitter.module_enable[CYRF6936];
    EXPECT_EQ(MCU_SetPin(&cyrf, "B12"), 1);
    EXPECT_EQ(cyrf.port, EMU_PORT_B);
    // The pin is kept as a bit mask, not a number: B12 gives 1 << 12 = 0x1000.
    EXPECT_EQ(cyrf.pin, 0x1000);
    EXPECT_EQ(tp::console(), "Set CYRF6936 Enable: B12 port: bbbbbbbb pin: 1000\n");

    struct Case {
        const char *name;
        int result;
        u32 port;
        u16 pin;
    } cases[] = {
        {"B16", 0, 0x1234, 0x55},        // rejected, record unchanged
        {"a0", 0, EMU_PORT_A, 0x0001},   // accepted but not a chip pin
        {"S101", 0, EMU_PORT_SWITCH, 0x101},
        {"none", 1, 0, 0},
        {"X3", 0, 0x1234, 0x55},
        {"B", 0, 0x1234, 0x55},
        {"B1x", 0, 0x1234, 0x55},
    };
    for (const auto &c : cases) {
        // Each case starts from the same odd values, so finding 0x1234 and 0x55 afterwards proves
        // the record was not touched.
        mcu_pin p{0x1234, 0x55};
        EXPECT_EQ(MCU_SetPin(&p, c.name), c.result) << c.name;
        EXPECT_EQ(p.port, c.port) << c.name;
        EXPECT_EQ(p.pin, c.pin) << c.name;
    }

    char name[16];
    // A name needs a known port and a single set bit. 0x1001 has bits 0 and 12 set, so it has no
    // name, while 0x0004 is bit 2 and gives F2.
    mcu_pin good{EMU_PORT_B, 0x1000}, two_bits{EMU_PORT_B, 0x1001}, sw{EMU_PORT_SWITCH, 0x0004}, junk{0x42, 1};
    MCU_GetPinName(name, &good);
    EXPECT_STREQ(name, "B12");
    MCU_GetPinName(name, &two_bits);
    EXPECT_STREQ(name, "None");
    MCU_GetPinName(name, &sw);
    EXPECT_STREQ(name, "F2");
    MCU_GetPinName(name, &junk);
    EXPECT_STREQ(name, "None");
}

TEST(Identity, NameAndSerial)
{
    char name[16];
    memset(name, 'Z', sizeof(name));
    // The length counts the terminator, so 4 leaves room for three characters.
    TxName(name, 4);
    EXPECT_STREQ(name, "KX1");
    TxName(name, 40);
    EXPECT_STREQ(name, "KX12-Emu");
    EXPECT_STREQ(BOOTLOADER_Read(0), "KX12-Emu");
    EXPECT_STREQ(BOOTLOADER_Read(1), "");

    u8 serial[12];
    // A transmitter id of zero selects the fixed placeholder serial.
    Transmitter.txid = 0;
    MCU_SerialNumber(serial, 12);
    const u8 placeholder[12] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    EXPECT_EQ(memcmp(serial, placeholder, 12), 0);

    // A transmitter id gives a serial derived from it: different ids, different serials, stable.
    u8 a[12], b[12], a2[12];
    Transmitter.txid = 0x12345678;
    MCU_SerialNumber(a, 12);
    MCU_SerialNumber(a2, 12);
    // This id differs from the first in its lowest bit alone, which must be enough to change the
    // serial.
    Transmitter.txid = 0x12345679;
    MCU_SerialNumber(b, 12);
    EXPECT_EQ(memcmp(a, a2, 12), 0);
    EXPECT_NE(memcmp(a, b, 12), 0);
    EXPECT_NE(memcmp(a, placeholder, 12), 0);
    u8 more[20];
    memset(more, 0x5A, sizeof(more));
    MCU_SerialNumber(more, 20);  // never more than 12 bytes
    EXPECT_EQ(more[12], 0x5A);
    Transmitter.txid = 0;
}

TEST(Devices, ConsoleLines)
{
    tp::clear_console();
    BACKLIGHT_Brightness(7);
    LCD_Contrast(3);
    VIDEO_Enable(1);
    VIDEO_Enable(0);
    VIDEO_SetChannel(4);
    // The zero ends the pulse list, so 1900 is never printed.
    u16 pulses[] = {1500, 1100, 0, 1900};
    PPM_Enable(400, pulses);
    EXPECT_EQ(tp::console(),
              "Backlight: 7\nContrast: 3\nVideo Enable: On\nVideo Enable: Off\nVideo Channel: 4\n"
              "PPM: low=400 1500 1100 \n");
}

TEST(FileSystem, MountAndList)
{
    // FS_Mount looks below the working directory, which the whole process shares, so it is saved
    // here and put back at the end.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    char tmpl[] = "/tmp/tarvex-fs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ASSERT_EQ(chdir(tmpl), 0);
    EXPECT_EQ(FS_Mount(nullptr, nullptr), 0);  // no data directory here
    ASSERT_EQ(system("mkdir -p filesystem/kx12/models && touch filesystem/kx12/models/a_long_file_name.ini"), 0);
    EXPECT_EQ(FS_Mount(nullptr, nullptr), 1);
    ASSERT_EQ(FS_OpenDir("models"), 1);
    // Twelve characters plus the terminator.
    char entry[13];
    ASSERT_EQ(FS_ReadDir(entry), 1);
    EXPECT_STREQ(entry, "a_long_file_");  // at most 12 characters
    EXPECT_EQ(FS_ReadDir(entry), 0);
    FS_CloseDir();
    EXPECT_EQ(FS_OpenDir("nothere"), 0);

    FILE *fh = fopen("blob", "w+");
    ASSERT_NE(fh, nullptr);
    fputs("hello world", fh);
    // fempty overwrites the contents with zeros and rewinds, but keeps the length: 11 bytes can
    // still be read.
    fempty(fh);
    EXPECT_EQ(ftell(fh), 0);
    char buf[16] = {};
    EXPECT_EQ(fread(buf, 1, sizeof(buf), fh), 11u);
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(buf[i], 0);
    fclose(fh);
    ASSERT_EQ(chdir(cwd), 0);
}

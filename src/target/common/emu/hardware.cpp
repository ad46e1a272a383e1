// Substitutes for the transmitter's devices: identity, module pins, backlight, video,
// serial port, USB and the rest. Most print what the hardware would have done.
#include "emu.h"
#include "config/tx.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <time.h>

namespace {

constexpr u32 SERIAL_SEED = 0x6B1D2E95u;
constexpr char TX_NAME[] = "KX12-Emu";
const u8 placeholder_serial[12] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

struct PortTag {
    char letter;
    u32 tag;
};
// F is absent because MCU_SetPin treats it as the switch port, with another number format.
constexpr PortTag ports[] = {
    {'A', EMU_PORT_A}, {'B', EMU_PORT_B}, {'C', EMU_PORT_C}, {'D', EMU_PORT_D},
    {'E', EMU_PORT_E}, {'G', EMU_PORT_G},
};

// Parses the decimal (or hexadecimal) number after the port letter; false on junk.
bool parse_number(const char *s, int base, unsigned long *out)
{
    // strtoul would read an empty string as a valid 0, so a bare port letter is refused here.
    if (!*s)
        return false;
    char *end = nullptr;
    *out = strtoul(s, &end, base);
    // Trailing characters are refused, and the limit keeps the number within the 16-bit pin field.
    return end && *end == '\0' && *out <= 0xFFFF;
}

}  // namespace

u32 emu_uart_rate;
u8 emu_hid_enabled;
// Both sinks start null, and the senders drop their data until one is set.
void (*emu_uart_sink)(const u8 *data, u16 len);
void (*emu_hid_sink)(const s8 *report, u8 size);

extern "C" {

// len counts the terminator: 9 holds the whole name, while 5 gives "KX12".
void TxName(char *var, int len)
{
    if (len > 12)
        len = 12;
    if (len <= 0)
        return;
    strlcpy(var, TX_NAME, (size_t)len);
}

const char *BOOTLOADER_Read(int idx) { return idx == 0 ? TX_NAME : ""; }

// The serial depends on the transmitter id alone, so the same id gives the same serial on every
// run. At most 12 bytes are written, and a larger buffer keeps its remaining bytes.
void MCU_SerialNumber(u8 *var, int len)
{
    if (len > 12)
        len = 12;
    if (len <= 0)
        return;
    if (Transmitter.txid == 0) {
        memcpy(var, placeholder_serial, (size_t)len);
        return;
    }
    // The id is mixed in lowest byte first: 0x01020304 feeds 04, 03, 02, 01. Changing the seed,
    // this order or the number of draws changes every derived serial.
    u32 seed = SERIAL_SEED;
    for (int i = 0; i < 4; i++)
        rand32_r(&seed, (u8)(Transmitter.txid >> (8 * i)));
    u8 serial[12];
    rand32_r(&seed, 0);  // the first word is not used
    for (int w = 0; w < 3; w++) {
        const u32 word = rand32_r(&seed, 0);
        // Shifting fixes the byte order whatever the host's: the word 0x11223344 is stored as 44
        // 33 22 11.
        for (int b = 0; b < 4; b++)
            serial[w * 4 + b] = (u8)(word >> (8 * b));
    }
    memcpy(var, serial, (size_t)len);
}

u32 SPIFlash_ReadID(void) { return 0x12345678; }
u32 ReadFlashID(void) { return 0; }

// Gives a pin to the CYRF6936 only. 0x1000 is bit 12, so MCU_GetPinName shows it as B12.
void MCU_InitModules(void)
{
    Transmitter.module_enable[CYRF6936].port = EMU_PORT_B;
    Transmitter.module_enable[CYRF6936].pin = 0x1000;
    Transmitter.module_poweramp = 1;
}

// Turns a name such as "B12" into a port tag and the one-bit mask 0x1000. It returns 1 for "None"
// in any case, or when port is one of the four module_enable entries, found by address. A bad name
// returns 0 before the pin is changed.
int MCU_SetPin(struct mcu_pin *port, const char *name)
{
    const char c = (char)toupper((unsigned char)name[0]);
    unsigned long num;
    if (strcasecmp(name, "None") == 0) {
        port->port = 0;
        port->pin = 0;
        return 1;
    }
    bool found = false;
    for (const auto &p : ports) {
        if (p.letter == c) {
            // A port has 16 pins, so "B15" is accepted and "B16" refused.
            if (!parse_number(name + 1, 10, &num) || num > 15)
                return 0;
            port->port = p.tag;
            port->pin = (u16)(1u << num);
            found = true;
            break;
        }
    }
    if (!found) {
        // After F or S the number is hexadecimal and is the whole mask, not a bit position: "F1A"
        // stores 0x001A.
        if (c != 'F' && c != 'S')
            return 0;
        if (!parse_number(name + 1, 16, &num))
            return 0;
        port->port = EMU_PORT_SWITCH;
        port->pin = (u16)num;
    }
    static const char *const chip_lines[4] = {
        "Set CYRF6936 Enable: %s ", "Set A7105 Enable: %s ", "Set CC2500 Enable: %s ", "Set NRF24L01 Enable: %s "};
    for (int m = 0; m < 4; m++) {
        if (port == &Transmitter.module_enable[m]) {
            tfp_printf(chip_lines[m], name);
            tfp_printf("port: %08x pin: %04x\n", (unsigned)port->port, (unsigned)port->pin);
            return 1;
        }
    }
    return 0;
}

// Names only a pin with exactly one bit set on a known port; a mask such as 0x001A gives "None".
// The buffer needs at least five bytes, for "None" and its terminator.
void MCU_GetPinName(char *str, const struct mcu_pin *port)
{
    char letter = 0;
    if (port->port == EMU_PORT_SWITCH)
        letter = 'F';
    for (const auto &p : ports)
        if (p.tag == port->port)
            letter = p.letter;
    int bit = -1;
    for (int i = 0; i < 16; i++)
        if (port->pin == (1u << i))
            bit = i;
    if (!letter || bit < 0) {
        strcpy(str, "None");
        return;
    }
    tfp_sprintf(str, "%c%d", letter, bit);
}

void SPI_ProtoInit(void) {}
u32 SPI_ProtoGetPinConfig(int, int) { return 0; }
int SPI_ConfigSwitch(unsigned, unsigned) { return 1; }
void SPI_AVRProgramInit(void) {}
void PWM_Initialize(void) {}
void PWM_Stop(void) {}

// The pulse list ends at its first zero or after 32 entries. A null list prints just the low time.
void PPM_Enable(u32 low_time, volatile u16 *pulses)
{
    tfp_printf("PPM: low=%d ", (int)low_time);
    for (int i = 0; pulses && i < 32 && pulses[i]; i++)
        tfp_printf("%04d ", (int)pulses[i]);
    tfp_printf("\n");
}

void BACKLIGHT_Brightness(unsigned brightness) { tfp_printf("Backlight: %d\n", (int)brightness); }
void LCD_Contrast(unsigned contrast) { tfp_printf("Contrast: %d\n", (int)contrast); }
void VIDEO_Enable(int on) { tfp_printf("Video Enable: %s\n", on ? "On" : "Off"); }
void VIDEO_SetChannel(int ch) { tfp_printf("Video Channel: %d\n", ch); }
void VIDEO_Brightness(int brightness) { tfp_printf("Video Brightness: %d\n", brightness); }
void VIDEO_Contrast(int contrast) { tfp_printf("Video Contrast: %d\n", contrast); }
void HID_Write(s8 *packet, u8 size)
{
    if (emu_hid_sink)
        emu_hid_sink(packet, size);
}

// The sink runs inside the call, so it has seen the data before the caller can reuse the buffer.
u8 UART_Send(u8 *data, u16 len)
{
    if (emu_uart_sink)
        emu_uart_sink(data, len);
    return 0;
}

// Split in two because nanosleep refuses a nanosecond part of a full second or more: 2500000
// becomes 2 s and 500000000 ns.
void _usleep(u32 usec)
{
    struct timespec ts;
    ts.tv_sec = usec / 1000000;
    ts.tv_nsec = (long)(usec % 1000000) * 1000;
    nanosleep(&ts, nullptr);
}

// Devices this transmitter does not have, or that need no set-up here.
void USB_Enable(unsigned, unsigned) {}
void USB_Disable(void) {}
// Changes only the flag: HID_Write passes reports to the sink whether or not it is set.
void HID_Enable(void) { emu_hid_enabled = 1; }
void HID_Disable(void) { emu_hid_enabled = 0; }
void UART_Initialize(void) {}
// The rate is just recorded and does not pace UART_Send.
void UART_SetDataRate(u32 bps) { emu_uart_rate = bps; }
void PWR_Init(void) {}
void PWR_JumpToProgrammer(void) {}
void CHAN_Init(void) {}
void Initialize_ButtonMatrix(void) {}
void SPIFlash_Init(void) {}
void SPI_FlashBlockWriteEnable(unsigned) {}
void SPITouch_Init(void) {}
void BACKLIGHT_Init(void) {}
void VIBRATINGMOTOR_Init(void) {}
void VIBRATINGMOTOR_Start(void) {}
void VIBRATINGMOTOR_Stop(void) {}
void PPMin_Start(void) {}
void PPMin_Stop(void) {}
void PPMin_TIM_Init(void) {}
void init_err_handler(void) {}

}  // extern "C"

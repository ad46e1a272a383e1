// Calibration and bounded start-up of the A7105 protocols.
#include "protocol/common/a7105_setup.h"

#include "protocol/interface.h"
#include "protocol/spi/a7105.h"

namespace {

// The chip calibrates within a few dozen reads. The read count bounds the wait where the
// clock does not advance meanwhile (the tests' virtual clock); on the bus it is some tens of
// milliseconds, below the time limit.
constexpr u32 MAX_POLLS = 20000;

}  // namespace

int A7105_WaitCalibration()
{
    CLOCK_ResetWatchdog();
    const u32 start = CLOCK_getms();
    for (u32 i = 0; i < MAX_POLLS; i++) {
        if (A7105_ReadReg(A7105_02_CALC) == 0)
            return 1;
        if ((u32)(CLOCK_getms() - start) > A7105_CALIB_MSEC)
            break;
    }
    return 0;
}

int A7105_CalibrateFilter()
{
    A7105_WriteReg(A7105_02_CALC, 0x01);
    if (!A7105_WaitCalibration())
        return 0;
    return (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF) ? 0 : 1;
}

int A7105_CalibrateVco(u8 channel, bool check_flag)
{
    A7105_WriteReg(A7105_0F_PLL_I, channel);
    A7105_WriteReg(A7105_02_CALC, 0x02);
    if (!A7105_WaitCalibration())
        return 0;
    if (check_flag && (A7105_ReadReg(A7105_25_VCO_SBCAL_I) & A7105_MASK_VBCF))
        return 0;
    return 1;
}

void A7105_WriteRegTable(const u8 *table, unsigned count)
{
    for (unsigned i = 0; i < count; i++)
        if (table[i] != 0xFF)
            A7105_WriteReg((u8)i, table[i]);
}

int A7105_Start(int (*setup)())
{
    for (int attempt = 0; attempt < A7105_SETUP_ATTEMPTS; attempt++) {
        const int reset_ok = A7105_Reset();
        CLOCK_ResetWatchdog();
        if (setup() && reset_ok)
            return 1;
    }
    tfp_printf("A7105 did not start: no answer or calibration failed\n");
    PROTOCOL_SetBindState(0);
    return 0;
}

// Radio direction shared by the chip drivers: which way the module's antenna switch points.
#pragma once

enum TXRX_State {
    TXRX_OFF = 0,
    TX_EN = 1,
    RX_EN = 2,
};

// Calibration and bounded start-up of the A7105 protocols: the chip's filter and VCO
// calibrations, and a retry loop that gives up on a dead or absent chip.
#pragma once

#include "common.h"

// Longest wait for one calibration to finish.
constexpr u32 A7105_CALIB_MSEC = 500;
// Set-up attempts (reset and configuration) before the chip is reported as failed.
constexpr int A7105_SETUP_ATTEMPTS = 3;

// Polls the calibration register until the chip clears it: 1 when it did within
// A7105_CALIB_MSEC (or a bounded number of reads, whichever ends first).
int A7105_WaitCalibration();
// Filter calibration: 1 on success (finished and the FBCF flag clear).
int A7105_CalibrateFilter();
// VCO calibration on `channel`: 1 when it finished and, with check_flag, VBCF is clear.
int A7105_CalibrateVco(u8 channel, bool check_flag);
// Writes a register table for 0x00.. (table.size() entries); entries 0xFF are left alone.
void A7105_WriteRegTable(const u8 *table, unsigned count);
// Runs A7105_Reset, the watchdog and `setup` until setup returns 1, at most
// A7105_SETUP_ATTEMPTS times. A failed reset counts as a failed attempt. On failure prints
// which chip failed, ends any binding and returns 0; the caller then leaves its protocol
// stopped.
int A7105_Start(int (*setup)());

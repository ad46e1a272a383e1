// A Hubsan packet as the aircraft sends it: 16 bytes, the last making the byte sum zero.
#pragma once

#include <vector>

#include "common.h"

inline std::vector<u8> hubsan_packet(std::vector<u8> p)
{
    p.resize(16);
    u8 s = 0;
    for (int i = 0; i < 15; i++)
        s = (u8)(s + p[i]);
    p[15] = (u8)(0 - s);
    return p;
}

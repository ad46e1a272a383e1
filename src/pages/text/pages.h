// The page framework: page table, page stack and menus.
#pragma once

#include "common.h"

void PAGE_Init();
void PAGE_Event();
void PAGE_Test();

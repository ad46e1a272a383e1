// Page framework (not built yet).
#include "pages/text/pages.h"

void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}

// Fuzzes the bitmap reader: image files come from the data directory and are untrusted.
#include "screen/lcd.h"

#include <cstdio>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    static char path[64];
    if (!path[0])
        snprintf(path, sizeof(path), "/tmp/tarvex-fuzz-image-%d.pbm", (int)getpid());
    FILE *fh = fopen(path, "wb");
    if (!fh)
        return 0;
    fwrite(data, 1, size, fh);
    fclose(fh);
    u16 w, h;
    LCD_ImageDimensions(path, &w, &h);
    LCD_SetMappedWindow(1);
    LCD_DrawImageFromFile(0, 0, path);
    LCD_DrawWindowedImageFromFile(-5, 3, path, 40, 90, size > 0 ? data[0] : 0, size > 1 ? data[1] : 0);
    LCD_SetMappedWindow(0);
    LCD_LoadFont(size % 260, path, 8, 0, 8, 11);
    return 0;
}

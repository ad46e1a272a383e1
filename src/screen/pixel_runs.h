// Drawing a pixel window row by row through the bulk pixel call: runs of one colour are
// gathered, across row ends too, and handed over only when the colour changes.
#pragma once

#include "common.h"

class PixelRuns {
  public:
    ~PixelRuns() { flush(); }
    void add(unsigned color, unsigned count)
    {
        if (count == 0)
            return;
        if (color != color_ && count_) {
            LCD_DrawPixelRun(color_, count_);
            count_ = 0;
        }
        color_ = color;
        count_ += count;
    }
    // A row of w pixels: bit i of mask set means pixel i in `set`, clear in 0, each pixel
    // repeated `scale` times (w counts screen pixels).
    void row(u32 mask, unsigned bits, unsigned scale, unsigned w, unsigned set)
    {
        if (mask == 0) {  // most rows of a text screen: nothing set
            add(0, w);
            return;
        }
        unsigned x = 0;
        for (unsigned i = 0; i < bits && x < w;) {
            const bool on = (mask >> i) & 1;
            const u32 rest = on ? ~(mask >> i) : (mask >> i);
            unsigned n = rest ? (unsigned)__builtin_ctz(rest) : 32u;
            if (i + n > bits)
                n = bits - i;
            unsigned px = n * scale;
            if (x + px > w)
                px = w - x;
            add(on ? set : 0, px);
            x += px;
            i += n;
        }
        if (x < w)
            add(0, w - x);
    }
    void flush()
    {
        if (count_)
            LCD_DrawPixelRun(color_, count_);
        count_ = 0;
    }

  private:
    unsigned color_ = 0;
    unsigned count_ = 0;
};

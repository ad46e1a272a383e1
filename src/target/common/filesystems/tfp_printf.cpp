// The firmware's own formatted print. One formatter serves the console, files and buffers.
// Console output is collected on the stack and written with printstr, so it is safe in the
// clock context (no allocation, no stdio locks).
#include "common.h"

#include <cstdarg>

namespace {

// Takes one output character at a time. tfp_format knows its destination only through this
// function and the opaque ctx, so each public print function pairs a sink with the context type
// that sink casts back to: put_console with ConsoleCtx, put_file with FILE, put_buf with BufCtx.
typedef void (*putcf)(void *ctx, char c);

struct BufCtx {
    char *dst;
    int pos;
    int limit;  // characters that may be written, -1 = unlimited
};

void put_buf(void *ctx, char c)
{
    BufCtx *b = static_cast<BufCtx *>(ctx);
    // Characters past the limit are dropped while formatting runs on, so long output is cut, not
    // refused.
    if (b->limit >= 0 && b->pos >= b->limit)
        return;
    b->dst[b->pos++] = c;
    // Terminating after each character keeps the buffer a valid string at every step; the limit
    // must therefore leave one byte for it.
    b->dst[b->pos] = '\0';
}

struct ConsoleCtx {
    char buf[128];
    int len;
};

void put_console(void *ctx, char c)
{
    ConsoleCtx *con = static_cast<ConsoleCtx *>(ctx);
    con->buf[con->len++] = c;
    // Flushing as soon as the buffer is full keeps len below 128 on entry. A 300-character message
    // goes out as 128, 128 and, from tfp_printf, the last 44.
    if (con->len == (int)sizeof(con->buf)) {
        printstr(con->buf, con->len);
        con->len = 0;
    }
}

void put_file(void *ctx, char c) { fputc(c, static_cast<FILE *>(ctx)); }

// The sign goes before zeros but after spaces: -5 in width 4 gives "-005" or "  -5". Text longer
// than the width is printed whole.
void put_padded(putcf out, void *ctx, const char *digits, int width, bool zero, bool neg)
{
    int len = 0;
    while (digits[len])
        len++;
    const int total = len + (neg ? 1 : 0);
    if (neg && zero)
        out(ctx, '-');
    for (int i = total; i < width; i++)
        out(ctx, zero ? '0' : ' ');
    if (neg && !zero)
        out(ctx, '-');
    for (int i = 0; i < len; i++)
        out(ctx, digits[i]);
}

void utoa_base(u32 v, unsigned base, bool upper, char *buf)
{
    char tmp[12];
    int n = 0;
    // The body runs at least once, so 0 yields "0". Digits come out lowest first and are reversed
    // below; a u32 in base 10 needs 10 of them plus the terminator.
    do {
        const unsigned d = v % base;
        tmp[n++] = (char)(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        v /= base;
    } while (v);
    int i = 0;
    while (n)
        buf[i++] = tmp[--n];
    buf[i] = '\0';
}

void tfp_format(putcf out, void *ctx, const char *fmt, va_list va)
{
    char digits[12];
    char ch;
    while ((ch = *fmt++) != '\0') {
        if (ch != '%') {
            out(ctx, ch);
            continue;
        }
        bool zero = false;
        int width = 0;
        ch = *fmt++;
        if (ch == '0') {
            zero = true;
            ch = *fmt++;
        }
        while (ch >= '0' && ch <= '9') {
            width = width * 10 + (ch - '0');
            // Capping at every digit keeps a long width from overflowing the int.
            if (width > 255)
                width = 255;
            ch = *fmt++;
        }
        bool is_long = false;
        if (ch == 'l') {
            is_long = true;
            ch = *fmt++;
        }
        switch (ch) {
        case '\0':
            // The format ended inside a conversion and fmt is already past the terminator, so
            // reading on would leave the string.
            return;
        case 'd': {
            const long v = is_long ? va_arg(va, long) : va_arg(va, int);
            const bool neg = v < 0;
            // Negating in unsigned arithmetic also covers the most negative int, whose magnitude
            // 2147483648 does not fit an int. Long values are cut to 32 bits.
            utoa_base(neg ? 0u - (u32)v : (u32)v, 10, false, digits);
            put_padded(out, ctx, digits, width, zero, neg);
            break;
        }
        case 'u':
            utoa_base(is_long ? (u32)va_arg(va, unsigned long) : va_arg(va, unsigned), 10, false, digits);
            put_padded(out, ctx, digits, width, zero, false);
            break;
        case 'x':
        case 'X':
            utoa_base(is_long ? (u32)va_arg(va, unsigned long) : va_arg(va, unsigned), 16, ch == 'X', digits);
            put_padded(out, ctx, digits, width, zero, false);
            break;
        case 'c':
            // A char argument is promoted to int when passed through the ellipsis, so it must be
            // fetched as one.
            out(ctx, (char)va_arg(va, int));
            break;
        case 's': {
            const char *s = va_arg(va, const char *);
            if (!s)
                s = "(null)";
            put_padded(out, ctx, s, width, false, false);
            break;
        }
        case '%':
            out(ctx, '%');
            break;
        default:
            break;  // unknown conversions print nothing and take no argument
        }
    }
}

}  // namespace

void tfp_printf(const char *fmt, ...)
{
    ConsoleCtx con;
    con.len = 0;
    va_list va;
    va_start(va, fmt);
    tfp_format(put_console, &con, fmt, va);
    va_end(va);
    if (con.len)
        printstr(con.buf, con.len);
}

void tfp_fprintf(FILE *fh, const char *fmt, ...)
{
    if (!fh)
        return;
    va_list va;
    va_start(va, fmt);
    tfp_format(put_file, fh, fmt, va);
    va_end(va);
}

void tfp_sprintf(char *s, const char *fmt, ...)
{
    BufCtx b{s, 0, -1};
    // Covers output without any characters, where put_buf never gets to write a terminator.
    s[0] = '\0';
    va_list va;
    va_start(va, fmt);
    tfp_format(put_buf, &b, fmt, va);
    va_end(va);
}

void tfp_snprintf(char *s, int len, const char *fmt, ...)
{
    if (len <= 0)
        return;
    BufCtx b{s, 0, len - 1};
    s[0] = '\0';
    va_list va;
    va_start(va, fmt);
    tfp_format(put_buf, &b, fmt, va);
    va_end(va);
}

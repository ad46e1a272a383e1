// The on-screen keyboard: a modal full-screen grid of keys walked with the direction
// buttons, for entering names (letters and symbols) and numbers.
#include "gui/_gui.h"
#include "music.h"
#include "inputs.h"
#include "screen/lcd.h"

#include <cstring>

namespace {

// Control codes of the layouts.
constexpr u8 KEY_TO_SPECIAL = 1;
constexpr u8 KEY_TO_ALPHA = 2;
constexpr u8 KEY_DONE = 6;
constexpr u8 KEY_DEL = 8;
constexpr u8 KEY_CAPS = 9;
// Also the character itself: press_key passes it on like a letter, so it is appended to the text
// unchanged.
constexpr u8 KEY_SPACE = 32;

constexpr u8 FLAG_CAPS = 0x02;
constexpr u8 FLAG_CURSOR = 0x04;

constexpr u32 SELECT_MARKER = 28;
constexpr u32 CAPS_GLYPH = 29;
constexpr int ROWS = 4;

// One string per row and one byte per key. Letters are stored in capitals; draw_key and
// kb_update_string lower them while caps lock is off. A hex escape takes in every hex digit after
// it, so a code placed before a digit or A to F needs a split string literal.
const char *const alpha[ROWS] = {"QWERTYUIOP", "ASDFGHJKL", "\x09ZXCVBNM\x08", "\x01 \x06"};
const char *const numpad[ROWS] = {"123", "456", "789\x08", "0\x06"};
const char *const mixed[ROWS] = {"1234567890", "-/:#()$&@\"", ".,?!'\x08", "\x02 \x06"};

const char del_str[] = "DEL";
const char mix_str[] = "012";
const char char_str[] = "ABC";
const char space_str[] = "SPACE";
const char done_str[] = "DONE";

struct KeyBox {
    u16 x, y, w;
};

const char *const *layout(const guiKeyboard_t *kb)
{
    switch (kb->type) {
    case KEYBOARD_NUM: return numpad;
    case KEYBOARD_SPECIAL: return mixed;
    default: return alpha;
    }
}

int row_len(const guiKeyboard_t *kb, int row) { return (int)strlen(layout(kb)[row]); }

bool is_special(u8 code)
{
    return code == KEY_TO_SPECIAL || code == KEY_TO_ALPHA || code == KEY_DONE || code == KEY_DEL ||
           code == KEY_CAPS || code == KEY_SPACE;
}

struct KeyBox key_box(const guiKeyboard_t *kb, int row, int col)
{
    const char *keys = layout(kb)[row];
    switch ((u8)keys[col]) {
    case KEY_CAPS: return {0, 14, 10};
    case KEY_DEL: return {57, 14, 10};
    case KEY_TO_SPECIAL:
    case KEY_TO_ALPHA: return {0, 16, 12};
    case KEY_SPACE: return {10, 16, 47};
    case KEY_DONE: return {55, 16, 12};
    default: break;
    }
    // The row's printable keys, centred on the screen 4 units apart.
    int first = -1, last = -1;
    for (int i = 0; keys[i]; i++) {
        if (is_special((u8)keys[i]))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    const int count = last - first + 1;
    // In the top row of letters 10 keys take 40 of 66 units, so Q is at 13 and P at 13 + 9 * 4 =
    // 49. In the row of Z, caps lock is not counted: first is 1 and 7 keys take 28, so Z is at 19.
    // Rows lie 2 units apart from 10, which gives the 14 and 16 of the fixed boxes.
    return {(u16)((col - first) * 4 + (LCD_UNITS_X - count * 4) / 2), (u16)(10 + 2 * row), 6};
}

void draw_key(const guiKeyboard_t *kb, int row, int col, bool highlighted)
{
    const u8 code = (u8)layout(kb)[row][col];
    const KeyBox box = key_box(kb, row, col);
    u16 cw, ch;
    LCD_GetCharDimensions(' ', &cw, &ch);
    LCD_PrintCharXY(box.x, box.y, highlighted ? SELECT_MARKER : ' ');
    const char *text = nullptr;
    switch (code) {
    case KEY_DEL: text = del_str; break;
    case KEY_TO_SPECIAL: text = mix_str; break;
    case KEY_TO_ALPHA: text = char_str; break;
    case KEY_SPACE: text = space_str; break;
    case KEY_DONE: text = done_str; break;
    default: break;
    }
    if (text) {
        const u16 tw = (u16)(strlen(text) * cw);
        // Centred when the box is wider than the word: with 2-unit characters DEL takes 6 of 10
        // units and starts 2 in. A wider word starts at the left edge of the box.
        LCD_PrintStringXY(box.x + (box.w > tw ? (box.w - tw) / 2u : 0u), box.y, text);
        return;
    }
    u32 c = code == KEY_CAPS ? CAPS_GLYPH : code;
    if (c >= 'A' && c <= 'Z' && !(kb->flags & FLAG_CAPS))
        c = c - 'A' + 'a';
    LCD_PrintCharXY(box.x + (box.w > cw ? (box.w - cw) / 2u : 0u), box.y, c);
}

void draw_keys(const guiKeyboard_t *kb)
{
    for (int row = 0; row < ROWS; row++)
        for (int col = 0; col < row_len(kb, row); col++)
            draw_key(kb, row, col, row == kb->last_row && (u8)layout(kb)[row][col] == kb->lastchar);
}

void draw_text(const guiKeyboard_t *kb)
{
    static const struct LabelDesc plain = {0, LABEL_NO_BOX, 0xFFFF, 0, 0};
    // The helper prints in the current font, so callers select the keyboard font first. It blanks
    // the rest of the 63 units, which removes the tail after a deletion.
    GUI_DrawLabelHelper(3, 3, 63, 2, kb->text ? kb->text : "", &plain, 0);
}

// The column of the highlighted key in the cursor's row.
int current_col(const guiKeyboard_t *kb)
{
    const char *keys = layout(kb)[kb->last_row];
    const char *p = strchr(keys, kb->lastchar);
    if (kb->lastchar && p)
        return (int)(p - keys);
    const int len = (int)strlen(keys);
    return kb->last_col < len ? kb->last_col : len - 1;
}

void navigate_item(guiKeyboard_t *kb, int leftRight, int upDown)
{
    const u8 old_font = gui_select_font(Display.keyboard.font);
    const int old_row = kb->last_row;
    const int old_col = current_col(kb);
    int row = old_row, col = old_col;
    if (leftRight) {
        const int len = row_len(kb, row);
        // Adding len keeps the sum from going negative, so Left from column 0 of 10 wraps to 9.
        col = (col + leftRight + len) % len;
        // The letters' and symbols' bottom row has keys of other widths: its column is not kept.
        if (!(row == ROWS - 1 && kb->type != KEYBOARD_NUM))
            kb->last_col = (u8)col;
    }
    if (upDown) {
        row = (row + upDown + ROWS) % ROWS;
        const int len = row_len(kb, row);
        // last_col itself is not lowered on a vertical move: from P, column 9, Down lands on L,
        // column 8, and Up returns to P.
        col = kb->last_col < len ? kb->last_col : len - 1;
    }
    kb->last_row = (u8)row;
    kb->lastchar = (u8)layout(kb)[row][col];
    draw_key(kb, old_row, old_col, false);
    draw_key(kb, row, col, true);
    LCD_SetFont(old_font);
}

void kb_update_string(guiKeyboard_t *kb, u8 c)
{
    char *text = kb->text;
    if (!text)
        return;
    const size_t len = strlen(text);
    if (c == KEY_DEL) {
        if (len)
            text[len - 1] = '\0';
    } else if (kb->type == KEYBOARD_NUM) {
        if (c < '0' || c > '9')
            return;
        // 64 bits hold one digit beyond any s32 limit, and the loop stops once the limit is
        // passed. With max_size 125, text 12 takes a 5 but refuses a 6, leaving the text as it
        // was.
        s64 value = 0;
        for (const char *p = text; *p >= '0' && *p <= '9' && value <= kb->max_size; p++)
            value = value * 10 + (*p - '0');
        value = value * 10 + (c - '0');
        if (value > kb->max_size)
            return;
        // Rewriting the whole number drops leading zeros: 0 followed by 5 becomes 5.
        tfp_sprintf(text, "%d", (int)value);
    } else {
        // max_size counts characters without the terminator, so the caller's buffer needs max_size
        // + 1 bytes here.
        if ((s64)len >= kb->max_size) {
            MUSIC_Play(MUSIC_MAXLEN);
            return;
        }
        if (c >= 'A' && c <= 'Z' && !(kb->flags & FLAG_CAPS))
            c = (u8)(c - 'A' + 'a');
        text[len] = (char)c;
        text[len + 1] = '\0';
    }
    draw_text(kb);
}

void finish(guiKeyboard_t *kb, int result)
{
    int *flag = (int *)kb->cb_data;
    if (flag) {
        // Exit writes 0, while DONE writes 1 only over a zero or negative value: -1 becomes 1, but
        // 5 stays 5.
        if (result == 0)
            *flag = 0;
        else if (*flag <= 0)
            *flag = 1;
    }
    // Unregistered before the callback, which may remove the keyboard or reuse its record. Nothing
    // here reads kb after the callback returns.
    BUTTON_UnregisterCallback(&kb->action);
    if (kb->CallBack)
        kb->CallBack(&kb->header, kb->cb_data);
}

void press_key(guiKeyboard_t *kb)
{
    const u8 old_font = gui_select_font(Display.keyboard.font);
    switch (kb->lastchar) {
    case KEY_CAPS:
        kb->flags ^= FLAG_CAPS;
        draw_keys(kb);
        break;
    case KEY_TO_SPECIAL:
    case KEY_TO_ALPHA:
        kb->type = kb->type == KEYBOARD_ALPHA ? KEYBOARD_SPECIAL : KEYBOARD_ALPHA;
        // The cursor stays in its row and goes to the first key. In the bottom row that is the key
        // for switching back, so a second Enter undoes the switch.
        kb->lastchar = (u8)layout(kb)[kb->last_row][0];
        GUI_DrawKeyboard(&kb->header);
        break;
    case KEY_DONE:
        // The font is restored before finish, since its callback may draw or leave this page.
        LCD_SetFont(old_font);
        finish(kb, 1);
        return;
    default:
        kb_update_string(kb, kb->lastchar);
        break;
    }
    LCD_SetFont(old_font);
}

unsigned kb_handler(u32 button, unsigned flags, void *data)
{
    guiKeyboard_t *kb = (guiKeyboard_t *)data;
    if (flags & BUTTON_RELEASE)
        return 1;
    const u32 enter = CHAN_ButtonMask(BUT_ENTER);
    if ((button & enter) && (flags & BUTTON_LONGPRESS)) {
        if (kb->lastchar == KEY_DEL && kb->text) {
            kb->text[0] = '\0';
            const u8 old_font = gui_select_font(Display.keyboard.font);
            draw_text(kb);
            LCD_SetFont(old_font);
        }
        return 1;
    }
    int lr = 0, ud = 0;
    if (button & CHAN_ButtonMask(BUT_LEFT))
        lr = -1;
    else if (button & CHAN_ButtonMask(BUT_RIGHT))
        lr = 1;
    else if (button & CHAN_ButtonMask(BUT_UP))
        ud = -1;
    else if (button & CHAN_ButtonMask(BUT_DOWN))
        ud = 1;
    // Tested ahead of the press check, so holding a direction button moves the cursor again with
    // each long-press event, while Exit needs a plain press.
    if (lr || ud) {
        navigate_item(kb, lr, ud);
        MUSIC_Play(MUSIC_KEY_PRESSING);
        return 1;
    }
    if (!(flags & BUTTON_PRESS))
        return 1;
    if (button & enter)
        press_key(kb);
    else if (button & CHAN_ButtonMask(BUT_EXIT))
        finish(kb, 0);
    return 1;
}

}  // namespace

guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text, s32 max_size,
                                guiKeyboardCB CallBack, void *cb_data)
{
    guiObject_t *obj = &keyboard->header;
    gui_reset_record(obj, sizeof(*keyboard));
    connect_object(obj, 0, 0, LCD_UNITS_X, LCD_UNITS_Y, Keyboard);
    obj->flags |= GUI_FLAG_MODAL;
    keyboard->type = type;
    // The text is edited in place, not copied, so the buffer must outlive the keyboard.
    keyboard->text = text;
    keyboard->max_size = max_size;
    keyboard->flags = FLAG_CURSOR;
    keyboard->CallBack = CallBack;
    keyboard->cb_data = cb_data;
    keyboard->lastchar = (u8)layout(keyboard)[0][0];
    BUTTON_RegisterCallback(&keyboard->action, BUTTON_NAV_MASK, BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                            kb_handler, keyboard);
    return obj;
}

void GUI_DrawKeyboard(guiObject_t *obj)
{
    guiKeyboard_t *kb = (guiKeyboard_t *)obj;
    const u8 old_font = gui_select_font(Display.keyboard.font);
    LCD_Clear(0);
    draw_keys(kb);
    draw_text(kb);
    LCD_SetFont(old_font);
}

// Needed when the keyboard is removed without DONE or Exit: the registration holds a pointer to
// the record and would still deliver buttons to it.
void GUI_KeyboardRemoved(guiObject_t *obj) { BUTTON_UnregisterCallback(&((guiKeyboard_t *)obj)->action); }

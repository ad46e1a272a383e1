// Value selectors: a value stepped with Left and Right (held: large steps) and optionally
// pressed with Enter; and the stepping rule that every edited value follows.
#include "gui/_gui.h"
#include "inputs.h"
#include "screen/lcd.h"

#include <cstring>

namespace {

// Gates stepping and the brackets. It is independent of TS_PRESSABLE, so a selector that cannot be
// stepped may still accept a press.
constexpr u8 TS_ENABLED = 0x01;
constexpr u8 TS_PRESSABLE = 0x02;

// The state is set by a press and consumed by the release that follows; 0 means no press is
// pending.
constexpr u8 STATE_DEC = 1;
constexpr u8 STATE_INC = 2;
constexpr u8 STATE_SELECT = 4;
// Added on top of STATE_DEC or STATE_INC, so the release after a hold sees 0x81 or 0x82 and does
// not step once more.
constexpr u8 STATE_LONG = 0x80;  // a long press already stepped the value

// The 224 type has one image for both cases, and a type not listed here gets the plain image of
// the 64 type.
const struct ImageMap *select_image(enum TextSelectType type, bool pressable)
{
    unsigned idx;
    switch (type) {
    case TEXTSELECT_224: idx = 7; break;
    case TEXTSELECT_128: idx = pressable ? 11 : 8; break;
    case TEXTSELECT_64: idx = pressable ? 13 : 10; break;
    case TEXTSELECT_96: idx = pressable ? 12 : 9; break;
    default: idx = 10; break;
    }
    return &image_map[idx];
}

// Copies at most `chars` code points of str (and never more than the buffer) into out.
void fit_text(char *out, size_t size, const char *str, unsigned chars)
{
    // Byte offset of the end of the last whole code point accepted so far, so the copy cannot
    // split a character.
    size_t end = 0;
    for (unsigned n = 0; n < chars && str[end]; n++) {
        size_t next = end + 1;
        // Continuation bytes have the form 10xxxxxx. The terminator does not match, so the scan
        // cannot run past the end of the string.
        while ((str[next] & 0xC0) == 0x80)
            next++;
        // Stopping at next == size keeps one byte for the terminator: a 64-byte buffer takes at
        // most 63 bytes of text.
        if (next >= size)
            break;
        end = next;
    }
    memcpy(out, str, end);
    out[end] = '\0';
}

guiObject_t *create_image_variant(guiTextSelect_t *select, u16 x, u16 y, enum TextSelectType type,
                                  guiSelectCB select_cb, guiValueCB value_cb, guiInputValueCB input_cb,
                                  void *cb_data)
{
    guiObject_t *obj = &select->header;
    gui_reset_record(obj, sizeof(*select));
    select->button = select_image(type, select_cb != nullptr);
    // Drawing takes the two extra units off again, which leaves a text area exactly as wide as the
    // image.
    connect_object(obj, x, y, (u16)(select->button->width + 2), select->button->height, TextSelect);
    obj->flags |= GUI_FLAG_TRANSPARENT | GUI_FLAG_SELECTABLE;
    select->type = type;
    select->fontColor = 0xFFFF;
    select->desc.font = DEFAULT_FONT.font;
    select->ValueCB = value_cb;
    select->SelectCB = select_cb;
    select->InputValueCB = input_cb;
    select->cb_data = cb_data;
    select->enable = TS_ENABLED | (select_cb ? TS_PRESSABLE : 0);
    return obj;
}

guiObject_t *create_plate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height, const struct LabelDesc *desc,
                          guiSelectCB select_cb, guiValueCB value_cb, guiInputValueCB input_cb, void *cb_data)
{
    guiObject_t *obj = &select->header;
    gui_reset_record(obj, sizeof(*select));
    connect_object(obj, x, y, width, height, TextSelect);
    obj->flags |= GUI_FLAG_SELECTABLE;
    select->type = TEXTSELECT_KX10;
    select->fontColor = 0xFFFF;
    if (desc)
        select->desc = *desc;
    // Covers both a missing desc and a desc that names no font.
    if (select->desc.font == 0)
        select->desc.font = DEFAULT_FONT.font;
    select->ValueCB = value_cb;
    select->SelectCB = select_cb;
    select->InputValueCB = input_cb;
    select->cb_data = cb_data;
    select->enable = TS_ENABLED;
    // Needs type and enable to be set already: it branches on the type and changes just the
    // pressable bit. For a plate it also chooses the label style, replacing the one copied from
    // desc.
    GUI_TextSelectEnablePress(select, select_cb != nullptr);
    if ((width == 0 || height == 0) && select->desc.style != LABEL_UNDERLINE)
        select->desc.style = LABEL_NO_BOX;
    return obj;
}

}  // namespace

guiObject_t *GUI_CreateTextSelect(guiTextSelect_t *select, u16 x, u16 y, enum TextSelectType type,
                                  guiSelectCB select_cb, guiValueCB value_cb, void *cb_data)
{
    return create_image_variant(select, x, y, type, select_cb, value_cb, nullptr, cb_data);
}

guiObject_t *GUI_CreateTextSource(guiTextSelect_t *select, u16 x, u16 y, enum TextSelectType type,
                                  guiSelectCB select_cb, guiValueCB value_cb, guiInputValueCB input_value_cb,
                                  void *cb_data)
{
    return create_image_variant(select, x, y, type, select_cb, value_cb, input_value_cb, cb_data);
}

guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc, guiSelectCB select_cb, guiValueCB value_cb,
                                       void *cb_data)
{
    return create_plate(select, x, y, width, height, desc, select_cb, value_cb, nullptr, cb_data);
}

guiObject_t *GUI_CreateTextSourcePlate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc, guiSelectCB select_cb, guiValueCB value_cb,
                                       guiInputValueCB input_value_cb, void *cb_data)
{
    return create_plate(select, x, y, width, height, desc, select_cb, value_cb, input_value_cb, cb_data);
}

// Changes the flag and the look but leaves SelectCB alone. Enabling the press on a selector
// without that callback still has no effect on touch, which tests for both.
void GUI_TextSelectEnablePress(guiTextSelect_t *select, u8 enable)
{
    const u8 old_enable = select->enable;
    if (enable)
        select->enable |= TS_PRESSABLE;
    else
        select->enable &= (u8)~TS_PRESSABLE;
    bool changed = old_enable != select->enable;
    if (select->type == TEXTSELECT_KX10) {
        // Plates have no image, so a box around the text marks the pressable ones.
        select->desc.style = enable ? LABEL_BOX : LABEL_CENTER;
    } else {
        const struct ImageMap *image = select_image(select->type, enable != 0);
        changed = changed || image != select->button;
        select->button = image;
    }
    if (changed)
        _GUI_Redraw(&select->header);
}

void GUI_TextSelectEnable(guiTextSelect_t *select, u8 enable)
{
    const u8 old_enable = select->enable;
    if (enable)
        select->enable |= TS_ENABLED;
    else
        select->enable &= (u8)~TS_ENABLED;
    if (old_enable != select->enable)
        _GUI_Redraw(&select->header);
}

u8 GUI_IsTextSelectEnabled(guiObject_t *obj) { return (((guiTextSelect_t *)obj)->enable & TS_ENABLED) ? 1 : 0; }

void GUI_DrawTextSelect(guiObject_t *obj)
{
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    const struct guiBox &box = obj->box;
    // The previous font is kept and put back at the end, so that later drawing is not affected by
    // this selector's font.
    const u8 old_font = gui_select_font(select->desc.font);
    GUI_DrawBackground(box.x, box.y, box.width, box.height);
    const bool selected = obj == objSELECTED;
    const bool pressable = select->enable & TS_PRESSABLE;
    const bool enabled = select->enable & TS_ENABLED;
    if (enabled) {
        // The brackets lie one column outside the box, where the background fill does not reach.
        // Printing spaces when the selector is not selected wipes the brackets of an earlier draw.
        u32 left = ' ', right = ' ';
        if (selected) {
            left = pressable ? '<' : '[';
            right = pressable ? '>' : ']';
        }
        // At x = 0 there is no column to the left, and the unsigned subtraction would wrap to a
        // huge coordinate.
        if (box.x > 0)
            LCD_PrintCharXY(box.x - 1u, box.y, left);
        LCD_PrintCharXY((unsigned)box.x + box.width, box.y, right);
    }
    // Direction 0 asks the callback for the text without a step; the other calls pass -2, -1, 1 or
    // 2.
    const char *str = select->ValueCB ? select->ValueCB(obj, 0, select->cb_data) : "";
    // The value is cut to what fits between the brackets, so a long one never covers the
    // closing bracket or leaves letters outside the box for a shorter one to leave behind.
    const bool marker = !enabled && !pressable && selected;
    // A box narrower than 2 would wrap around in the u16 result, so it gets no text area.
    const u16 inner = box.width >= 2 ? (u16)(box.width - 2) : 0;
    u16 cw, ch;
    LCD_GetCharDimensions('A', &cw, &ch);
    // For example, a box 12 wide leaves 10 inside: glyphs 2 wide give room for 5 characters, or 4
    // when the marker takes one place. A glyph width of 0 yields 0 instead of a division by zero.
    const unsigned fit = cw ? inner / cw - (marker && inner >= cw ? 1u : 0u) : 0;
    char shown[64];
    fit_text(shown, sizeof(shown), str ? str : "", fit);
    GUI_DrawLabelHelper((u16)(box.x + 1), box.y, inner, box.height, shown, &select->desc, marker);
    LCD_SetFont(old_font);
}

// Buttons are translated to touch positions, so keys and touch share one state machine. Right wins
// over Left, and Left over Enter, if several bits are set.
unsigned GUI_PressTextSelect(guiObject_t *obj, u32 button, s8 press_type)
{
    if (button & CHAN_ButtonMask(BUT_RIGHT))
        return GUI_TouchTextSelect(obj, TOUCH_LAST_UNIT, press_type);
    if (button & CHAN_ButtonMask(BUT_LEFT))
        return GUI_TouchTextSelect(obj, TOUCH_FIRST_UNIT, press_type);
    if (button & CHAN_ButtonMask(BUT_ENTER))
        return GUI_TouchTextSelect(obj, TOUCH_MIDDLE, press_type);
    return 0;
}

// A press records what is pending, a hold steps at once, and the release carries out a pending
// short step or selection. The result is 1 when the event was used and 0 when it was not.
unsigned GUI_TouchTextSelect(guiObject_t *obj, enum TouchPos pos, s8 press_type)
{
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    if (press_type == PRESS_TYPE_RELEASE) {
        const u8 state = select->state;
        // A release without a recorded press is left unhandled.
        if (state == 0)
            return 0;
        // Cleared before the callbacks run, so they find the selector idle.
        select->state = 0;
        if (state & STATE_LONG) {
            _GUI_Redraw(obj);
            return 1;
        }
        switch (state) {
        case STATE_DEC:
            _GUI_Redraw(obj);
            if (select->ValueCB)
                select->ValueCB(obj, -1, select->cb_data);
            return 1;
        case STATE_INC:
            _GUI_Redraw(obj);
            if (select->ValueCB)
                select->ValueCB(obj, 1, select->cb_data);
            return 1;
        case STATE_SELECT:
            _GUI_Redraw(obj);
            if (select->SelectCB)
                select->SelectCB(obj, select->cb_data);
            return 1;
        default:
            select->state = state;
            tfp_printf("Error: Should not get here\n");
            return 0;
        }
    }
    const bool enabled = select->enable & TS_ENABLED;
    if (enabled && (pos == TOUCH_FIRST_UNIT || pos == TOUCH_LAST_UNIT)) {
        const bool dec = pos == TOUCH_FIRST_UNIT;
        if (press_type == PRESS_TYPE_PRESS) {
            // A further press while one is pending is consumed but does not replace the pending
            // action.
            if (select->state == 0) {
                select->state = dec ? STATE_DEC : STATE_INC;
                _GUI_Redraw(obj);
            }
        } else if (select->ValueCB) {
            _GUI_Redraw(obj);
            // Runs for each hold event, so a held key keeps stepping. The magnitude 2 is what
            // makes GUI_TextSelectHelper use longstep.
            select->ValueCB(obj, dec ? -2 : 2, select->cb_data);
            select->state |= STATE_LONG;
        }
        return 1;
    }
    // A disabled selector skips the stepping branch above, so for it any position can start a
    // selection.
    if (press_type == PRESS_TYPE_PRESS && select->state == 0 && (select->enable & TS_PRESSABLE) && select->SelectCB) {
        select->state = STATE_SELECT;
        _GUI_Redraw(obj);
        return 1;
    }
    return 0;
}

// Steps value by dir, where 1 or -1 means shortstep and anything larger in size means longstep,
// then limits it to min..max and aligns it to multiples of shortstep. With dir 0 the limits and
// the alignment still apply.
int GUI_TextSelectHelper(int value, int min, int max, int dir, int shortstep, int longstep, u8 *changed)
{
    const int old = value;
    if (dir > 0) {
        if (value < max)
            value += dir > 1 ? longstep : shortstep;
    } else if (dir < 0) {
        if (value > min)
            value -= dir < -1 ? longstep : shortstep;
    }
    // A value cut to a limit skips the rounding, so limits off the step grid stay reachable: with
    // max 98 and step 5, 95 goes up to 98, and from there one step down gives 93, rounded to 95.
    if (value > max) {
        value = max;
    } else if (value < min) {
        value = min;
    } else if (shortstep > 1) {
        // Aligns the result after a long step or an off-grid start: 47 plus a longstep of 20 is
        // 67, and with shortstep 5 that becomes (67 + 2) / 5 * 5 = 65.
        value = (value + shortstep / 2) / shortstep * shortstep;
        // Rounding up can pass a max that is not a multiple of the step.
        if (value > max)
            value = max;
    }
    // Compared with the value passed in, so a step against a limit reports no change, while a pure
    // correction of the value does report one.
    if (changed)
        *changed = value != old ? 1 : 0;
    return value;
}

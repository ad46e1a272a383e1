// The firmware's standard dialogs: safety warning, binding progress, warnings and the
// reset confirmations. At most one is open; they share one dialog record.
#include "gui/_gui.h"
#include "config/model.h"
#include "protocol/interface.h"
#include "timer.h"

#include <cstring>

// Provided by the model file module; absent in builds without it.
int CONFIG_ReadTemplate(const char *filename) __attribute__((weak));

namespace {

enum StdDialog { STD_NONE, STD_SAFETY, STD_BINDING, STD_WARNING, STD_STDMIXER, STD_PERMTIMER };

guiDialog_t std_dialog;         // the record every standard dialog uses
guiDialog_t *dialog;            // the open standard dialog, or null
enum StdDialog dialog_kind;     // which one it is
u32 dialogcrc;                  // Crc of the body text last shown
u64 safety_enabled = ~0ull;     // one bit per safety source; cleared when acknowledged
guiObject_t *dialog_target;     // object to redraw after a confirmation
unsigned timer_index;           // permanent timer of the reset confirmation

u32 text_crc(const char *s) { return Crc(s, (u32)strlen(s)); }

// A removal of all objects takes the dialog away without its callback.
bool dialog_open()
{
    if (dialog && !(dialog->header.flags & GUI_FLAG_USED)) {
        dialog = nullptr;
        dialog_kind = STD_NONE;
    }
    return dialog != nullptr;
}

bool can_open() { return !dialog_open() && !objDIALOG; }

void forget()
{
    dialog = nullptr;
    dialog_kind = STD_NONE;
}

void open(enum StdDialog kind, u16 x, u16 y, u16 w, u16 h, guiDialogStrCB string_cb, guiDialogCB cb,
          enum DialogType type, const void *data)
{
    dialog_kind = kind;
    dialog = &std_dialog;
    GUI_CreateDialog(&std_dialog, x, y, w, h, "", string_cb, cb, type, data);
}

u64 safety_check() { return PROTOCOL_CheckSafe() & safety_enabled; }

void build_safety_text() { PROTOCOL_SafetyText(tempstring, TEMPSTRING_LEN, safety_check()); }

// tempstring is shared scratch: the text is rebuilt whenever someone else wrote there.
const char *safety_string_cb(guiObject_t *, void *)
{
    if (text_crc(tempstring) != dialogcrc) {
        build_safety_text();
        dialogcrc = text_crc(tempstring);
    }
    return tempstring;
}

void confirm_safe()
{
    PROTOCOL_Init(1);
    safety_enabled = ~0ull;
}

void safety_ok_cb(u8, void *)
{
    forget();
    const u64 unsafe = safety_check();
    if (unsafe)
        safety_enabled &= ~(unsafe & (~unsafe + 1));  // the first one is acknowledged
    if (!safety_check())
        confirm_safe();
}

const char *binding_string_cb(guiObject_t *, void *)
{
    if (text_crc(tempstring) != dialogcrc) {
        PROTOCOL_BindingText(tempstring, TEMPSTRING_LEN);
        dialogcrc = text_crc(tempstring);
    }
    return tempstring;
}

void binding_ok_cb(u8, void *)
{
    forget();
    PROTOCOL_SetBindState(0);
}

void warning_ok_cb(u8, void *) { forget(); }

void stdmixer_cb(u8 state, void *)
{
    forget();
    if (state != 1)
        return;
    memset((void *)Model.mixers, 0, sizeof(Model.mixers));
    memset((void *)Model.limits, 0, sizeof(Model.limits));
    if (CONFIG_ReadTemplate)
        CONFIG_ReadTemplate("heli_std.ini");
    _GUI_Redraw(dialog_target);
}

void permtimer_cb(u8 state, void *)
{
    forget();
    if (state != 1 || timer_index >= TIMER_COUNT)
        return;
    Model.timer[timer_index].val = 0;
    TIMER_Init();
    _GUI_Redraw(dialog_target);
}

}  // namespace

void PAGE_ShowSafetyDialog()
{
    if (dialog_open()) {
        if (dialog_kind != STD_SAFETY)
            return;
        if (!safety_check()) {
            DialogClose(dialog, 0);  // its callback finds nothing unsafe and confirms
            return;
        }
        build_safety_text();
        const u32 crc = text_crc(tempstring);
        if (crc != dialogcrc) {
            dialogcrc = crc;
            _GUI_Redraw(&dialog->header);
        }
        return;
    }
    if (objDIALOG)
        return;
    if (!safety_check()) {
        confirm_safe();  // every unsafe source was acknowledged
        return;
    }
    build_safety_text();
    dialogcrc = text_crc(tempstring);
    open(STD_SAFETY, 4, 4, 58, 22, safety_string_cb, safety_ok_cb, dtOk, nullptr);
}

void PAGE_ShowBindingDialog(u8 update)
{
    if (dialog_open()) {
        if (dialog_kind != STD_BINDING || !update)
            return;
        PROTOCOL_BindingText(tempstring, TEMPSTRING_LEN);
        const u32 crc = text_crc(tempstring);
        if (crc != dialogcrc) {
            dialogcrc = crc;
            _GUI_Redraw(&dialog->header);
        }
        return;
    }
    if (update || objDIALOG)
        return;
    PROTOCOL_BindingText(tempstring, TEMPSTRING_LEN);
    dialogcrc = text_crc(tempstring);
    open(STD_BINDING, 4, 4, 58, 22, binding_string_cb, binding_ok_cb, dtOk, nullptr);
}

void PAGE_CloseBindingDialog()
{
    if (dialog_open())
        DialogClose(dialog, 0);
}

void PAGE_ShowWarning(const char *, const char *str)
{
    if (!can_open())
        return;
    if (str != tempstring)
        strlcpy(tempstring, str ? str : "", TEMPSTRING_LEN);
    open(STD_WARNING, 6, 6, 54, 20, nullptr, warning_ok_cb, dtOk, tempstring);
}

void PAGE_ShowLowBattDialog() { PAGE_ShowWarning(nullptr, "Battery too low,\ncan't save!"); }

void PAGE_ShowInvalidModule() { PAGE_ShowWarning(nullptr, "Bad/missing\nprotocol modules!"); }

void PAGE_ShowModuleDialog(const char **missing)
{
    if (!can_open())
        return;
    PROTOCOL_ModuleText(tempstring, TEMPSTRING_LEN, missing);
    PAGE_ShowWarning(nullptr, tempstring);
}

void PAGE_ShowInvalidStandardMixerDialog(void *guiObj)
{
    if (!can_open())
        return;
    dialog_target = (guiObject_t *)guiObj;
    strlcpy(tempstring, "Model needs reset\nfor standard mixer", TEMPSTRING_LEN);
    open(STD_STDMIXER, 6, 6, 54, 20, nullptr, stdmixer_cb, dtOkCancel, tempstring);
}

void PAGE_ShowResetPermTimerDialog(void *guiObject, void *data)
{
    if (!can_open())
        return;
    dialog_target = (guiObject_t *)guiObject;
    timer_index = (unsigned)(uintptr_t)data;
    tfp_snprintf(tempstring, TEMPSTRING_LEN, "Do you really want\nto reset the\n permanent timer %d?",
                 (int)timer_index + 1);
    open(STD_PERMTIMER, 6, 6, 54, 20, nullptr, permtimer_cb, dtOkCancel, tempstring);
}

int PAGE_DialogVisible() { return dialog_open() ? 1 : 0; }

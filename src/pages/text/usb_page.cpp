// USB page: Enter turns the USB drive on; the user interface then waits until Enter is
// pressed again, and the model is read back since its file may have changed meanwhile.
#include "pages/text/monitor_pages.h"
#include "pages/text/pages.h"

#include "config/model.h"
#include "target.h"

namespace {

struct usb_obj {
    guiLabel_t label;
};

// Registered only while the page is shown; kept outside the page memory so that no page
// can overwrite a live registration.
buttonAction_t action;
bool registered;

usb_obj &gui() { return PAGE_Objs<usb_obj>(); }

void draw(bool drive_on)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_USB));
    tfp_snprintf(tempstring, TEMPSTRING_LEN, "%s %s", "Press ENT to turn \nUSB drive", drive_on ? "Off" : "On");
    GUI_CreateLabelBox(&gui().label, 0, 6, 66, 20, &DEFAULT_FONT, nullptr, nullptr, tempstring);
}

unsigned usb_cb(u32, unsigned flags, void *)
{
    // A release after a long press carries BUTTON_HAD_LONGPRESS and does nothing.
    if (flags != BUTTON_RELEASE)
        return 1;
    draw(true);
    GUI_RefreshScreen();
    CONFIG_SaveModelIfNeeded();
    USB_Enable(1, 1);
    wait_release();
    wait_press();
    wait_release();
    USB_Disable();
    CONFIG_ReadModel(Transmitter.current_model);
    draw(false);
    return 1;
}

}  // namespace

void PAGE_USBInit(int)
{
    PAGE_SetModal(0);
    draw(false);
    if (!registered) {
        BUTTON_RegisterCallback(&action, CHAN_ButtonMask(BUT_ENTER), BUTTON_PRESS | BUTTON_RELEASE | BUTTON_PRIORITY,
                                usb_cb, nullptr);
        registered = true;
    }
}

void PAGE_USBEvent() {}

void PAGE_USBExit()
{
    if (registered) {
        BUTTON_UnregisterCallback(&action);
        registered = false;
    }
}

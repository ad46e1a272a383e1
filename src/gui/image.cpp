// Images: part of a bitmap file shown through graphics window 1.
#include "gui/_gui.h"
#include "screen/lcd.h"

#include <cstring>

namespace {

// Gives 0 for no file. The setters compare this value as well as the pointer, because a caller may
// rewrite the name in the same buffer, where the pointer alone would look unchanged.
u32 name_crc(const char *file) { return file ? Crc(file, (u32)strlen(file)) : 0; }

}  // namespace

guiObject_t *GUI_CreateImageOffset(guiImage_t *image, u16 x, u16 y, u16 width, u16 height, u16 x_off, u16 y_off,
                                   const char *file, guiPressCB CallBack, const void *cb_data)
{
    guiObject_t *obj = &image->header;
    gui_reset_record(obj, sizeof(*image));
    image->file = file;
    image->x_off = x_off;
    image->y_off = y_off;
    image->crc = name_crc(file);
    image->callback = CallBack;
    image->cb_data = cb_data;
    image->win_x = x;
    image->win_y = y;
    connect_object(obj, x, y, width, height, Image);
    if (file && LCD_ImageIsTransparent(file))
        obj->flags |= GUI_FLAG_TRANSPARENT;
    if (CallBack)
        obj->flags |= GUI_FLAG_SELECTABLE;
    // win_x and win_y were filled with the unit position above; from here on the box holds
    // mapped-window pixels, so the two must not be mixed.
    _GUI_CreateMappedItem_Helper(obj);
    return obj;
}

guiObject_t *GUI_CreateImage(guiImage_t *image, u16 x, u16 y, u16 width, u16 height, const char *file)
{
    return GUI_CreateImageOffset(image, x, y, width, height, 0, 0, file, nullptr, nullptr);
}

void GUI_DrawImage(guiObject_t *obj)
{
    guiImage_t *image = (guiImage_t *)obj;
    const struct guiBox &box = obj->box;
    // The graphics window starts blank, which is the background around the image.
    _GUI_DrawMappedStart(image->win_x, image->win_y);
    if (image->file)
        LCD_DrawWindowedImageFromFile(box.x, box.y, image->file, box.width, box.height, image->x_off, image->y_off);
    // The frame lies one pixel outside the image on each side: a 20 x 10 box gets a 22 x 12 frame.
    if (obj == objSELECTED)
        LCD_DrawRect(box.x - 1, box.y - 1, box.width + 2, box.height + 2, 1);
    _GUI_DrawMappedStop();
}

unsigned GUI_TouchImage(guiObject_t *obj, s8 press_type)
{
    guiImage_t *image = (guiImage_t *)obj;
    if (image->callback)
        image->callback(obj, press_type, image->cb_data);
    return 1;
}

void GUI_ChangeImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off)
{
    const u32 crc = name_crc(file);
    // An identical request ends here without a redraw.
    if (image->file == file && image->crc == crc && image->x_off == x_off && image->y_off == y_off)
        return;
    image->file = file;
    image->crc = crc;
    image->x_off = x_off;
    image->y_off = y_off;
    if (file && LCD_ImageIsTransparent(file))
        image->header.flags |= GUI_FLAG_TRANSPARENT;
    else
        image->header.flags &= (u8)~GUI_FLAG_TRANSPARENT;
    _GUI_Redraw(&image->header);
}

// The whole graphics window is repainted on the next draw, so the parts that the old image
// covered and the new one does not are cleared with it.
void GUI_ReplaceImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off)
{
    if (image->file == file && image->crc == name_crc(file) && image->x_off == x_off && image->y_off == y_off)
        return;
    // w and h are used after LCD_ImageDimensions has reported success; otherwise the box keeps its
    // size. The box must be changed before GUI_ChangeImage, which stores the new name and asks for
    // the redraw.
    u16 w, h;
    if (file && LCD_ImageDimensions(file, &w, &h)) {
        image->header.box.width = w;
        image->header.box.height = h;
    }
    GUI_ChangeImage(image, file, x_off, y_off);
}

void GUI_DrawImageHelper(u16 x, u16 y, const struct ImageMap *map, u8 idx)
{
    if (!map || !map->file)
        return;
    // Frame idx starts idx heights below the first: with y_off 8, height 16 and idx 2 the source
    // row is 40.
    LCD_DrawWindowedImageFromFile(x, y, map->file, map->width, map->height, map->x_off,
                                  (u16)(map->y_off + map->height * idx));
}

/*
 * Keeps up to FONT_TEXTURE_MAX loaded images in a static table whose index is the texture id.
 * Loading fills the lowest free slot and registers the bitmap with VRAM; release undoes both, so
 * the id can be handed out again. Activation and lookup go through the same range check.
 */
#include "data/text/FontTexture.h"

#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_VRAM.h"

namespace
{
struct Slot
{
    // Null marks the slot as free.
    x_bitmap* bitmap = nullptr;
    void*     image  = nullptr; // the stored image the bitmap points into
};
Slot s_Slots[FONT_TEXTURE_MAX];
} // namespace

s32 FontTexture_Load(const char* fileName)
{
    s32 id = 0;
    while (id < FONT_TEXTURE_MAX && s_Slots[id].bitmap)
        ++id;
    if (id == FONT_TEXTURE_MAX || !fileName)
        return -1;
    unsigned int* file = _STDIO_Open(fileName, "rb");
    if (!file)
        return -1;
    const int bytes = _STDIO_FileLength(file);
    void*     image = bytes > 0 ? x_fn_malloc_aligned(bytes, 4, __FILE__, __LINE__) : nullptr;
    const int got   = image ? _STDIO_Read(file, (unsigned char*)image, bytes) : 0;
    _STDIO_Close(file);
    x_bitmap* bitmap = new x_bitmap;
    // An empty file leaves image null and fails here too.
    if (got != bytes || !image || !bitmap->Load(image, bytes))
    {
        delete bitmap;
        x_free(image);
        return -1;
    }
    VRAM_Register(*bitmap);
    s_Slots[id] = Slot{bitmap, image};
    return id;
}

void FontTexture_Release(s32 id)
{
    if (id < 0 || id >= FONT_TEXTURE_MAX || !s_Slots[id].bitmap)
        return;
    // Unregister while the bitmap still exists; the image it points into is freed last.
    VRAM_UnRegister(*s_Slots[id].bitmap);
    s_Slots[id].bitmap->Reset();
    delete s_Slots[id].bitmap;
    x_free(s_Slots[id].image);
    s_Slots[id] = Slot{};
}

void FontTexture_Activate(s32 id) { DRAW_SetTexture(FontTexture_Bitmap(id)); }

const x_bitmap* FontTexture_Bitmap(s32 id) { return id >= 0 && id < FONT_TEXTURE_MAX ? s_Slots[id].bitmap : nullptr; }

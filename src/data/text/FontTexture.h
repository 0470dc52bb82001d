// Font textures, by small ids. These three calls are the whole seam (load,
// release, activate).
// Stand-in until the material and texture managers take them over: a stored
// image read whole from a file, registered with the VRAM manager and
// activated for drawing.
#pragma once

#include "base/x_types.h"

class x_bitmap;

enum
{
    FONT_TEXTURE_MAX = 256, // ids fit the wide map's material byte
};

// The id of the image in FILENAME (a name for the file-handler table), or
// -1 when it cannot be read, is not a whole stored image or no id is free.
s32  FontTexture_Load(const char* fileName);
void FontTexture_Release(s32 id);
// Makes the texture current for the following drawing.
void            FontTexture_Activate(s32 id);
const x_bitmap* FontTexture_Bitmap(s32 id);

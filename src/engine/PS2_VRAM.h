// Texture memory manager.
#pragma once

// Reserves room in the list of registered raw textures.
void PS2_VRAM_ReserveRawTextureList(int entries);

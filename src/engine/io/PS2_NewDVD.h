// Disc file I/O: the lowest file layer, reading files from the game disc in
// whole sectors and offering them as the base library's file handlers.
#pragma once

#include "base/x_stdio.h"
#include "base/x_string.h"

void PS2_DVD_InitModule();
void PS2_DVD_KillModule();

// The disc form of a name: upper case, backslashes, a leading backslash, a
// '.' when there is no extension and the version ";1".
x_std::string ProcessFilename(const char* name);

// The handlers PS2_DVD_InitModule installs.
unsigned int* PS2_Open(const char* name, const char* mode);
void          PS2_Close(unsigned int* handle);
int           PS2_Read(unsigned int* handle, unsigned char* buffer, int bytes);
int           PS2_Write(unsigned int* handle, const unsigned char* buffer, int bytes);
int           PS2_Flush(unsigned int* handle);
int           PS2_Seek(unsigned int* handle, int offset, int origin);
int           PS2_Tell(unsigned int* handle);
int           PS2_EOF(unsigned int* handle);
int           PS2_FileLength(unsigned int* handle);
void          PS2_AsyncLoad(const char* name, x_AsyncCallback callback, void* user, int offset, int length);
void          PS2_Synchronize();

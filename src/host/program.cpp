// The program image's size, which the game shows in its memory line.
#include "host/host.h"

// The linker marks where the program's image starts and where its code ends.
extern "C" char __executable_start[];
extern "C" char etext[];

int HOST_CodeSize() { return (int)(etext - __executable_start); }

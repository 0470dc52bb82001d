// The program image's size, which the game shows in its memory line.
#include "host/host.h"

namespace
{
// Stand-in until the game runs as the console's program image: the size of
// that image (it ends at 6,418,176, loaded at 0x100000), not the host
// program's, which differs with every compiler and option and would make
// the memory line, and so the pictures, depend on the build.
constexpr int kConsoleImageBytes = 6418176 - 0x100000;
} // namespace

int HOST_CodeSize() { return kConsoleImageBytes; }

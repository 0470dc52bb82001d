// VU1: data and micro memory, the registered microprograms and XGKICK.
#include "host/allocator.h"
#include "host/machine/dma_paths.h"
#include "host/vif.h"
#include "host/vu.h"

#include <cstdio>
#include <cstring>

namespace
{
struct Program
{
    HostVuProgram run;
    const void*   image; // null: runs whatever was uploaded
    u32           pairs;
    u32           checkedAt; // the upload count when the image was last compared
    bool          matches;
};
HostVu1 s_Vu1;
// Programs of different images may share an address (each is uploaded there
// when its renderer activates it): a start runs the one whose image is there.
host::map<u32, host::vector<Program>> s_Programs;
u32                                   s_Uploads       = 1;
u32                                   s_Next          = 0xFFFFFFFF; // where MSCNT goes on
int                                   s_UnknownStarts = 0;
} // namespace

HostVu1& HOST_Vu1() { return s_Vu1; }

void HOST_VuRegisterProgram(u32 address, HostVuProgram program)
{
    s_Programs[address].assign(1, Program{program, nullptr, 0, 0, true});
}

void HOST_VuRegisterProgram(u32 address, HostVuProgram program, const void* image, u32 pairs)
{
    host::vector<Program>& at = s_Programs[address];
    // A program without an image claims the whole address; registering the
    // same program or image again replaces its entry.
    for (auto it = at.begin(); it != at.end();)
        if (!it->image || it->run == program || it->image == image)
            it = at.erase(it);
        else
            ++it;
    at.push_back(Program{program, image, pairs, 0, false});
}

void VU1_MicroWritten() { ++s_Uploads; }

void HOST_VuClearPrograms() { s_Programs.clear(); }

int HOST_VuUnknownStarts() { return s_UnknownStarts; }

unsigned HOST_VpuStat() { return 0; }

void VU1_Start(u32 address, bool resume, u32 top, u32 itop)
{
    if (resume)
        address = s_Next;
    auto     it    = s_Programs.find(address);
    Program* found = nullptr;
    if (it != s_Programs.end())
        for (Program& p : it->second)
        {
            if (p.image && p.checkedAt != s_Uploads)
            {
                // Compared once per upload, not per start: programs start thousands of times a frame.
                u32 at      = address & 0x7FF;
                p.matches   = at + p.pairs <= 2048 && std::memcmp(s_Vu1.micro + at * 8, p.image, p.pairs * 8) == 0;
                p.checkedAt = s_Uploads;
            }
            if (p.matches)
            {
                found = &p;
                break;
            }
        }
    if (!found)
    {
        if (s_UnknownStarts++ == 0)
            std::fprintf(stderr, "VU1: no program registered for the code at 0x%X\n", address);
        return;
    }
    HostVuRun run{address, top, itop, 0xFFFFFFFF};
    found->run(run);
    s_Next = run.nextAddress;
}

void VU1_PowerOn()
{
    std::memset(&s_Vu1, 0, sizeof(s_Vu1));
    s_Programs.clear();
    s_Next          = 0xFFFFFFFF;
    s_UnknownStarts = 0;
    ++s_Uploads;
}

void HOST_VuXgkick(u32 address)
{
    const u32* mem = reinterpret_cast<const u32*>(s_Vu1.data);
    // A packet longer than data memory wraps into itself: stop there.
    for (u32 n = 0; n < 1024;)
    {
        const u32 at = address & 0x3FF, run = 1024 - (at > n ? at : n);
        const u32 took = GIF_FeedPacket(1, mem + at * 4, run);
        n += took;
        address += took;
        if (HOST_GifPathIdle(1))
            return;
    }
    std::fprintf(stderr, "VU1: XGKICK packet does not end\n");
    GIF_ResetPath(1);
}

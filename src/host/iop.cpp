/*
 * Records each module load and answers it with the oldest queued result, or with a rising id when
 * none is queued.
 */
#include "host/iop.h"

namespace
{
host::vector<HostIopLoad> s_Loads;
host::deque<int>          s_Queued;
int                       s_RpcInits = 0;
int                       s_NextId   = 1;
} // namespace

int sceSifInitRpc(unsigned int)
{
    ++s_RpcInits;
    return 0;
}

int sceSifLoadModule(const char* path, int argLength, const char*)
{
    s_Loads.push_back({path ? path : "", argLength});
    // A queued result leaves s_NextId alone: after a reset with -1 queued, three loads return -1,
    // 1 and 2.
    if (!s_Queued.empty())
    {
        int r = s_Queued.front();
        s_Queued.pop_front();
        return r;
    }
    return s_NextId++;
}

const host::vector<HostIopLoad>& HOST_IopLoads() { return s_Loads; }

void HOST_IopQueueLoadResults(const host::vector<int>& results)
{
    s_Queued.insert(s_Queued.end(), results.begin(), results.end());
}

void HOST_IopReset()
{
    s_Loads.clear();
    s_Queued.clear();
    s_RpcInits = 0;
    s_NextId   = 1;
}

int HOST_IopRpcInits() { return s_RpcInits; }

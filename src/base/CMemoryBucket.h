// Self-test hook of the memory buckets; empty in this configuration.
#pragma once

class CMemoryBucket
{
public:
    static void TestAll() {}
};

// The link to development tools on a host; this configuration has none.
#pragma once

class CToolsConnection
{
public:
    void Initialize() {}
    void Update() {}
};

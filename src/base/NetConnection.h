// Network set-up; this configuration has no network.
#pragma once

namespace NetConnection
{
inline void InitializeNetwork() {}
inline void ClosedownNetwork() {}
} // namespace NetConnection

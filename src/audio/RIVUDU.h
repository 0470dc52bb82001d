// The audio driver's outer interface, as far as the engine uses it.
#pragma once

// Shuts the audio driver down and clears its singleton; -2 when no driver
// exists.
int RIVUDU_ShutDown();

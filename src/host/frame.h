// The host's frame counter: the engine's frame flip advances it, and models
// driven by scripts (pads) read it to know which script lines apply.
#pragma once

int  HOST_FrameNumber();
void HOST_FrameAdvance();
void HOST_FrameReset();

// Memory-card library. A card is a folder per port (card0/, card1/) under the
// output folder; the unit layer grows this with the calls it makes.
#pragma once

int sceMcInit(void);

// Test side: the result the next sceMcInit returns (0 = started).
void HOST_McSetInitResult(int result);

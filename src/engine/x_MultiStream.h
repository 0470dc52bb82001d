// Streaming file handlers shared with streamed sound.
#pragma once

void InitMultistreamInterface();

/*
 * The set-up call has an empty body, so making it changes nothing.
 */
#include "engine/x_MultiStream.h"

void InitMultistreamInterface() {}

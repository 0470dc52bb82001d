// Frame dumps off the game's thread: the bytes of the shown frame are
// copied into a job, and writer threads compose each into the picture,
// encode it as PNG, write it and add it to the contact sheet in the order
// queued. Whatever reads what they leave (the files-written count, the
// contact sheet) waits for the queue first, and so does the process's exit,
// so no shot is lost.
#pragma once

#include <string_view>

// Copies what the GS shows now (shown at FRAME) and queues it for PATH. With
// the queue full the caller waits for the oldest to be written, so a slow
// disc bounds the memory held.
void HOST_QueueShot(std::string_view path, int frame);
// Waits until every queued shot is written (or has failed, with a message).
void HOST_FinishShots();

// The files a run writes, counted in one place for the run summary: every
// host write primitive (files opened for writing through the "host:" layer,
// PNG frames, the vibration log) notes the file it made. A file written twice
// counts once.
#pragma once

#include <string_view>

void HOST_NoteFileWritten(std::string_view path);
// The count waits for the shots queued.
int HOST_FilesWritten();
// Forgets the noted files (a new run, tests).
void HOST_ForgetFilesWritten();

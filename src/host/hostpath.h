// Maps console-style names onto host folders without ever leaving the folder.
#pragma once

#include "host/allocator.h"

#include <string_view>

// Turns NAME (after its device prefix, such as "host:" or "cdrom0:") into a
// path inside ROOT. Backslashes count as separators; a trailing ";1" version
// is dropped; a drive letter after the device ("host:Y:\") names the
// same folder. Absolute names, empty components' escapes and ".." components
// are refused: returns false.
bool HOST_MapName(std::string_view root, const char* name, host::string& out);

// Strips a leading "device:" prefix, if any.
const char* HOST_SkipDevice(const char* name);

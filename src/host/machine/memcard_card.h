// One memory card as a host folder. The card's own file system has two
// levels (directories in the root, files in them); its names map to paths
// inside the folder and never leave it. The folder's ".card" text file holds
// the card type, its size in clusters and the format marker (absent: a
// formatted console card of 8,000 clusters). Names starting with '.' are the
// host's own and cannot be reached from the card.
#pragma once

#include "host/allocator.h"
#include "host/memcard.h"

struct McCardInfo
{
    int  type      = sceMcTypePS2;
    int  clusters  = 8000; // 1 KiB clusters when empty
    bool formatted = true;
};

bool       McCardPresent(const host::string& folder);
McCardInfo McCardReadInfo(const host::string& folder);
bool       McCardWriteInfo(const host::string& folder, const McCardInfo& info);
// Clusters left: the size less one per directory and each file's bytes
// rounded up to whole clusters.
int McCardFreeClusters(const host::string& folder, const McCardInfo& info);

// Resolves a card name against the current directory CWD ("" for the root,
// else a directory name). REL gets the path below the folder ("" for the
// root, "DIR" or "DIR/FILE" or a root file "FILE"). False for names the card
// cannot hold (too long, too deep, "..", host names).
bool McCardResolve(const host::string& cwd, const char* name, host::string& rel);

// Operations return a card result (sceMcRes...) or, for reads and writes, the
// byte count.
int McCardMkdir(const host::string& folder, const host::string& rel, int freeClusters);
int McCardIsDir(const host::string& folder, const host::string& rel); // 0 or sceMcResNoEntry
int McCardStat(const host::string& folder, const host::string& rel, sceMcTblGetDir& out);
int McCardCreate(const host::string& folder, const host::string& rel);
int McCardRead(const host::string& folder, const host::string& rel, int pos, void* buffer, int size);
// Writes atomically: the whole new file goes to a temporary name first and
// then replaces the old one.
int McCardWrite(const host::string& folder, const host::string& rel, int pos, const void* data, int size,
                int freeClusters);
int McCardDelete(const host::string& folder, const host::string& rel);
// Renames REL within its directory to NAME, in one step.
int McCardRename(const host::string& folder, const host::string& rel, const host::string& name);
// Removes every directory and file of the card and marks it formatted.
int McCardFormat(const host::string& folder, McCardInfo& info);

// Chunked IFF reader: a file of FORMs (containers) and chunks (data) with
// four-character tags, described by a node table read up front. The reader
// walks the table by tag and positions the open file, or a pointer into an
// image in memory, at the current chunk's data.
#pragma once

#include "base/x_types.h"

class Iff
{
public:
    struct Node
    {
        u32 tag; // first character in the most significant byte
        s32 second;
        s32 next;
        s32 child;
        s32 offset;
        s32 size; // -1 for a FORM

        static const Node defaultData;
    };
    static_assert(sizeof(Node) == 24, "stored layout");

    enum
    {
        STACK_DEPTH = 256,
        PREFIX      = 0x53574150, // "PAWS"
    };

    explicit Iff(int = 0);
    explicit Iff(const char* name);
    ~Iff();
    Iff(const Iff&)            = delete;
    Iff& operator=(const Iff&) = delete;

    int open(const char* name, int report);
    // The image is trusted to be whole: nothing is checked against its size.
    int open(const char* name, const void* image);
    // The same for an image of imageBytes bytes: a table or chunk that
    // leaves the image is refused.
    int  open(const char* name, const void* image, int imageBytes);
    void close();
    void destroy();

    int fileLength() const;

    int  seekForm(const char* tag, int report = 1);
    int  seekFirstForm(const char* tag, int report = 1);
    int  seekNextForm(const char* tag, int report = 1);
    void exitForm();
    int  seekChunk(const char* tag, int report = 1);
    int  seekFirstChunk(const char* tag, int report = 1);
    int  seekNextChunk(const char* tag, int report = 1);
    void exitChunk();
    int  chunkLength();

    // Reads bytes from the current chunk; a read stops at the chunk's end
    // (the rest of the destination is zeroed). Returns the bytes read.
    int                    readMisc(void* destination, int bytes);
    template <class T> int readMisc(T& value) { return readMisc(&value, (int)sizeof(T)); }

    const u8*     GetAddress() const { return m_pAddress; }
    unsigned int* GetFile() const { return m_pFile; }
    const char*   GetName() const { return m_pName ? m_pName : ""; }
    int           GetNodeCount() const { return m_NumNodes; }
    const Node*   GetNode(int index) const { return IsNode(index) ? &m_pNodes[index] : nullptr; }
    int           GetCurrentNode() const { return m_CurrentNode; }
    int           GetDepth() const { return m_Depth; }
    int           GetDataOffset() const { return m_DataOffset; }

    static u32         stringToU32(const char* tag);
    static const char* u32ToString(u32 tag);

private:
    bool IsNode(int index) const { return index >= 0 && index < m_NumNodes; }
    int  Next(int index) const { return IsNode(index) && IsNode(m_pNodes[index].next) ? m_pNodes[index].next : -1; }
    int  Child(int index) const { return IsNode(index) && IsNode(m_pNodes[index].child) ? m_pNodes[index].child : -1; }
    int  Enclosing() const { return m_Depth ? m_Stack[m_Depth - 1] : m_CurrentNode; }
    bool IsChunk(int index) const { return IsNode(index) && m_pNodes[index].size != -1; }
    // Walks one level from start to its end; -1 when nothing matches.
    int  FindFromLevel(int start, u32 tag, bool form) const;
    int  EnterForm(int index, const char* tag, int report, const char* failure);
    int  SelectChunk(int index, const char* tag, int report, const char* failure);
    bool SetName(const char* name);

    char*         m_pName              = nullptr;
    unsigned int* m_pFile              = nullptr;
    Node*         m_pNodes             = nullptr;
    int           m_NumNodes           = 0;
    int           m_DataOffset         = 0;
    int           m_CurrentNode        = -1;
    int           m_Stack[STACK_DEPTH] = {};
    int           m_Depth              = 0;
    const u8*     m_pImage             = nullptr;
    const u8*     m_pAddress           = nullptr;
    int           m_ImageBytes         = -1; // -1: not known
    int           m_SelectedChunk      = -1; // the chunk whose data the reads address

    static char str[5];
};

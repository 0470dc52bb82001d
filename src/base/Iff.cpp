/*
 * Reads a tree of tagged nodes, either from an open file or from an image in memory. An open call
 * loads the node table; form searches then push a form on m_Stack and go down to its children, and
 * chunk searches position the data that readMisc copies out. All searches share the cursor
 * m_CurrentNode, so their order matters. Each form entered needs an exitForm, which moves the
 * cursor on to the sibling after it.
 */
#include "base/Iff.h"

#include "base/x_printf.h"
#include "base/x_stdio.h"

#include <cstring>
#include <new>

const Iff::Node Iff::Node::defaultData = {0, -1, -1, -1, 0, -1};
char            Iff::str[5];

// The argument is ignored and nothing is opened.
Iff::Iff(int) {}

Iff::Iff(const char* name) { open(name, 1); }

Iff::~Iff() { destroy(); }

void Iff::close() { destroy(); }

// Returns the object to its empty state, so it can be opened again or destroyed twice. The table,
// file and name belong to the object and are released; an image belongs to the caller and is only
// forgotten.
void Iff::destroy()
{
    delete[] m_pNodes;
    m_pNodes = nullptr;
    if (m_pFile)
        _STDIO_Close(m_pFile);
    m_pFile = nullptr;
    delete[] m_pName;
    m_pName         = nullptr;
    m_NumNodes      = 0;
    m_DataOffset    = 0;
    m_CurrentNode   = -1;
    m_Depth         = 0;
    m_pImage        = nullptr;
    m_pAddress      = nullptr;
    m_ImageBytes    = -1;
    m_SelectedChunk = -1;
}

bool Iff::SetName(const char* name)
{
    // A null name is stored as an empty string. The old name must have been released before, as
    // the pointer is simply replaced.
    if (!name)
        name = "";
    const size_t n = std::strlen(name) + 1;
    m_pName        = new (std::nothrow) char[n];
    if (m_pName)
        std::memcpy(m_pName, name, n);
    return m_pName != nullptr;
}

int Iff::open(const char* name, int report)
{
    destroy();
    SetName(name);
    m_pFile   = _STDIO_Open(name, "rb");
    s32 count = 0;
    // report governs only this failure to open the file or read its first four bytes. A damaged
    // table is reported whatever its value.
    if (!m_pFile || _STDIO_Read(m_pFile, (unsigned char*)&count, 4) != 4)
    {
        if (report)
            Fatal("Iff::Iff open '%s' = %d", GetName(), (int)(size_t)m_pFile);
        destroy();
        return 0;
    }
    int header = 4;
    // The count may be preceded by PREFIX, in which case the table starts at byte 8 instead of 4.
    if ((u32)count == PREFIX)
    {
        header += 4;
        if (_STDIO_Read(m_pFile, (unsigned char*)&count, 4) != 4)
        {
            Fatal("Iff::Iff(char *) read m_numberOfArrayElements (%s)", GetName());
            destroy();
            return 0;
        }
    }
    // The table must lie inside the file.
    const int length = _STDIO_FileLength(m_pFile);
    // A node takes 24 bytes, so a 100-byte file with a 4-byte header has room for four. The
    // product is formed in 64 bits because it would pass the int range from 89478486 nodes on. The
    // test also limits the allocation below.
    if (count < 0 || (s64)count * 24 > (s64)length - header)
    {
        Fatal("Iff::Iff(char *) read iff table for file '%s'", GetName());
        destroy();
        return 0;
    }
    m_pNodes = new (std::nothrow) Node[count ? count : 1];
    if (!m_pNodes)
    {
        destroy();
        return 0;
    }
    // Nodes that a short read does not reach keep these defaults.
    for (int i = 0; i < count; ++i)
        m_pNodes[i] = Node::defaultData;
    m_NumNodes = count;
    // The bytes go straight into the array, so Node must keep its 24-byte layout and the file must
    // have the machine's byte order.
    if (count && _STDIO_Read(m_pFile, (unsigned char*)m_pNodes, count * 24) != count * 24)
        Fatal("Iff::Iff(char *) read iff table for file '%s'", GetName());
    m_DataOffset  = 0;
    m_CurrentNode = 0;
    return 1;
}

int Iff::open(const char* name, const void* image) { return open(name, image, -1); }

int Iff::open(const char* name, const void* image, int imageBytes)
{
    // A null image is refused before destroy, so whatever was open stays open.
    if (!image)
        return 0;
    destroy();
    SetName(name);
    const u8* p      = (const u8*)image;
    int       header = 4;
    // A negative imageBytes means the size is unknown and turns off the size tests here and in
    // SelectChunk.
    if (imageBytes >= 0 && imageBytes < 4)
        return 0;
    s32 count;
    // Copied rather than read through a pointer, so the image need not be aligned.
    std::memcpy(&count, p, 4);
    if ((u32)count == PREFIX)
    {
        header += 4;
        if (imageBytes >= 0 && imageBytes < 8)
            return 0;
        std::memcpy(&count, p + 4, 4);
    }
    if (count < 0 || (imageBytes >= 0 && (s64)count * 24 > (s64)imageBytes - header))
    {
        Fatal("Iff::Iff(char *) read iff table for file '%s'", GetName());
        return 0;
    }
    m_pNodes = new (std::nothrow) Node[count ? count : 1];
    if (!m_pNodes)
        return 0;
    std::memcpy(m_pNodes, p + header, (size_t)count * 24);
    m_NumNodes    = count;
    // Only the table is copied. Chunk data are read from the caller's image, which must stay in
    // place until close or the next open.
    m_pImage      = p;
    m_pAddress    = p + header + (size_t)count * 24;
    m_ImageBytes  = imageBytes;
    m_DataOffset  = 0;
    m_CurrentNode = 0;
    return 1;
}

// Works from the table, not from the file: the furthest end of a node is the result. Chunks at
// offset 100 with 20 bytes and at 120 with 8 give 128, and an empty table gives 0.
int Iff::fileLength() const
{
    s64 length = 0;
    for (int i = 0; i < m_NumNodes; ++i)
    {
        const Node& n   = m_pNodes[i];
        const s64   end = n.size == -1 ? (s64)n.offset - 1 : (s64)n.offset + n.size;
        if (i == 0 || end > length)
            length = end;
    }
    return (int)length;
}

// The first character goes into the top byte and a short tag is filled with zeros: "ABC" gives
// 0x41424300. The loop stops at the terminator so that nothing behind it is read. A null tag gives
// 0.
u32 Iff::stringToU32(const char* tag)
{
    u32 value = 0;
    for (int i = 0; i < 4; ++i)
    {
        const u8 c = tag ? (u8)tag[i] : 0;
        value |= (u32)c << (24 - 8 * i);
        if (!c)
            break;
    }
    return value;
}

// Returns the shared buffer str, which the next call overwrites, so one print cannot show two tags
// through it.
const char* Iff::u32ToString(u32 tag)
{
    for (int i = 0; i < 4; ++i)
        str[i] = (char)(tag >> (24 - 8 * i));
    str[4] = 0;
    return str;
}

// Looks along one level only, beginning with start itself, and does not go down into forms. A size
// of -1 marks a form, so a form and a chunk may carry the same tag without being confused.
int Iff::FindFromLevel(int start, u32 tag, bool form) const
{
    // A damaged table may chain in a circle: no level is longer than the table.
    for (int i = start, steps = 0; i != -1 && steps < m_NumNodes; i = Next(i), ++steps)
    {
        const Node& n = m_pNodes[i];
        if (n.tag == tag && (n.size == -1) == form)
            return i;
    }
    return -1;
}

int Iff::EnterForm(int index, const char* tag, int report, const char* failure)
{
    // A failed search leaves the cursor and the stack alone, so the caller can go on to try
    // another tag.
    if (index < 0)
    {
        if (report)
            Fatal(failure, tag, GetName());
        return 0;
    }
    if (m_Depth >= STACK_DEPTH)
    {
        Fatal("Iff stack overflow (%d/%d) (%s)", m_Depth + 1, STACK_DEPTH, GetName());
        return 0;
    }
    m_Stack[m_Depth++] = index;
    m_SelectedChunk    = -1;
    if (m_Depth == STACK_DEPTH)
        Fatal("Iff stack overflow (%d/%d) (%s)", m_Depth, STACK_DEPTH, GetName());
    m_CurrentNode = Child(index);
    return 1;
}

int Iff::seekForm(const char* tag, int report)
{
    const u32 packed    = stringToU32(tag);
    const int enclosing = Enclosing();
    int       start     = IsNode(m_CurrentNode) ? m_CurrentNode : Child(enclosing);
    int       found     = start < 0 ? -1 : FindFromLevel(start, packed, true);
    // Nothing was found from the cursor on, so the level is searched again from its first node.
    // With siblings A, B, C and the cursor on C, a search for A succeeds here.
    if (found < 0 && start >= 0)
        found = FindFromLevel(Child(enclosing), packed, true);
    return EnterForm(found, tag, report, "!seekForm '%s' (%s)");
}

int Iff::seekFirstForm(const char* tag, int report)
{
    const int start = Child(Enclosing());
    return EnterForm(start < 0 ? -1 : FindFromLevel(start, stringToU32(tag), true), tag, report,
                     "!seekFirstForm '%s' (%s)");
}

// Does not go back to the start of the level, which lets a loop of seekNextForm and exitForm visit
// each form of a tag and end. With seekForm the same loop would start over at the first one.
int Iff::seekNextForm(const char* tag, int report)
{
    const int start = IsNode(m_CurrentNode) ? m_CurrentNode : -1;
    return EnterForm(start < 0 ? -1 : FindFromLevel(start, stringToU32(tag), true), tag, report,
                     "!seekNextForm '%s' (%s)");
}

void Iff::exitForm()
{
    if (!m_Depth)
    {
        Fatal("Iff stack underflow (0/%d/%d)  (%s)", m_Depth, STACK_DEPTH, GetName());
        return;
    }
    // The cursor goes to the sibling after the form, wherever it stood inside, and no chunk counts
    // as selected any more.
    const int form  = m_Stack[--m_Depth];
    m_CurrentNode   = Next(form);
    m_SelectedChunk = -1;
}

int Iff::SelectChunk(int index, const char* tag, int report, const char* failure)
{
    if (index < 0)
    {
        if (report)
            Fatal(failure, tag, GetName());
        return 0;
    }
    const Node& n = m_pNodes[index];
    if (m_pImage)
    {
        // A chunk of a sized image must lie inside it.
        if (m_ImageBytes >= 0 && (n.offset < 0 || n.size < 0 || (s64)n.offset + n.size > m_ImageBytes))
        {
            Fatal("Iff::seekChunk chunk '%s' outside the image (%s)", tag, GetName());
            return 0;
        }
        // Offsets count from the start of the image, not from the end of the table.
        m_pAddress = m_pImage + n.offset;
    }
    else if (m_pFile && _STDIO_Seek(m_pFile, n.offset, 0) != 0)
        Fatal("Iff::seekChunk !seek to %d file position (%s)", n.offset, GetName());
    // Reached only when the bounds test above passed. Recording the chunk in m_SelectedChunk is
    // what allows readMisc to read from it.
    m_CurrentNode   = index;
    m_SelectedChunk = index;
    m_DataOffset    = n.offset;
    return 1;
}

int Iff::seekChunk(const char* tag, int report)
{
    const u32 packed    = stringToU32(tag);
    const int enclosing = Enclosing();
    int       start     = IsNode(m_CurrentNode) ? m_CurrentNode : Child(enclosing);
    if (start < 0)
    {
        if (report)
            Fatal("seekChunk('%s') end of data region (%s)", tag, GetName());
        return 0;
    }
    // The search includes the current node, so asking again for the chunk just read selects it
    // once more and goes back to its first byte.
    int found = FindFromLevel(start, packed, false);
    if (found < 0 && IsNode(enclosing) && m_pNodes[enclosing].second >= 0)
        found = FindFromLevel(Child(enclosing), packed, false);
    return SelectChunk(found, tag, report, "!seekChunk '%s' (%s)");
}

int Iff::seekFirstChunk(const char* tag, int report)
{
    const int start = Child(Enclosing());
    return SelectChunk(start < 0 ? -1 : FindFromLevel(start, stringToU32(tag), false), tag, report,
                       "!seekFirstChunk '%s' (%s)");
}

// Call exitChunk between two searches for the same tag. Without it the cursor is still on the
// chunk just found, and that one is returned again.
int Iff::seekNextChunk(const char* tag, int report)
{
    const int start = IsNode(m_CurrentNode) ? m_CurrentNode : -1;
    return SelectChunk(start < 0 ? -1 : FindFromLevel(start, stringToU32(tag), false), tag, report,
                       "!seekNextChunk '%s' (%s)");
}

void Iff::exitChunk()
{
    if (!IsChunk(m_CurrentNode))
    {
        Fatal("exitChunk !in chunk");
        return;
    }
    m_CurrentNode   = Next(m_CurrentNode);
    m_DataOffset    = 0;
    // The cursor may now stand on another chunk, but its data are not positioned, so readMisc
    // refuses until a search selects one.
    m_SelectedChunk = -1;
}

int Iff::chunkLength()
{
    if (!IsChunk(m_CurrentNode))
    {
        Fatal("Iff::chunkLength !chunk (%s)", GetName());
        return 0;
    }
    // The whole size of the chunk, not what is left to read.
    return m_pNodes[m_CurrentNode].size;
}

// Fills all of the requested bytes, with zeros where the chunk gives none, and returns how many
// were really read. The destination must therefore hold the full request even near the end of a
// chunk.
int Iff::readMisc(void* destination, int bytes)
{
    if (bytes <= 0)
        return 0;
    u8* out = (u8*)destination;
    // Only a chunk found by a chunk search has its data positioned.
    if (!IsChunk(m_CurrentNode) || m_SelectedChunk != m_CurrentNode)
    {
        Fatal("readMisc not in a chunk (%s)", GetName());
        std::memset(out, 0, (size_t)bytes);
        return 0;
    }
    const Node& n    = m_pNodes[m_CurrentNode];
    // m_DataOffset counts from the start of the file. In a chunk at 100 with 10 bytes, after 6 are
    // read it is 106 and left is 4. A request for 8 then copies 4, clears 4 and returns 4.
    const s64   left = (s64)n.offset + n.size - m_DataOffset;
    int         take = bytes;
    if (left < bytes)
    {
        Fatal("Iff::readMisc attempt to read past bounds (%s - chunk '%s')", GetName(), u32ToString(n.tag));
        take = left < 0 ? 0 : (int)left;
    }
    int got = 0;
    if (m_pImage)
    {
        if (take)
            std::memcpy(out, m_pAddress, (size_t)take);
        m_pAddress += take;
        got = take;
    }
    else if (m_pFile && take)
    {
        got = _STDIO_Read(m_pFile, out, take);
        if (got < 0)
            got = 0;
        if (got != take)
            Fatal("Iff::Iff(char *) only read %d / %d bytes (%s - chunk '%s')", got, take, GetName(),
                  u32ToString(n.tag));
    }
    if (got < bytes)
        std::memset(out + got, 0, (size_t)(bytes - got));
    // Moves on by what was really read, so that successive reads continue one another and left
    // stays correct after a short read.
    m_DataOffset += got;
    return got;
}

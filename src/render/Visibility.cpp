/*
 * Loads a tree of boxes with visibility bits from an IFF "PVS0" form and prints the drawing
 * counts. The constructor opens a file and LoadImage a block of memory; both hand the reader to
 * Read, which descends the tree through LoadNode. A failure in a node returns 0 up through its
 * parents and ends in m_Valid, while the nodes made so far stay owned by m_pRoot.
 */
#include "render/Visibility.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "debug/DebugSettings.h"

s32 g_NODESAMPLES = 0;

CVisibility::COctreeNode::COctreeNode()
{
    for (COctreeNode*& c : m_pChildren)
        c = nullptr;
    for (f32& v : m_Box)
        v = 0.0f;
}

// The depth is bounded by the reader, so the recursion is too.
CVisibility::COctreeNode::~COctreeNode()
{
    for (COctreeNode*& c : m_pChildren)
    {
        delete c;
        c = nullptr;
    }
}

CVisibility::CVisibility(const char* fileName) { m_Valid = LoadData(fileName); }

CVisibility::~CVisibility() { delete m_pRoot; }

int CVisibility::LoadData(const char* fileName)
{
    Iff iff;
    if (!fileName || !iff.open(fileName, 0))
        return 0;
    // The limit has to be set before Read, since LoadNode checks the length of "BITS" against it.
    m_ByteLimit      = iff.GetFile() ? _STDIO_FileLength(iff.GetFile()) : iff.fileLength();
    const int result = Read(iff);
    iff.close();
    return result;
}

int CVisibility::LoadImage(const char* name, const void* image, int bytes)
{
    // The old tree goes first because Read stores a new root without freeing a former one. A
    // failed load therefore leaves none of the earlier data.
    delete m_pRoot;
    m_pRoot     = nullptr;
    m_TimeStamp = 0;
    Iff iff;
    m_Valid = 0;
    if (!image || bytes <= 0 || !iff.open(name ? name : "", image, bytes))
        return 0;
    m_ByteLimit = bytes;
    m_Valid     = Read(iff);
    iff.close();
    return m_Valid;
}

int CVisibility::Read(Iff& iff)
{
    if (!iff.seekForm("PVS0"))
        return 0;
    m_TimeStamp = 0;
    if (iff.seekChunk("TIME", 0))
    {
        iff.readMisc(m_TimeStamp);
        iff.exitChunk();
    }
    int result = 0;
    if (iff.seekForm("NODE", 0))
    {
        m_pRoot = new COctreeNode;
        result  = LoadNode(&iff, m_pRoot, 0);
        iff.exitForm();
    }
    return result;
}

int CVisibility::LoadNode(Iff* iff, COctreeNode* node, int depth)
{
    if (depth >= MAX_NODE_DEPTH)
    {
        x_DataWarning("PVS: nodes nested deeper than %d in %s\n", int(MAX_NODE_DEPTH), iff->GetName());
        return 0;
    }
    if (!iff->seekChunk("BBOX"))
        return 0;
    iff->readMisc(node->m_Box, int(sizeof node->m_Box));
    iff->exitChunk();

    // A node with child forms returns from this branch, so "SCNT" and "BITS" are read for leaves
    // only.
    if (iff->seekFirstForm("NODE", 0))
    {
        int i = 0;
        do
        {
            // Slots past the eighth are skipped.
            if (i < MAX_CHILDREN)
            {
                node->m_pChildren[i] = new COctreeNode;
                if (!LoadNode(iff, node->m_pChildren[i], depth + 1))
                {
                    iff->exitForm();
                    return 0;
                }
            }
            ++i;
            iff->exitForm();
        } while (iff->seekNextForm("NODE", 0));
        return 1;
    }

    if (!iff->seekChunk("SCNT"))
        return 0;
    iff->readMisc(node->m_SampleCount);
    iff->exitChunk();
    if (!iff->seekChunk("BITS"))
        return 0;
    const int length = iff->chunkLength();
    // The last test keeps 8 * length within an int, which allows at most 268435455 bytes. A chunk
    // of 64 bytes gives 512 bits.
    if (length < 0 || length > m_ByteLimit || length > 0x7FFFFFFF / 8)
    {
        x_DataWarning("PVS: \"BITS\" of %d bytes is longer than %s\n", length, iff->GetName());
        iff->exitChunk();
        return 0;
    }
    node->m_Bits.Init(0, 8 * length);
    if (length > 0 && iff->readMisc(node->m_Bits.m_pData, length) != length)
    {
        iff->exitChunk();
        return 0;
    }
    iff->exitChunk();
    return 1;
}

void CVisibility::DrawPVSStats()
{
    if (DebugSettings::Show.m_PvsInfo)
    {
        x_printfxy(2, 13, "(%3.2f,%3.2f,%3.2f)", double(m_CameraPosition[0]), double(m_CameraPosition[1]),
                   double(m_CameraPosition[2]));
        x_printfxy(2, 14, "Camera position is %s", m_CameraPositionValid ? "valid" : "invalid");
        x_printfxy(2, 15, "%i of %i drawn", m_DrawnCount, m_DrawnCount + m_CulledCount);
        x_printfxy(2, 16, "location had %i samples", g_NODESAMPLES);
    }
    // The counts are cleared even when nothing is shown, so they cover the time since the last
    // call. With 120 drawn and 80 culled the line reads "120 of 200 drawn".
    m_DrawnCount  = 0;
    m_CulledCount = 0;
}

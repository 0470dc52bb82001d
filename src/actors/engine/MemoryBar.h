// The main heap drawn as one bar across the screen in game levels: used
// memory red, runs of free blocks green, one chosen block highlighted, and a
// line of totals. Draws only while Performance.m_MemoryBars is set.
#pragma once

#include "actors/Actor.h"
#include "base/x_math.h"

struct x_MemBlock;

class CMemoryBar : public CActor
{
public:
    CMemoryBar();
    ~CMemoryBar() override;

    void Update(float dt) override;
    void Render() override;

    void RenderMainHeap();
    // The red bar the free runs are drawn over.
    void RenderBackground();
    // Nothing is kept for the resource heap; drawn as nothing.
    void RenderResourceHeap() {}
    // One segment of SIZE bytes from START of TOTAL, at least a pixel wide;
    // returns its left edge.
    int  RenderMemoryBar(int total, int start, int size, color c, float yOffset);
    void RenderMemory();
    // The walk and the texts over any block list (the heap's, or a test's).
    void RenderBlocks(const x_MemBlock* head, int total);
    // Marks every block of the heap as unchanged from now on.
    static void Snapshot();

    float m_BarLength    = 0.0f;
    float m_ScreenHeight = 0.0f;
    float m_BarHeight    = 0.0f;

    static constexpr float LEFT = 16.0f;
};

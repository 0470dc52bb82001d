/*
 * Pops totals off the size stack, answering 0 for an empty one instead of undefined behaviour.
 */
#include "data/resources/MemoryManager.h"

CMemoryManager::~CMemoryManager()
{
    while (!m_SizeStack.empty())
        m_SizeStack.pop();
}

unsigned int CMemoryManager::PopSize()
{
    if (m_SizeStack.empty())
        return 0;
    const unsigned int total = m_SizeStack.top();
    m_SizeStack.pop();
    return total;
}

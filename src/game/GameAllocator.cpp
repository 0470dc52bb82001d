/*
 * Sends the class operators new and delete to the global array forms, so each block is freed by
 * the matching form.
 */
#include "game/GameAllocator.h"

void* CGameClassAllocator::operator new(std::size_t size) { return ::operator new[](size); }

void* CGameClassAllocator::operator new[](std::size_t size) { return ::operator new[](size); }

void CGameClassAllocator::operator delete(void* block) { ::operator delete[](block); }

void CGameClassAllocator::operator delete[](void* block) { ::operator delete[](block); }

// The framework's actor classes by code name: one table sorted by name
// ignoring case, searched by binary search. The game's own classes come
// first (its CreateActor) and fall back to these.
#pragma once

class CActor;

namespace ActorCreation
{
struct CActorCreationInfo
{
    const char* m_CodeName;
    CActor* (*m_Make)(); // null makes a plain actor
};

// The record of that code name, ignoring case, in a table of count records
// sorted the same way; null when there is none.
const CActorCreationInfo* FindCreationInfo(const char* name, const CActorCreationInfo* table, int count);

extern const CActorCreationInfo ActorCreationTable[];
extern const int                ActorCreationTableCount;
} // namespace ActorCreation

// The level's deity, made through the game so that a game can make its own.
CActor* MakeDeity();

// The mode and state tables of an actor class, made by its code name through
// the game's actor table and then the framework's.

#include "actors/Actor.h"
#include "actors/ActorMode.h"
#include "ai/BaseAI.h"
#include "ai/HostageAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "base/x_strfuncs.h"
#include "datatool/ActorModes.h"
#include "datatool/Command.h"
#include "game/ActorCreation.h"
#include "player/Player.h"
#include "player/PlayerAnimDB.h"
#include "player/PlayerModeHandler.h"

#include <cstdio>
#include <memory>

namespace
{
// The state table of a class on the AI base.
const CActorModeInfo* StateTable(const CActor& actor)
{
    // The check runs on the engine's own type records, given the actor's most derived type, so a
    // class anywhere below CBaseAI passes. Other actors get null, which PrintTable shows as "none"
    // and does not count as an error.
    if (!CActor::dynamic_cast_type_is_in_hierarchy(&CBaseAI::m_dynamic_cast_info, actor.dynamic_cast_info()))
        return nullptr;
    // The downcast holds only because the hierarchy test above has passed; keep the two together.
    return static_cast<const CBaseAI&>(actor).StateTable();
}

// One letter per hook, in fixed columns: a row with setup and advance functions but no exit
// function prints " EA-".
void PrintFunctions(const CActorModeInfo& r)
{
    std::printf(" %s%s%s", r.m_Setup ? "E" : "-", r.m_Advance ? "A" : "-", r.m_Exit ? "X" : "-");
}

// Prints the rows up to the end row; false on a repeated id or name.
bool PrintTable(const char* title, const CActorModeInfo* table)
{
    // A missing table counts as success, so a class without a state table can still end with exit
    // code 0.
    if (!table)
    {
        std::printf("%s: none\n", title);
        return true;
    }
    int count = 0;
    // The row with id 0 ends the table and is not counted. Id 0 can therefore belong to no real
    // row, and a table handed to this function must have that end row, or the scan runs past the
    // array.
    while (table[count].m_Id != 0)
        count++;
    std::printf("%s: %d\n", title, count);
    bool ok = true;
    for (int i = 0; i < count; i++)
    {
        const CActorModeInfo& r    = table[i];
        const char*           name = r.m_Name ? r.m_Name : "";
        std::printf("  %6d %-44s priority %3d flags 0x%08x", int(r.m_Id), name, int(r.m_Priority), unsigned(r.m_Flags));
        PrintFunctions(r);
        std::printf("%s\n", r.m_Tasks ? " tasks" : "");
        // Each row is compared with the earlier ones only, so a pair is reported once, lower row
        // first. An id shared by rows 0, 1 and 2 gives three errors: (0, 1), (0, 2) and (1, 2).
        // The scan goes on after an error, so one run lists every clash.
        for (int j = 0; j < i; j++)
        {
            if (table[j].m_Id == r.m_Id)
            {
                DatatoolError("%s: id %d repeated (rows %d and %d)", title, int(r.m_Id), j, i);
                ok = false;
            }
            // Names clash even when they differ only in case. The null test on the earlier row
            // keeps two unnamed rows from matching each other.
            if (table[j].m_Name && x_stricmp(table[j].m_Name, name) == 0)
            {
                DatatoolError("%s: name \"%s\" repeated (rows %d and %d)", title, name, j, i);
                ok = false;
            }
        }
    }
    return ok;
}
const char* ChainNext(int next)
{
    // The buffer is shared by all calls, so a returned number is good only until the next call
    // that reaches the default case. PrintPlayerTables calls this once per printf; two calls in
    // one printf could show the same number twice. Sixteen bytes hold any 32-bit int with its sign
    // and terminator.
    static char text[16];
    switch (next)
    {
    case CPlayerModeHandler::CHAIN_SAME:
        return "same";
    case CPlayerModeHandler::CHAIN_MELEE:
        return "melee";
    case CPlayerModeHandler::CHAIN_WALL:
        return "wall";
    default:
        std::snprintf(text, sizeof text, "%d", next);
        return text;
    }
}

const char* ChainWeapon(int weapon)
{
    // A value outside the three fire cases prints as "-", whatever it is, while ChainNext prints
    // its unlisted values as numbers.
    switch (weapon)
    {
    case CPlayerModeHandler::CHAIN_FIRE:
        return "fire";
    case CPlayerModeHandler::CHAIN_FIRE_LEFT:
        return "fire-left";
    case CPlayerModeHandler::CHAIN_FIRE_RIGHT:
        return "fire-right";
    default:
        return "-";
    }
}

void PrintAnimRows(const char* title, const CPlayerAnimDB::CListedRow* rows, int count)
{
    std::printf("%s: %d\n", title, count);
    for (int i = 0; i < count; i++)
        std::printf("  %-36s %6d %6d\n", rows[i].m_Table, rows[i].m_Key, rows[i].m_Mode);
}

// The player's animation database and mode chains, as their lists give them.
void PrintPlayerTables()
{
    // Rows and counts are static members, so no player object is needed here.
    PrintAnimRows("animation families", CPlayerAnimDB::m_FamilyRows, CPlayerAnimDB::m_FamilyRowCount);
    PrintAnimRows("fire layers", CPlayerAnimDB::m_FireLayerRows, CPlayerAnimDB::m_FireLayerRowCount);
    std::printf("mode chains: %d\n", CPlayerModeHandler::m_modeChainCount);
    for (int i = 0; i < CPlayerModeHandler::m_modeChainCount; i++)
    {
        const CPlayerModeHandler::CModeChain& c = CPlayerModeHandler::m_modeChains[i];
        std::printf("  %6d -> %-6s state %2d corner %d weapon %s\n", c.m_Ending, ChainNext(c.m_Next), c.m_State,
                    c.m_Corner, ChainWeapon(c.m_Weapon));
    }
}
} // namespace

int ActorModesPrint(const char* className, const CActorModeInfo* modes, const CActorModeInfo* states)
{
    std::printf("class %s\n", className ? className : "");
    // Both tables are printed before the results are combined. Calling PrintTable inside the &&
    // would skip the states whenever the modes had a repeat.
    const bool modesOk  = PrintTable("modes", modes);
    const bool statesOk = PrintTable("states", states);
    return modesOk && statesOk ? 0 : 1;
}

int ActorModes(const std::vector<std::string>& args)
{
    if (args.size() != 1)
    {
        std::fprintf(stderr, "usage: datatool actor modes CLASS\n");
        return 2;
    }
    const char*                              name = args[0].c_str();
    // The lookups run from here in order and stop at the first hit, so an entry in
    // CorvaneActorFactory::Table hides one of the same name in ActorCreationTable.
    const ActorCreation::CActorCreationInfo* info =
        ActorCreation::FindCreationInfo(name, CorvaneActorFactory::Table, CorvaneActorFactory::TableCount);
    if (!info)
        info = ActorCreation::FindCreationInfo(name, ActorCreation::ActorCreationTable,
                                               ActorCreation::ActorCreationTableCount);
    // The class's own name, such as CPlayer, reaches it through its code name.
    if (!info && name[0] == 'C' && name[1] >= 'A' && name[1] <= 'Z')
        info = ActorCreation::FindCreationInfo(name + 1, CorvaneActorFactory::Table, CorvaneActorFactory::TableCount);
    // A layer that no type name makes is still shown by its class name.
    static const ActorCreation::CActorCreationInfo ToolOnly[] = {
        {"HostageAI", []() -> CActor* { return new (std::nothrow) CHostageAI; }},
    };
    if (!info)
        info = ActorCreation::FindCreationInfo(name, ToolOnly, int(sizeof ToolOnly / sizeof ToolOnly[0]));
    // Again drops the leading C, so "CHostageAI" is looked up as "HostageAI". A lone "C" is
    // rejected, as its second character is the terminator.
    if (!info && name[0] == 'C' && name[1] >= 'A' && name[1] <= 'Z')
        info = ActorCreation::FindCreationInfo(name + 1, ToolOnly, int(sizeof ToolOnly / sizeof ToolOnly[0]));
    if (!info)
        return DatatoolError("no actor class named %s", name);
    // An entry with no make function stands for a plain CActor. The tables are reached through
    // member calls, so an object has to exist; the unique_ptr keeps it until the function returns,
    // after all the printing.
    std::unique_ptr<CActor> actor(info->m_Make ? info->m_Make() : new CActor);
    // Catches a make function that returns null, as the one in ToolOnly does when its nothrow
    // allocation fails.
    if (!actor)
        return DatatoolError("%s: out of memory", name);
    const int result = ActorModesPrint(info->m_CodeName, actor->ModeTable(), StateTable(*actor));
    // These lists are extra output for CPlayer and classes below it; they leave the exit code as
    // the mode and state tables set it.
    if (CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, actor->dynamic_cast_info()))
        PrintPlayerTables();
    return result;
}

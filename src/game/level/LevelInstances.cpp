// Actor instance files: the entries that place a level's actors and props.
#include "actors/ActorLinks.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "world/NavData.h"
#include "world/Path.h"

#include <cstring>

namespace
{
// Passes over the current entry and every entry nested under it.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void Warn(const char* format, const char* text)
{
    if (g_Game)
        g_Game->LogWarning(format, text);
}

void TellLoadingScreen()
{
    // The screen is updated from here only when levels are not loaded on a thread; missing
    // settings count as not threaded.
    if (g_Game && !(g_Game->m_pSettings && g_Game->m_pSettings->m_ThreadedLevelLoading))
        g_Game->UpdateLoadingScreen(CGame::LOADING_SCREEN_PHASE_1);
}
} // namespace

void CLevel::AddActorInstancesFromType(const CActorTypeInfo& type) { AddActorInstancesFromType(type.Name(), nullptr); }

void CLevel::AddActorInstancesFromType(const char* typeName, const CActor* origin)
{
    if (!g_Game || !g_Game->m_pActorTypeList)
        return;
    // Only looks the type up. A type that is not in the list yet places nothing and gives no
    // warning.
    const CActorTypeInfo* type = g_Game->m_pActorTypeList->FindType(typeName);
    if (!type)
        return;
    // A type that places itself, directly or through others, would read its
    // files without end.
    for (const CActorTypeInfo* placing : m_PlacingTypes)
        if (placing == type)
        {
            Warn("Actor type places itself through its instance files, left out: %s", typeName);
            return;
        }
    // The list works as a stack of the types being placed right now. If A places B and B places A,
    // it holds A and B when A comes up again, and that second A is left out. Popping afterwards
    // lets the same type be placed again side by side, so a return added between push and pop
    // would block it.
    m_PlacingTypes.push_back(type);
    // The load state is tested before each file, so abandoning the load stops the rest of the
    // list.
    for (int i = 0; i < type->m_InstanceFiles.size() && m_LoadState != LEVEL_LOAD_ABANDONED; ++i)
        AddActorInstances(type->m_InstanceFiles[i].c_str(), origin);
    m_PlacingTypes.pop_back();
}

void CLevel::AddActorInstances(const char* fileName, const CActor* origin)
{
    if (!fileName || !*fileName || m_LoadState == LEVEL_LOAD_ABANDONED)
        return;
    const x_std::string name = g_Game ? g_Game->DataFileName(fileName) : x_std::string(fileName);
    x_printf("Loading actor instances from file '%s'\n", name.c_str());
    // The file is read into a buffer of its own size.
    CPlainTextFileParser plain;
    if (!plain.Load(name.c_str()))
    {
        Warn("Unable to load level actor instances file '%s'", name.c_str());
        return;
    }
    const char* data   = static_cast<const char*>(plain.RawData());
    const int   length = plain.RawDataLength();
    // The length is tested first so that the comparison does not read past the end of a short
    // file.
    if (data && length >= CompiledAtiPrefixLength &&
        std::memcmp(data, CompiledAtiPrefix, (size_t)CompiledAtiPrefixLength) == 0)
    {
        CCompiledTextFileParser compiled;
        // The compiled parser is given the bytes after the prefix, taken from the plain parser's
        // data, so the plain parser has to outlive it.
        if (!compiled.OpenStream(data + CompiledAtiPrefixLength, length - CompiledAtiPrefixLength, name.c_str()))
            Warn("Unable to open compiled .ati file: %s", fileName);
        else
            AddActorInstancesFromFile(compiled, origin);
    }
    else
        AddActorInstancesFromFile(plain, origin);
}

bool CLevel::AddActorInstancesFromFile(CTextFileParser& parser, const CActor* origin)
{
    // Moves to the first entry. From here on each branch must leave the parser on the next
    // unhandled entry, or the loop would handle the same one again; branches without a GetNext
    // rely on the called parser to move on.
    parser.GetNext();
    while (!parser.IsDone())
    {
        if (parser == "Actor" || parser == "Fragment")
            ParseNextActor(parser, nullptr, origin);
        else if (parser == "Actors")
        {
            // Each value names a type that instance blocks may give by index.
            auto add = [this](const char* typeFile)
            {
                char full[CGame::DATA_FILE_NAME_SIZE];
                g_Game->GetDataFileName(typeFile, full);
                CActorTypeInfo* type = g_Game->m_pActorTypeList->FindType(full);
                if (!type)
                    type = g_Game->m_pActorTypeList->AddTypeInfoFromFile(full);
                // A type that could not be loaded is stored as null too, because blocks refer to
                // types by position: dropping a failed entry 1 would turn entry 2 into entry 1.
                // The list is appended to, so after three types the next one gets index 3.
                m_LoadedTypes.push_back(type);
            };
            if (g_Game && g_Game->m_pActorTypeList)
            {
                const int     count = parser.Count();
                x_std::string value;
                // An entry with no counted values carries a single type as its own value.
                if (count <= 0)
                    add(parser.Value());
                for (int i = 0; i < count && parser.GetNext(&value); ++i)
                    add(value.c_str());
            }
            parser.GetNext();
        }
        else if (parser == "Level")
            parser.GetNext();
        else if (parser == "Path")
        {
            if (CPath* path = CPath::CreateByParsing(parser))
                Paths().Add(path);
        }
        else if (parser == "NavData")
            SetNavData(CNavData::CreateByParsing(parser));
        else
        {
            x_printf("** ERROR ** Invalid token '%s' in .ati file\n", parser.Name());
            parser.GetNext();
        }
        TellLoadingScreen();
    }
    return parser.IsDone();
}

void CLevel::ParseNextActor(CTextFileParser& parser, const char* parentName, const CActor* origin)
{
    // The indentation, kind and value are taken before the parser moves on, since the loop over
    // the children replaces the current entry.
    const int           base       = parser.Indentation();
    const bool          isFragment = parser == "Fragment";
    const x_std::string value      = parser.Value() ? parser.Value() : "";

    // The type: a file name, or an index into the types the file listed.
    CActor*               actor = nullptr;
    CProp*                prop  = nullptr;
    const CActorTypeInfo* type  = nullptr;
    x_std::string         typeName;
    if (IsDigit(value[0]))
    {
        unsigned index = 0;
        // Builds the index digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. The largest value
        // still multiplied is 99999999, which gives at most 999999999 and fits in 32 bits. Other
        // characters are warned about and skipped.
        for (char c : value)
            if (!IsDigit(c))
                Warn("Malformed non-numeric name in *Actor = %s", value.c_str());
            else if (index < 100000000u) // beyond any list; never wraps
                index = index * 10 + (unsigned)(c - '0');
        if (index >= m_LoadedTypes.size())
            Warn("Numeric name out of range in in *Actor = %s", value.c_str());
        else if ((type = m_LoadedTypes[index]) != nullptr)
        {
            typeName = type->Name();
            // An actor is tried first and a prop only if that fails, so at most one of the two is
            // set. If both fail, the loop below still steps over the block's children.
            if (!(actor = CreateActor(*type)))
                prop = CreateProp(*type);
        }
    }
    else
    {
        typeName = value;
        if (!(actor = CreateActor(value.c_str())))
            prop = CreateProp(value.c_str());
    }

    parser.GetNext();
    // The block ends at the first entry indented no deeper than its own, which is left for the
    // caller.
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (actor)
        {
            if (parser == "Vars")
                parser.GetNext(); // its children are the block's
            else if (actor->ParseProperty(parser))
            {
                parser.NoteSuccess("Actor property");
                parser.GetNext();
            }
            else if (parser == "Actor")
                ParseNextActor(parser, actor->m_DebugName.c_str(), origin);
            else if (parser == "Link")
            {
                if (!CActorLinks::AddActorLinks(*actor)->m_Links.ParseAndAddLinks(parser,
                                                                                  CLink::CONTEXT_ACTOR_INSTANCE))
                    Warn("Error parsing links on actor: %s", actor->IdText());
            }
            else
            {
                parser.NoteFailure("Actor property");
                parser.GetNext();
            }
        }
        else if (prop)
        {
            if (!prop->ParseProperty(parser))
                parser.NoteFailure("Prop property");
            parser.GetNext();
        }
        else
            parser.GetNext();
    }

    // The block's values are relative to the origin, so this has to wait until all properties are
    // read and must come before the actor is added. Scales multiply per axis, 2 on an origin of
    // 1.5 giving 3, and angles are added.
    if (actor && origin)
    {
        radian3 angles, originAngles;
        actor->GetRotations(&angles);
        origin->GetRotations(&originAngles);
        const vector3 position = origin->WorldPosition(actor->m_Position);
        const vector3 scale(actor->m_Scale.x * origin->m_Scale.x, actor->m_Scale.y * origin->m_Scale.y,
                            actor->m_Scale.z * origin->m_Scale.z);
        actor->SetPosition(position);
        actor->SetScale(scale);
        actor->SetRotations(radian3(x_ModAngle(angles.pitch + originAngles.pitch),
                                    x_ModAngle(angles.yaw + originAngles.yaw),
                                    x_ModAngle(angles.roll + originAngles.roll)));
    }

    const int keptFragment = m_CurrentFragmentNumber;
    if (actor)
    {
        // The actor is added while the outer fragment is still current; the new fragment is made
        // current only for what the type's instance files place.
        AddActor(actor, parentName ? FindActor(parentName) : nullptr);
        const x_std::string split = actor->ActorTypeInfo() ? actor->ActorTypeInfo()->m_SplitRegion : x_std::string();
        if (isFragment || !split.empty())
        {
            const x_std::string nick   = isFragment ? actor->m_RunTimeName : split;
            const int           n      = AddFragment(nick.c_str(), typeName.c_str(), 0);
            // A name made of digits alone would clash with group fragments, which are looked up by
            // their number in decimal: a fragment named "12" would be found for group 12. It is
            // still created after the warning.
            bool                digits = !nick.empty();
            for (char c : nick)
                digits = digits && IsDigit(c);
            if (digits)
                Warn("Level fragment cannot use just digits: %s", nick.c_str());
            SetCurrentFragmentNumber(n);
        }
    }
    // A type given by index places its instance files too, by its name.
    const x_std::string nested = type ? typeName : (g_Game ? g_Game->DataFileName(value.c_str()) : value);
    // The actor becomes the origin for its type's files. It already has its final transform, so
    // nested placements build on each other. For a prop or a failed block the origin is null and
    // the entries keep their own values.
    AddActorInstancesFromType(nested.c_str(), actor);
    // Restored on the way out so that the entries after this block do not land in its fragment.
    SetCurrentFragmentNumber(keptFragment);
    if (prop)
    {
        if (m_Props.empty())
            m_Props.reserve(RESERVED_PROPS);
        m_Props.push_back(prop);
    }
}

int CLevel::AddFragment(const char* nickName, const char* typeName, int enabled)
{
    // An existing fragment is returned as it is; the type name and the enabled argument count only
    // for a new one.
    if (const int n = m_Fragments.FindNumberByNickName(nickName))
        return n;
    const int       n        = m_Fragments.Count() + 1;
    CLevelFragment* fragment = m_Fragments.Add(n);
    fragment->m_NickName     = nickName ? nickName : "";
    fragment->m_Name         = typeName ? typeName : "";
    // The fragment has no members yet, so these calls only clear its switches, and actors pick up
    // the state as they join.
    if (!enabled)
    {
        fragment->SetUpdated(false);
        fragment->SetRendered(false);
    }
    return n;
}

void CLevel::SetCurrentFragmentNumber(int number)
{
    // The number and the pointer describe the same fragment, so they should be changed only
    // together, through this method.
    m_CurrentFragmentNumber = number;
    m_pCurrentFragment      = Fragment(number);
}

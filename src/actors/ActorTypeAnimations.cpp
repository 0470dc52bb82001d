// The animation sections of an actor-type file: modes with their animation
// variations and details, user modes, the default blend, transitions,
// morphs, timed links, and the hot points.
#include "actors/ActorMode.h"
#include "actors/ActorModeDetails.h"
#include "actors/ActorTypeInfo.h"
#include "base/x_crc32.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "data/TreeFileManager.h"
#include "data/text/StringGroup.h"
#include "debug/DebugI.h"
#include "game/Game.h"
#include "links/Link.h"
#include "links/TimeEvents.h"

#include <cstring>

// The mode owns its details. The delete stands where ActorModeDetails.h is included, so the full
// type is known and its destructor runs.
CActorTypeInfo::CModeInformation::~CModeInformation() { delete m_pDetails; }

namespace
{
// A block bounded by its first child: the records from the one after the
// header on, while they are at least as deep as that first one. Every block
// also stays inside its section (deeper than the section's header).
struct CFirstChildBlock
{
    // Building the block moves the parser off the header, so a caller must read the header's value
    // and count before this.
    CFirstChildBlock(CTextFileParser& parser, int sectionBase) : m_Parser(parser), m_SectionBase(sectionBase)
    {
        parser.GetNext();
        m_First = parser.IsDone() ? 0 : parser.Indentation();
    }
    // With a section at depth 1, a MODE at 2 and its first child at 3, the block runs while the
    // depth is 3 or more. The second test covers a header with nothing under it at the end of the
    // section: the next record, at depth 1, sets m_First to 1 and passes the first test, but is
    // not deeper than the section.
    bool Inside() const
    {
        return !m_Parser.IsDone() && m_Parser.Indentation() >= m_First && m_Parser.Indentation() > m_SectionBase;
    }
    CTextFileParser& m_Parser;
    int              m_SectionBase;
    int              m_First;
};

// A count read from the file sizes a table; a damaged count must not ask for
// more room than any type uses. Records past the room are surplus.
constexpr int kMostRecords = 4096;

int RoomFor(const CTextFileParser& parser)
{
    // A count of -1 gives 0 and one of 5000 gives 4096.
    int n = parser.Count();
    return n < 0 ? 0 : (n > kMostRecords ? kMostRecords : n);
}

// Records past the count that sized a table are read over with one warning.
void WarnSurplus(bool& warned, const char* what, int count, const CTextFileParser& parser)
{
    // The caller keeps the flag, one for each table being filled, so each table can warn once.
    if (!warned)
        GameServices::LogWarning("More %s than the %i counted in %s; the rest are left out", what, count,
                                 parser.FileName());
    warned = true;
}

// Entries that the count made room for but no record filled are dropped, so
// that every entry is a record.
template <class T> void DropEmpty(std::vector<T*>& v) { std::erase(v, nullptr); }

// A running game supplies the details object and so can choose its type; without a game the plain
// one is used.
CActorModeDetails* NewModeDetails() { return g_Game ? g_Game->CreateActorModeDetails() : new CActorModeDetails; }
} // namespace

void CActorTypeInfo::ParseAnimations(CTextFileParser& parser)
{
    // The depth and count belong to the section's header, so both are read before GetNext moves
    // on.
    int base  = parser.Indentation();
    int count = RoomFor(parser);
    if (count > 0)
    {
        // The table may hold modes from an earlier section. It stores plain pointers, so those
        // about to be cut off are deleted before the resize: going from 5 modes to a count of 3
        // deletes elements 3 and 4. A count of 0 leaves the table as it is.
        for (size_t i = (size_t)count; i < m_Modes.size(); ++i)
            delete m_Modes[i];
        m_Modes.resize((size_t)count, nullptr);
    }
    size_t modeIndex = 0;
    // Numbering goes on from the files already in the table, so a variation's index is the
    // position of its entry in m_AnimationFiles: with 2 files present, the next ANIM gets 2.
    int    animIndex = (int)m_AnimationFiles.size();
    bool   warned    = false;
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (parser != "MODE")
        {
            parser.GetNext();
            continue;
        }
        if (modeIndex >= m_Modes.size())
        {
            WarnSurplus(warned, "modes", count, parser);
            // Moves past the mode and everything nested in it, so its contents are not taken for
            // records of this section.
            SkipBlock(parser);
            continue;
        }
        if (!m_Modes[modeIndex])
            m_Modes[modeIndex] = new CModeInformation;
        // An entry kept from an earlier section is used again: its name is replaced, and new
        // variations are added after those it has.
        CModeInformation* mode = m_Modes[modeIndex];
        mode->m_Name           = parser.Value();
        // The loop has no step of its own, because each branch below leaves the parser on the next
        // record to look at.
        for (CFirstChildBlock modeBlock(parser, base); modeBlock.Inside();)
        {
            if (parser == "ANIM")
            {
                // One file entry and one variation are added together for each ANIM, which keeps
                // the running index in step. The references below stay valid because neither
                // vector grows again before the next ANIM.
                m_AnimationFiles.emplace_back();
                mode->m_Variations.emplace_back();
                CAnimationStreamFileNames& files = m_AnimationFiles.back();
                CAnimationVariation&       v     = mode->m_Variations.back();
                for (CFirstChildBlock animBlock(parser, base); animBlock.Inside(); parser.GetNext())
                {
                    if (parser == "ANIM_FILE")
                        parser.Get("ANIM_FILE", &files.m_AnimationFile);
                    else if (parser == "MORPH_FILE")
                        parser.Get("MORPH_FILE", &files.m_MorphFile);
                    else if (parser == "FREQ")
                        parser.Get(&v.m_Frequency);
                    else if (parser == "PLAY")
                        parser.GetInteger(&v.m_PlayMode);
                    else if (parser == "SCAL")
                        parser.Get(&v.m_Scale);
                    else
                        GameServices::LogWarning("Skipping '%s' section inside the 'ANIM' chunk", parser.Value());
                }
                // Reached with the parser already on the first record after the ANIM block, so
                // there is no GetNext here.
                v.m_AnimationIndex = animIndex++;
            }
            else if (parser == "PROP")
            {
                // Made at the first PROP; further PROP records of the mode add to the same object.
                if (!mode->m_pDetails)
                    mode->m_pDetails = NewModeDetails();
                // Bounded by the PROP header itself, not by a first child, so an empty PROP reads
                // nothing.
                int propBase = parser.Indentation();
                parser.GetNext();
                while (!parser.IsDone() && parser.Indentation() > propBase)
                {
                    if (!mode->m_pDetails->ParseProperty(parser))
                        parser.NoteFailure("Mode property");
                    parser.GetNext();
                }
            }
            else
            {
                GameServices::LogWarning("Skipping '%s' section inside the 'MODE' chunk", parser.Value());
                parser.GetNext();
            }
        }
        // Counted for accepted modes only; surplus ones leave the loop above with continue.
        modeIndex++;
    }
    DropEmpty(m_Modes);
}

void CActorTypeInfo::ParseUserModes(CTextFileParser& parser)
{
    int n = RoomFor(parser);
    delete[] m_pUserModes;
    // One entry more than the count, zeroed, so that an id of 0 ends the table even when all n
    // names were read.
    m_pUserModes = new CActorModeInfo[(size_t)n + 1]();
    if (!m_pUserModeNames)
        m_pUserModeNames = new CIndexedStringGroup;
    m_pUserModeNames->Clear();
    CDebugI::Print(0, "Loading user modes ...\n");
    // The names are held by number while strings are still being added; the pointers are fetched
    // in a second loop, after Compact has run.
    std::vector<u32> numbers((size_t)n, 0);
    for (int i = 0; i < n; ++i)
    {
        x_std::string name;
        if (parser.GetNext(&name))
        {
            CDebugI::Print(0, "  User mode: %s\n", name.c_str());
            numbers[(size_t)i]   = m_pUserModeNames->Add(name.c_str(), 0);
            // Ids start at 1, because 0 marks the end of the table.
            m_pUserModes[i].m_Id = i + 1;
        }
    }
    m_pUserModeNames->Compact(100, 30);
    // A name that could not be read keeps id 0 and so ends the table there.
    for (int i = 0; i < n; ++i)
        m_pUserModes[i].m_Name = numbers[(size_t)i] ? m_pUserModeNames->String(numbers[(size_t)i]) : nullptr;
    parser.GetNext();
}

void CActorTypeInfo::ParseDefaultAnimationBlendValues(CTextFileParser& parser)
{
    // Each value not named in the block keeps what m_DefaultBlend held before.
    for (CFirstChildBlock block(parser, parser.Indentation()); block.Inside(); parser.GetNext())
    {
        if (parser == "BLND")
            parser.GetInteger(&m_DefaultBlend.m_BlendType);
        else if (parser == "TIME")
            parser.Get(&m_DefaultBlend.m_BlendTime);
        else if (parser == "FNSH")
            parser.GetInteger(&m_DefaultBlend.m_FlagA);
        else
            GameServices::LogWarning("Skipping '%s' section inside the 'Step' (Transition) chunk", parser.Value());
    }
    // Set even if the block was empty. ParseTransitions copies the defaults as it reads each
    // target, so they reach only transitions that come later in the file.
    m_DefaultBlend.m_Present = 1;
}

void CActorTypeInfo::ParseTransitions(CTextFileParser& parser)
{
    int base  = parser.Indentation();
    int count = RoomFor(parser);
    if (count > 0)
    {
        // The same shrinking as in ParseAnimations: entries past the new count are deleted before
        // their pointers are dropped.
        for (size_t i = (size_t)count; i < m_Transitions.size(); ++i)
            delete m_Transitions[i];
        m_Transitions.resize((size_t)count, nullptr);
    }
    size_t i      = 0;
    bool   warned = false;
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (parser != "TRAN")
        {
            parser.GetNext();
            continue;
        }
        if (i >= m_Transitions.size())
        {
            WarnSurplus(warned, "transitions", count, parser);
            SkipBlock(parser);
            continue;
        }
        if (!m_Transitions[i])
            m_Transitions[i] = new CTransition;
        CTransition* t    = m_Transitions[i];
        // Only the mode's name comes from the file; its id starts at 0.
        t->m_FromModeName = parser.Value();
        t->m_FromModeId   = 0;
        // The count is the TRAN record's own, so it is read before the block below moves the
        // parser. Assigning replaces the targets of an entry that is used again. Targets that no
        // To record fills stay as default records; DropEmpty does not look at them.
        t->m_Targets.assign((size_t)RoomFor(parser), CTransition::CBlendTo());
        size_t j             = 0;
        bool   warnedTargets = false;
        for (CFirstChildBlock tranBlock(parser, base); tranBlock.Inside();)
        {
            if (parser != "To")
            {
                GameServices::LogWarning("Skipping '%s' section inside the 'To' (Transition) chunk", parser.Value());
                parser.GetNext();
                continue;
            }
            // Targets past the TRAN's count are read into a scratch record.
            CTransition::CBlendTo scratch;
            if (j >= t->m_Targets.size())
                WarnSurplus(warnedTargets, "transition targets", (int)t->m_Targets.size(), parser);
            CTransition::CBlendTo& to = j < t->m_Targets.size() ? t->m_Targets[j] : scratch;
            to.m_ToModeName           = parser.Value();
            to.m_ToModeId             = 0;
            to.m_AnimationName.clear();
            // The defaults go in first and a Step then overrides what it names: with a default
            // time of 0.2, a Step that gives only BLND keeps 0.2.
            const bool defaults = m_DefaultBlend.m_Present != 0;
            to.m_BlendType      = defaults ? m_DefaultBlend.m_BlendType : 0;
            to.m_BlendTime      = defaults ? m_DefaultBlend.m_BlendTime : 0.0f;
            to.m_FlagA          = defaults ? m_DefaultBlend.m_FlagA : 0;
            to.m_FlagB          = 0;
            for (CFirstChildBlock toBlock(parser, base); toBlock.Inside();)
            {
                if (parser != "Step")
                {
                    parser.GetNext();
                    continue;
                }
                // A target may have several Step records; they write to the same fields, so a
                // later one wins.
                for (CFirstChildBlock stepBlock(parser, base); stepBlock.Inside(); parser.GetNext())
                {
                    if (parser == "BLND")
                        parser.GetInteger(&to.m_BlendType);
                    else if (parser == "TIME")
                        parser.Get(&to.m_BlendTime);
                    else if (parser == "ANIM")
                        parser.Get(&to.m_AnimationName);
                    else if (parser == "FNSH")
                        parser.GetInteger(&to.m_FlagA);
                    else
                        GameServices::LogWarning("Skipping '%s' section inside the 'Step' (Transition) chunk",
                                                 parser.Value());
                }
            }
            // Goes on counting past the table, so each further target also goes to scratch.
            j++;
        }
        i++;
    }
    DropEmpty(m_Transitions);
}

void CActorTypeInfo::ParseMorphs(CTextFileParser& parser)
{
    int base  = parser.Indentation();
    int count = RoomFor(parser);
    if (count > 0)
    {
        for (size_t i = (size_t)count; i < m_Morphs.size(); ++i)
            delete m_Morphs[i];
        m_Morphs.resize((size_t)count, nullptr);
    }
    size_t i      = 0;
    bool   warned = false;
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (parser != "Mrph")
        {
            parser.GetNext();
            continue;
        }
        if (i >= m_Morphs.size())
        {
            WarnSurplus(warned, "morphs", count, parser);
            // The File record is recognised by its name right after the Mrph, whatever its depth.
            // SkipBlock goes by depth and could leave it behind.
            parser.GetNext();
            if (!parser.IsDone() && parser == "File")
                parser.GetNext();
            continue;
        }
        if (!m_Morphs[i])
            m_Morphs[i] = new CMorph;
        m_Morphs[i]->m_Name = parser.Value();
        parser.GetNext();
        // A morph with no File record keeps the file name it had, which is the default for a new
        // entry.
        if (!parser.IsDone() && parser == "File")
        {
            m_Morphs[i]->m_FileName = parser.Value();
            parser.GetNext();
        }
        i++;
    }
    DropEmpty(m_Morphs);
}

int CActorTypeInfo::ParseEventList(CTextFileParser& parser)
{
    // A failed LINK turns this to 0 but the reading goes on, so later links are still added.
    int result = 1;
    int base   = parser.Indentation();
    if (!m_pAnimationLinks)
        m_pAnimationLinks = new CAnimationLinksList;
    // This only reserves room: entries past the count are still added, unlike in the tables above.
    m_pAnimationLinks->reserve((size_t)RoomFor(parser));
    char cleaned[1024] = "";
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (parser == "LINKS")
        {
            CAnimationLinks* entry = new CAnimationLinks;
            // Also fills cleaned, which the warning below uses to name the animation of the latest
            // LINKS record.
            entry->m_AnimationKey  = AnimationKey(parser.Value(), cleaned);
            entry->m_pLinks        = new CLinks;
            m_pAnimationLinks->push_back(entry);
            parser.GetNext();
        }
        else if (parser == "ANIM_TIME" && !m_pAnimationLinks->empty())
        {
            // The time and the links belong to the newest entry, so a LINKS record has to come
            // before its ANIM_TIME and LINK records.
            parser.Get(&m_pAnimationLinks->back()->m_Time);
            parser.GetNext();
        }
        else if (parser == "LINK" && !m_pAnimationLinks->empty())
        {
            // There is no GetNext in this branch: ParseAndAddLinks has to move the parser past
            // what it reads, or this loop would not advance.
            if (!m_pAnimationLinks->back()->m_pLinks->ParseAndAddLinks(parser, CLink::CONTEXT_ACTOR_TYPE))
            {
                result = 0;
                GameServices::LogWarning("Error parsing links for animation %s", cleaned);
            }
        }
        else
            // Records with no entry to go to, and strays, are read over.
            SkipBlock(parser);
    }
    return result;
}

u32 CActorTypeInfo::AnimationKey(const char* fileName, char* cleaned)
{
    // Used when the caller does not want the cleaned name. ParseEventList passes a buffer of the
    // same size.
    char buffer[1024];
    if (!cleaned)
        cleaned = buffer;
    // The key is taken from the cleaned name, so two spellings that clean to the same name share
    // one key.
    CTreeFileManager::CleanFileName(GameServices::DataFileName(fileName), cleaned);
    size_t length = std::strlen(cleaned);
    // An empty name gives the key 0.
    return length ? x_crc32((const unsigned char*)cleaned, (unsigned)length, 0) : 0;
}

void CActorTypeInfo::AddHotPoints(CTextFileParser& parser)
{
    // Taken from the header before GetNext, for the loop that ends the section.
    int base = parser.Indentation();
    parser.GetNext();
    if (!m_pHotPoints)
        m_pHotPoints = new CHotPoints;
    m_pHotPoints->AddByParsing(parser);
    // What is still nested under the section belongs to it, not the type.
    while (!parser.IsDone() && parser.Indentation() > base)
        parser.GetNext();
}

void CActorTypeInfo::SetupHotPoints()
{
    // Gives each collision part that is tied to a bone a hot point of its own, after those read
    // from the file. Each call adds new points, so this must run once per type, when its sections
    // have all been read.
    for (CCollisionPart::CPartInfo& part : m_CollisionParts)
    {
        // -1 means no hot point. It stays so for a part without a bone and for one that no longer
        // fits.
        part.m_HotPoint = -1;
        if (part.m_Bone < 0)
            continue;
        if (!m_pHotPoints)
            m_pHotPoints = new CHotPoints;
        // Taken before Add, when the count is still the index the new point will get: with 3
        // points present the new one is number 3.
        int index = m_pHotPoints->Count();
        if (m_pHotPoints->Add(new CHotPoint(part.m_Bone, part.m_Position)))
            part.m_HotPoint = (s8)index;
        else
            GameServices::LogWarning("More than %i hot points in %s; collision part '%s' follows no bone",
                                     (int)CHotPoints::MAX_HOT_POINTS, Name(), part.m_Name.c_str());
    }
    // Rebuilt from nothing once the parts' points are in, so entry i describes hot point i. A type
    // without hot points ends up with an empty table.
    m_HotPointResources.clear();
    if (!m_pHotPoints)
        return;
    m_HotPointResources.resize((size_t)m_pHotPoints->Count());
    for (int i = 0; i < m_pHotPoints->Count(); ++i)
    {
        const CHotPoint&   hp = (*m_pHotPoints)[i];
        CHotPointResource& r  = m_HotPointResources[(size_t)i];
        r.m_Bone              = hp.m_Bone;
        r.m_Position          = hp.m_Position;
        r.m_Orientation       = hp.m_Orientation;
    }
}

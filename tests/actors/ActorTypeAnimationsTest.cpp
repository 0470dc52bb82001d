/*
 * Parses actor type text about animations and checks the tables that come out: modes and their
 * variations, blend transitions, morphs, user modes and timed links. Each text is read through
 * TypesFromText, which yields the type in two forms, and a loop runs the same checks on each.
 * Warnings are gathered by a PrintCapture made before the types, so a fault written once in the
 * text is expected twice in the count. The brackets after a tag give the number of records that
 * follow, and the last test covers texts where that number is wrong.
 */
#include "ActorAnimationSupport.h"
#include "ActorTestSupport.h"
#include "actors/ActorMode.h"
#include "actors/ActorModeDetails.h"
#include "links/TimeEvents.h"

#include <gtest/gtest.h>
#include <string>

// A variation holds an index into one file table that belongs to the type and runs on from mode to
// mode. Idle uses entries 0 and 1, so Walk starts at 2.
TEST(ActorTypeAnimations, ModesGiveVariationsNumberedAcrossTheSection)
{
    TypesFromText types(R"(*Modes[2] = {
      *MODE = "Idle" { *ANIM = { *ANIM_FILE = "i1.anm" *MORPH_FILE = "i1.mrf" *FREQ = 2.0 *PLAY = 1 *SCAL = 0.5 }
                       *ANIM = { *ANIM_FILE = "i2.anm" } }
      *MODE = "Walk" { *ANIM = { *ANIM_FILE = "w1.anm" } *ANIM = { *ANIM_FILE = "w2.anm" }
                       *PROP = { *m_f = 1 } *PROP = { *m_pc = 2 } }
    })");
    for (CActorTypeInfo* t : types.forms)
    {
        ASSERT_EQ(t->m_Modes.size(), 2u);
        ASSERT_EQ(t->m_AnimationFiles.size(), 4u);
        const char* files[] = {"i1.anm", "i2.anm", "w1.anm", "w2.anm"};
        for (int i = 0; i < 4; ++i)
            EXPECT_STREQ(t->m_AnimationFiles[(size_t)i].m_AnimationFile.c_str(), files[i]);
        EXPECT_STREQ(t->m_AnimationFiles[0].m_MorphFile.c_str(), "i1.mrf");
        const auto& idle = t->m_Modes[0]->m_Variations;
        const auto& walk = t->m_Modes[1]->m_Variations;
        ASSERT_EQ(idle.size(), 2u);
        ASSERT_EQ(walk.size(), 2u);
        EXPECT_EQ(idle[0].m_AnimationIndex, 0);
        EXPECT_EQ(idle[1].m_AnimationIndex, 1);
        EXPECT_EQ(walk[0].m_AnimationIndex, 2);
        EXPECT_EQ(walk[1].m_AnimationIndex, 3);
        EXPECT_FLOAT_EQ(idle[0].m_Frequency, 2.0f);
        EXPECT_EQ(idle[0].m_PlayMode, 1);
        EXPECT_FLOAT_EQ(idle[0].m_Scale, 0.5f);
        // Defaults of an ANIM without its keys.
        EXPECT_FLOAT_EQ(idle[1].m_Frequency, 0.0f);
        EXPECT_EQ(idle[1].m_PlayMode, 0);
        EXPECT_FLOAT_EQ(idle[1].m_Scale, 1.0f);
        // Two PROP blocks fill one details object.
        ASSERT_NE(t->m_Modes[1]->m_pDetails, nullptr);
        // m_f comes from the first PROP and m_pc from the second, so a second block that started a
        // fresh object would lose the flag. The text writes 1 and 2, but both fields are expected
        // to be 1.
        EXPECT_EQ(t->m_Modes[1]->m_pDetails->m_Flags, 1);
        EXPECT_EQ(t->m_Modes[1]->m_pDetails->m_Controller, 1);
        // A mode without a PROP gets no details object, so code that uses the pointer has to allow
        // for null.
        EXPECT_EQ(t->m_Modes[0]->m_pDetails, nullptr);
    }
}

TEST(ActorTypeAnimations, UnknownRecordsInsideBlocksAreSkippedWithTheirValue)
{
    // Has to exist before the types, because the warnings are printed while they are being built.
    PrintCapture  printed; // once for each form
    TypesFromText types(R"(*Modes[1] = { *MODE = "Idle" { *ANIM = { *SPEED = "fast" } *WHAT = "odd" } }
      *Deft = { *BLND = 1 *HUE = "red" }
      *Trns[1] = { *TRAN[1] = "Idle" { *Mystery = "m" *To = "Walk" { *Step = { *COLOR = "blue" } } } })");
    // The message quotes the value of the unknown record, not its tag: SPEED appears as 'fast'.
    EXPECT_EQ(printed.Count("Skipping 'fast' section inside the 'ANIM' chunk"), 2);
    EXPECT_EQ(printed.Count("Skipping 'odd' section inside the 'MODE' chunk"), 2);
    // HUE stands in the Deft block, yet the message names Step. Only the value tells it apart from
    // the COLOR record in a real Step.
    EXPECT_EQ(printed.Count("Skipping 'red' section inside the 'Step' (Transition) chunk"), 2);
    EXPECT_EQ(printed.Count("Skipping 'm' section inside the 'To' (Transition) chunk"), 2);
    EXPECT_EQ(printed.Count("Skipping 'blue' section inside the 'Step' (Transition) chunk"), 2);
    for (CActorTypeInfo* t : types.forms)
        ASSERT_EQ(t->m_Transitions.size(), 1u);
}

TEST(ActorTypeAnimations, TargetsTakeTheDefaultsReadBeforeThem)
{
    TypesFromText types(R"(*Trns[1] = { *TRAN[1] = "Idle" { *To = "Early" } }
      *Deft = { *BLND = 2 *TIME = 0.25 *FNSH = 1 }
      *Trns[1] = { *TRAN[2] = "Walk" { *To = "Run" { *Step = { *BLND = 3 } *Step = { *TIME = 0.75 *ANIM = "blend.anm" } }
                                       *To = "Idle" } })");
    for (CActorTypeInfo* t : types.forms)
    {
        EXPECT_EQ(t->m_DefaultBlend.m_Present, 1);
        ASSERT_EQ(t->m_Transitions.size(), 1u);
        // The second section re-read the table's first entry.
        const CActorTypeInfo::CTransition& walk = *t->m_Transitions[0];
        EXPECT_STREQ(walk.m_FromModeName.c_str(), "Walk");
        // The number in TRAN[2] counts targets and does not choose a slot: Walk carries it and
        // still lands in entry 0.
        ASSERT_EQ(walk.m_Targets.size(), 2u);
        const auto& run = walk.m_Targets[0];
        EXPECT_STREQ(run.m_ToModeName.c_str(), "Run");
        // Run starts from the defaults 2, 0.25 and 1. The first Step changes the blend to 3, the
        // second sets the time to 0.75 and names an animation, and the flag stays 1 because
        // neither Step writes it.
        EXPECT_EQ(run.m_BlendType, 3);
        EXPECT_FLOAT_EQ(run.m_BlendTime, 0.75f);
        EXPECT_EQ(run.m_FlagA, 1);
        EXPECT_STREQ(run.m_AnimationName.c_str(), "blend.anm");
        const auto& idle = walk.m_Targets[1];
        // Idle has no Step, so it shows the defaults unchanged. It also shows that the Steps of
        // Run, read just before, did not write back into them.
        EXPECT_EQ(idle.m_BlendType, 2);
        EXPECT_FLOAT_EQ(idle.m_BlendTime, 0.25f);
    }
    // With no Deft block in the text, a target falls back to zero for blend, time and flag.
    TypesFromText before(R"(*Trns[1] = { *TRAN[1] = "Idle" { *To = "Walk" } })");
    for (CActorTypeInfo* t : before.forms)
    {
        const auto& to = t->m_Transitions[0]->m_Targets[0];
        EXPECT_EQ(to.m_BlendType, 0);
        EXPECT_FLOAT_EQ(to.m_BlendTime, 0.0f);
        EXPECT_EQ(to.m_FlagA, 0);
    }
}

TEST(ActorTypeAnimations, UserModesMorphsAndTimedLinks)
{
    TypesFromText types(R"(*UserModes[3] = { "Idle", "Walk", "Run" }
      *MMDS[2] = { *Mrph = "Smile" *File = "smile.mrf" *Mrph = "Frown" }
      *Link_Lists[2] = { *LINKS = "" *ANIM_TIME = 2.5 *LINKS = "$/Anims/Walk.anm" *ANIM_TIME = 1.0 })");
    for (CActorTypeInfo* t : types.forms)
    {
        const CActorModeInfo* rows = t->m_pUserModes;
        ASSERT_NE(rows, nullptr);
        const char* names[] = {"Idle", "Walk", "Run"};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(rows[i].m_Id, i + 1);
            EXPECT_STREQ(rows[i].m_Name, names[i]);
            EXPECT_EQ(rows[i].m_Setup, nullptr);
            EXPECT_EQ(rows[i].m_Priority, 0);
        }
        // Three names give four rows, and the last one has id 0 to end the table. That is why the
        // ids of real rows count from 1.
        EXPECT_EQ(rows[3].m_Id, 0);

        ASSERT_EQ(t->m_Morphs.size(), 2u);
        EXPECT_STREQ(t->m_Morphs[0]->m_FileName.c_str(), "smile.mrf");
        EXPECT_STREQ(t->m_Morphs[1]->m_Name.c_str(), "Frown");
        // Frown has no File record of its own, and the one given for Smile must not carry over.
        EXPECT_STREQ(t->m_Morphs[1]->m_FileName.c_str(), "");
        // Morph names are matched without regard to case.
        EXPECT_EQ(t->GetMorphIndex("FROWN"), 1);

        ASSERT_NE(t->m_pAnimationLinks, nullptr);
        ASSERT_EQ(t->m_pAnimationLinks->size(), 2u);
        EXPECT_EQ((*t->m_pAnimationLinks)[0]->m_AnimationKey, 0u); // the actor's own clock
        EXPECT_FLOAT_EQ((*t->m_pAnimationLinks)[0]->m_Time, 2.5f);
        // The file writes the path with capitals and the test does not, so equal keys show that
        // case plays no part in the key.
        EXPECT_EQ((*t->m_pAnimationLinks)[1]->m_AnimationKey, CActorTypeInfo::AnimationKey("$/anims/walk.anm"));
        EXPECT_NE((*t->m_pAnimationLinks)[1]->m_AnimationKey, 0u);
    }
}

// The counts size the tables: records past them are left out with a
// warning, and entries no record filled are dropped.
TEST(ActorTypeAnimations, RecordsPastTheirCountsAreLeftOut)
{
    PrintCapture  printed;
    TypesFromText types(R"(*Modes[1] = { *MODE = "A" { *ANIM = { *ANIM_FILE = "a.anm" } } *MODE = "B" { *ANIM = { } } }
      *Trns[1] = { *TRAN[1] = "A" { *To = "B" { *Step = { *BLND = 2 } } *To = "C" { *Step = { *BLND = 1 } } } *TRAN[1] = "B" { *To = "A" } }
      *MMDS[1] = { *Mrph = "One" *File = "1.mrf" *Mrph = "Two" *File = "2.mrf" }
      *Link_Lists[1] = { *ANIM_TIME = 3.0 *Stray = 1 }
      *Actor_Mesh = "after.geo")");
    for (CActorTypeInfo* t : types.forms)
    {
        ASSERT_EQ(t->m_Modes.size(), 1u);
        EXPECT_STREQ(t->m_Modes[0]->m_Name.c_str(), "A");
        // The refused mode B must not leave an entry for its ANIM in the shared file table.
        EXPECT_EQ(t->m_AnimationFiles.size(), 1u);
        ASSERT_EQ(t->m_Transitions.size(), 1u);
        // Target C is dropped together with the Step inside it, so its blend cannot end up on B.
        ASSERT_EQ(t->m_Transitions[0]->m_Targets.size(), 1u);
        EXPECT_STREQ(t->m_Transitions[0]->m_Targets[0].m_ToModeName.c_str(), "B");
        ASSERT_EQ(t->m_Morphs.size(), 1u);
        EXPECT_STREQ(t->m_Morphs[0]->m_FileName.c_str(), "1.mrf");
        // ANIM_TIME with no LINKS before it has no entry to fill. The list is still made, but the
        // one place counted for it is dropped.
        EXPECT_TRUE(t->m_pAnimationLinks->empty());
        EXPECT_STREQ(t->m_MeshFileName.c_str(), "after.geo"); // reading went on
    }
    EXPECT_EQ(printed.Count("More modes than the 1 counted"), 2);
    EXPECT_EQ(printed.Count("More transitions than the 1 counted"), 2);
    EXPECT_EQ(printed.Count("More transition targets than the 1 counted"), 2);
    EXPECT_EQ(printed.Count("More morphs than the 1 counted"), 2);

    // Here the counts are larger than the records, up to 60000 transitions with none written. The
    // loop checks that the modes and morphs shrink to what was read.
    TypesFromText roomy(R"(*Modes[3] = { *MODE = "Only" } *MMDS[4] = { *Mrph = "M" } *Trns[60000] = { })");
    for (CActorTypeInfo* t : roomy.forms)
    {
        EXPECT_EQ(t->m_Modes.size(), 1u);
        EXPECT_EQ(t->m_Morphs.size(), 1u);
    }
}

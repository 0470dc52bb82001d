/*
 * Checks the "_mat", "_mtt", "_fog", "_csp" and "_smo" link events by the state they leave on the
 * target actor, its level or the audio driver. Table rows hold property text that Make turns into
 * an event; the event is applied and the result compared with the row, mostly once from plain and
 * once from compiled text. A recording mesh and a recording driver note the calls that reach them,
 * so order and arguments can be checked too. Narrations() has to hand over only what was said
 * since it was last read, because the loops expect exact lists on each pass. The driver sits
 * behind a global pointer, which must be null again when a test ends.
 */
#include "EventTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/channels/ActorChannels.h"
#include "audio/RIVUDU.h"
#include "debug/DebugSettings.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "links/events/SoundSettingEvents.h"
#include "render/ActorDrawInfo.h"
#include "render/Geometry.h"
#include "render/Mesh.h"

#include <cmath>
#include <limits>

namespace
{
// A mesh with one material, "glass" (local index 2); it records each held
// frame with the visibility its actor had for the material at that moment.
class MaterialMesh : public CMesh
{
public:
    explicit MaterialMesh(const CActor& owner) : m_Owner(owner) {}
    void Render(const matrix4*) override {}
    // The match is exact and case-sensitive; -1 tells the event that the mesh has no such
    // material.
    int  GetLocalMaterialIndexByName(const char* name) const override { return std::string(name) == "glass" ? 2 : -1; }
    // Reads the owner's material changes at the moment of the call, so the recorded text shows
    // whether the visibility was set before the frame was held.
    void SetMaterialPlayAndHoldAtFrame(int material, int frame) override
    {
        // "none" stays when no change is listed for the material. Otherwise to_string gives six
        // decimals, so 0.25 becomes "0.250000" and is cut to "0.25".
        std::string visibility = "none";
        if (m_Owner.m_pDrawInfo && m_Owner.m_pDrawInfo->m_pMaterialChanges)
            for (const CMaterialChange& c : *m_Owner.m_pDrawInfo->m_pMaterialChanges)
                if (c.m_MaterialIndex == material)
                    visibility = std::to_string(c.m_Visibility).substr(0, 4);
        held.push_back(std::to_string(material) + "@" + std::to_string(frame) + " seen " + visibility);
    }

    // Held by reference, so the actor must still exist whenever a frame is held.
    const CActor&            m_Owner;
    std::vector<std::string> held;
};

// Answers one default instance, for object 3, and the variance result the
// test sets.
class RecordingDriver : public AudioDriver
{
public:
    // The address of the member serves as an opaque handle; SetInstanceVariance checks that the
    // same address comes back. Any id other than 3 has no instance.
    void* DefaultAudioInstance(int id) override { return id == 3 ? &instance : nullptr; }
    int   SetInstanceVariance(void* handle, int index, int value) override
    {
        EXPECT_EQ(handle, &instance);
        variances.push_back({index, value});
        return result;
    }
    int                              instance = 0;
    int                              result   = 0;
    std::vector<std::pair<int, int>> variances;
};

// Gives null when the actor has no such record, since the cast leaves a null pointer null.
const CActorMaterialTypes* FindTypes(const CActor& actor)
{
    return static_cast<const CActorMaterialTypes*>(
        actor.FindBehaviour(CActorBehaviour::KIND_RECORD, CActorMaterialTypes::m_Id));
}

// Installs a driver for the test's lifetime.
struct InstalledDriver
{
    // The destructor sets the pointer to null rather than to an earlier driver, so two of these
    // must not overlap: the end of one would also uninstall the other. The pointer is cleared
    // before the driver member is destroyed.
    InstalledDriver() { AudioDriver::DriverPointer = &driver; }
    ~InstalledDriver() { AudioDriver::DriverPointer = nullptr; }
    RecordingDriver driver;
};
} // namespace

// In "A", bit 1 sets the visibility from "Al" and bit 2 holds the frame "fn". With A = 3 both
// happen, visibility first, which the mesh records as "2@7 seen 0.25". With A = 2 no change is
// listed, so it records "seen none". An unknown or absent name warns and changes nothing, yet is
// still narrated.
TEST_F(EventTest, MaterialVisibilityThenHeldFrame)
{
    struct Case
    {
        const char* keys;
        const char* name;
        std::string held;       // what the mesh was asked to hold, "" none
        float       visibility; // of material 2 afterwards, -1 unchanged
        bool        missing;
    };
    const Case cases[] = {
        {"*MN = \"glass\" *A = 3 *Al = 0.25 *fn = 7", "glass", "2@7 seen 0.25", 0.25f, false},
        {"*MN = \"glass\" *A = 1 *Al = 0.5 *fn = 7", "glass", "", 0.5f, false},
        {"*MN = \"glass\" *A = 2 *fn = 4", "glass", "2@4 seen none", -1.0f, false},
        {"*MN = \"glass\" *A = 0", "glass", "", -1.0f, false},
        {"*MN = \"steel\" *A = 3 *Al = 0.5", "steel", "", -1.0f, true},
        {"*A = 3", "", "", -1.0f, true},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            CActor        target;
            MaterialMesh* mesh     = new MaterialMesh(target);
            CGeometry*    geometry = new CGeometry(&target, "fake.geo", nullptr, 1);
            geometry->ReplaceMesh(mesh);
            target.SetGeometry(geometry);
            CRunTimeWarningsDebugMenu::Clear();
            // Must exist before the event is applied, or the warning would not be captured.
            PrintCapture printed;
            Make("_mat", k.keys, compiled)->Apply(nullptr, &target, &target);

            EXPECT_EQ(mesh->held, k.held.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.held})
                << k.keys;
            // The list of changes should exist only when bit 1 was set and the material was found;
            // the -1 in a row stands for no list at all.
            const bool changed = target.m_pDrawInfo && target.m_pDrawInfo->m_pMaterialChanges;
            EXPECT_EQ(changed, k.visibility >= 0.0f) << k.keys;
            if (changed && k.visibility >= 0.0f)
            {
                EXPECT_EQ(target.m_pDrawInfo->m_pMaterialChanges->at(0).m_Visibility, k.visibility) << k.keys;
            }
            const std::string name = k.name;
            EXPECT_EQ(printed.Count("Material change: '" + name + "' not found"), k.missing ? 1 : 0) << k.keys;
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Material " + name}) << k.keys;
        }

    // Without a mesh no material is found.
    CActor       bare;
    PrintCapture printed;
    CRunTimeWarningsDebugMenu::Clear();
    Make("_mat", "*MN = \"glass\" *A = 3")->Apply(nullptr, &bare, &bare);
    EXPECT_EQ(printed.Count("Material change: 'glass' not found"), 1);
    EXPECT_EQ(bare.m_pDrawInfo, nullptr);
}

// A second event overwrites the mask in the same record. If it merged instead, 5 and the top bit
// would give 0x80000005.
TEST_F(EventTest, MaterialTypesReplaceTheMask)
{
    for (bool compiled : {false, true})
    {
        CActor target;
        Make("_mtt", "*M = 5", compiled)->Apply(nullptr, &target, &target);
        const CActorMaterialTypes* types = FindTypes(target);
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->m_MaterialTypes, 5u);
        // The lowest signed 32-bit number has only its top bit set, so this also shows that the
        // sign bit survives parsing in both forms and arrives as 0x80000000.
        Make("_mtt", "*M = -2147483648", compiled)->Apply(nullptr, &target, &target);
        EXPECT_EQ(FindTypes(target), types);
        EXPECT_EQ(types->m_MaterialTypes, 0x80000000u);
        EXPECT_EQ(Narrations(), (std::vector<std::string>{"Material types", "Material types"}));
    }
}

// "A" is a set of bits. Bits 1, 2 and 4 replace, add and remove the flags in "f_f", in that order:
// A = 7 with f_f = 4 gives 4, then 4, then 0. Bits 8 and 16 choose the begin and end distance, but
// with both set only the end changes. Bits 32 and 64 set the thickness and the colour.
TEST_F(EventTest, FogBitsChangeFlagsAtOnceAndDesiredValues)
{
    // The level's fog before each case: flags 3, distances 10 to 50,
    // thickness 1, white.
    struct Case
    {
        const char* keys;
        u32         flags;
        // The test never sets the desired thickness, so 0 here is a new fog's own value, left
        // alone unless bit 32 is set.
        float       desiredBegin, desiredEnd, desiredThickness;
        u32         desiredColour;
    };
    const u32  white   = 0xFFFFFFFFu;
    const Case cases[] = {
        {"*A = 0 *f_f = 4 *f_t = 3.0", 3, 10, 50, 0, white},
        {"*A = 1 *f_f = 4", 4, 10, 50, 0, white},
        {"*A = 2 *f_f = 4", 7, 10, 50, 0, white},
        {"*A = 4 *f_f = 2", 1, 10, 50, 0, white},
        {"*A = 6 *f_f = 4", 3, 10, 50, 0, white},
        {"*A = 7 *f_f = 4", 0, 10, 50, 0, white},
        {"*A = 8 *f_bd = 5.0 *f_ed = 90.0", 3, 5, 50, 0, white},
        {"*A = 16 *f_bd = 5.0 *f_ed = 90.0", 3, 10, 90, 0, white},
        {"*A = 24 *f_bd = 5.0 *f_ed = 90.0", 3, 10, 90, 0, white},
        {"*A = 32 *f_t = 3.0", 3, 10, 50, 3, white},
        {"*A = 64 *f_c = 2134908944", 3, 10, 50, 0, 0x7F402010u},
        {"*A = 127 *f_f = 8 *f_bd = 5.0 *f_ed = 90.0 *f_t = 2.0 *f_c = 255", 0, 10, 90, 2, 0x000000FFu},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            // Hides the fixture's level, so that each case starts from a new fog.
            CLevel  level;
            CActor* target = new CActor;
            level.AddActor(target, nullptr);
            CFog& fog = level.m_Properties.m_Fog;
            fog.SetFlags(3);
            // Current and desired distances start equal, so a row that differs from 10 or 50 can
            // only come from the event.
            fog.m_StartDistance = fog.m_DesiredStartDistance = 10.0f;
            fog.m_EndDistance = fog.m_DesiredEndDistance = 50.0f;

            Make("_fog", k.keys, compiled)->Apply(nullptr, target, target);
            EXPECT_EQ(fog.m_Flags, k.flags) << k.keys;
            EXPECT_EQ(fog.m_DesiredStartDistance, k.desiredBegin) << k.keys;
            EXPECT_EQ(fog.m_DesiredEndDistance, k.desiredEnd) << k.keys;
            EXPECT_EQ(fog.m_DesiredThickness, k.desiredThickness) << k.keys;
            EXPECT_EQ(fog.m_DesiredColor.GetU32(), k.desiredColour) << k.keys;
            // The blended values themselves wait for the fog's update.
            EXPECT_EQ(fog.m_StartDistance, 10.0f) << k.keys;
            EXPECT_EQ(fog.m_EndDistance, 50.0f) << k.keys;
            EXPECT_EQ(fog.m_Thickness, 1.0f) << k.keys;
            EXPECT_EQ(fog.m_Color.GetU32(), white) << k.keys;
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Fog"}) << k.keys;
        }

    // A target in no level changes nothing.
    CActor loose;
    Make("_fog", "*A = 1 *f_f = 4")->Apply(nullptr, &loose, &loose);
    EXPECT_TRUE(Narrations().empty());
}

// Each update moves a value 6 percent of the way to its desired one. The thickness goes from 1
// towards 3, giving 1.12 after one frame, and red goes from 1 towards 0, giving 0.94.
TEST_F(EventTest, FogThicknessBlendsFrameByFrame)
{
    CLevel  level;
    CActor* target = new CActor;
    level.AddActor(target, nullptr);
    CFog& fog = level.m_Properties.m_Fog;
    // 96 is 32 + 64, so only thickness and colour are set. The colour is 0x7F000000: black with an
    // alpha of 0x7F, which the final check shows is not taken over.
    Make("_fog", "*A = 96 *f_t = 3.0 *f_c = 2130706432")->Apply(nullptr, target, target); // black
    fog.Update();
    EXPECT_FLOAT_EQ(fog.m_Thickness, 1.0f + 2.0f * 0.06f);
    EXPECT_FLOAT_EQ(fog.m_Red, 0.94f);
    // 0.94 of 255 is 239.7, which is rounded to 240.
    EXPECT_EQ(fog.m_Color.r, 240);
    EXPECT_EQ(fog.m_EndDistance, 94.0f); // a fresh fog heads for its desired end of 0
    for (int frame = 0; frame < 300; frame++)
        fog.Update();
    // After 301 updates the remaining gap is 2 times 0.94 to the power 301, far below the
    // tolerance.
    EXPECT_NEAR(fog.m_Thickness, 3.0f, 1e-4f);
    // The bytes reach black before the floats snap, so the alpha stays.
    EXPECT_EQ(fog.m_Color.GetU32(), 0xFF000000u);
}

// The event looks up the instance for "Id" and passes "Vr" and "Vl" to the driver. A negative
// answer prints a warning with the code and suppresses the narration; 0 and 1 print none. An id
// without an instance, such as 5, ends silently before the driver is called.
TEST_F(EventTest, SoundPropertyVariances)
{
    struct Case
    {
        const char* keys;
        int         result;
        bool        narrate;
        bool        called;
        const char* warning;   // "" none
        const char* narration; // "" none
    };
    const Case cases[] = {
        {"*Id = 3 *Vr = 2 *Vl = 7", 0, true, true, "", "Change sound property: ID=3; Var=2; Val=7"},
        {"*Id = 3 *Vr = 2 *Vl = 7", 1, false, true, "", ""},
        {"*Id = 3 *Vr = 9 *Vl = -1", -4, true, true,
         "Cound not Change sound property: ID=3; Var=9; Val=-1 (return code = -4)", ""},
        {"*Id = 5 *Vr = 2 *Vl = 7", 0, true, false, "", ""},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            InstalledDriver installed;
            installed.driver.result           = k.result;
            DebugSettings::Narrative.m_Sounds = k.narrate;
            CRunTimeWarningsDebugMenu::Clear();
            PrintCapture printed;
            CActor       target;
            Make("_csp", k.keys, compiled)->Apply(nullptr, &target, &target);
            EXPECT_EQ(installed.driver.variances.size(), k.called ? 1u : 0u) << k.keys;
            EXPECT_EQ(printed.Count("Cound not"), *k.warning ? 1 : 0) << k.keys;
            if (*k.warning)
            {
                EXPECT_EQ(printed.Count(k.warning), 1) << k.keys;
            }
            EXPECT_EQ(Narrations(), *k.narration ? std::vector<std::string>{k.narration} : std::vector<std::string>{})
                << k.keys;
            // Reading the narrations must leave the recorder empty, as the next case compares the
            // whole list.
            EXPECT_EQ(recorder.narrations.size(), 0u);
        }
    // This setting is global and the last row leaves it on, so it is turned off for the code that
    // follows.
    DebugSettings::Narrative.m_Sounds = false;

    // The driver's answer for a variance: none without a driver, -1 for no
    // instance.
    int instance = 0;
    // Relies on the loop's last InstalledDriver having cleared the global pointer when it went out
    // of scope.
    EXPECT_EQ(RIVUDU_SetInstanceVariance(&instance, 1, 1), 0);
    InstalledDriver installed;
    EXPECT_EQ(RIVUDU_SetInstanceVariance(nullptr, 1, 1), -1);
    EXPECT_TRUE(installed.driver.variances.empty());
}

// "Fnc" 0 takes the mode from "M", 1 to 5 read that cell of the level calculator's memory, and 6
// keeps the driver's own mode. Fractions are cut towards zero, so 1.7 gives 1 and -0.5 gives 0.
// Values outside 0 to 2 and other "Fnc" numbers give 2, while a NaN gives 0.
TEST_F(EventTest, SoundModeConfigurations)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* keys;
        float       memory; // of the memory "Fnc" names, when 1 to 5
        s32         configuration;
        u8          headphones;
    };
    const Case cases[] = {
        {"", 0, 2, 0},
        {"*Fnc = 0 *M = 5", 0, 2, 0},
        {"*Fnc = 0 *M = -1", 0, 2, 0},
        {"*M = 0 *HpA = 1", 0, 0, 1},
        {"*M = 1", 0, 1, 0},
        {"*Fnc = 2", 1.7f, 1, 0},
        {"*Fnc = 1 *M = 0", -0.5f, 0, 0},
        {"*Fnc = 3", 3e38f, 2, 0},
        {"*Fnc = 4", -3e38f, 2, 0},
        {"*Fnc = 5", nan, 0, 0},
        {"*Fnc = 6", 0, 0, 0}, // the driver's own, set to mono below
        {"*Fnc = 7 *M = 1", 0, 2, 0},
        {"*Fnc = -1 *M = 1", 0, 2, 0},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            InstalledDriver installed;
            // Starts from mono with headphones on, so that rows expecting another mode or
            // headphones off show that the event really wrote to the driver.
            installed.driver.m_SpeakerConfig = SPEAKERCONFIG_MONO;
            installed.driver.m_HeadPhones    = 1;
            CLevel  level;
            CActor* target = new CActor;
            level.AddActor(target, nullptr);
            CCalculator& calculator = ActorChannels::LevelCalculator(*target);
            for (float& m : calculator.m_Memory)
                m = 0.0f;
            std::unique_ptr<CLinkEvent> e   = Make("_smo", k.keys, compiled);
            // The function is read back from the parsed event, so the memory cell is filled only
            // when the index is 1 to 5. This has to happen before Apply reads it.
            const int                   fnc = static_cast<CLinkEventToSetSoundMode*>(e.get())->m_Function;
            if (fnc >= 1 && fnc <= 5)
                calculator.m_Memory[fnc] = k.memory;
            e->Apply(nullptr, target, target);
            EXPECT_EQ(installed.driver.m_SpeakerConfig, k.configuration) << k.keys;
            EXPECT_EQ(installed.driver.m_HeadPhones, k.headphones) << k.keys;
            EXPECT_TRUE(Narrations().empty());
        }

    // A target in no level changes nothing; without a driver "Fnc" 6 names
    // surround.
    InstalledDriver installed;
    CActor          loose;
    Make("_smo", "*M = 0")->Apply(nullptr, &loose, &loose);
    // A new driver starts in stereo; had the event acted, "M" 0 would have made it mono.
    EXPECT_EQ(installed.driver.m_SpeakerConfig, SPEAKERCONFIG_STEREO);
    // Cleared by hand while the driver object is still alive; its destructor will merely set null
    // again.
    AudioDriver::DriverPointer             = nullptr;
    std::unique_ptr<CLinkEvent> driverMode = Make("_smo", "*Fnc = 6");
    EXPECT_EQ(static_cast<CLinkEventToSetSoundMode*>(driverMode.get())->Configuration(loose), 2);
}

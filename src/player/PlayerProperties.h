// The player's property record: the camera framing and the special-attack
// camera sets, read from the player's type. The player keeps a current and a
// default copy; link events write the current one.
#pragma once

#include "base/x_types.h"

struct CProperty;
class CTextFileParser;

class CPlayerProperties
{
public:
    // Which playable character a player is, or a switch between them.
    enum PlayerType : s32
    {
        PLAYER_FIRST  = 0,
        PLAYER_SECOND = 1,
        PLAYER_SWITCH = 2,
    };

    // The float keys, in the order of their names in Name().
    enum Key
    {
        MCD,
        CBS,
        CAMP,
        CWB,
        CLAS,
        MCO,
        MCA,
        CRR,
        TJBO,
        TJYO,
        TJLO,
        TJLY,
        TJLL,
        TJLB,
        TJPB,
        SART,
        SAMD,
        SAYO,
        SALO,
        SABS,
        TCXO,
        TCYO,
        TCZO,
        TCLX,
        TCLY,
        TCLZ,
        TCBR,
        TCRS,
        TCFV,
        FLXO,
        FLYO,
        FLZO,
        FLLX,
        FLLY,
        FLLZ,
        FLBR,
        FLRS,
        FLFV,
        CHD,
        CVD,
        CYO,
        CXO,
        CCBS,
        CCHP,
        CCVP,
        CCFP,
        CFSD,
        CFED,
        CFFA,
        CFOV,
        CAAS,
        // The eight special-attack camera sets: GX, GY, GZ, LX, LY, LZ, GB,
        // GR, GF, each with a digit and A or B.
        GUN_FU_FIRST,
        GUN_FU_ROLES = 9,
        GUN_FU_SETS  = 16,
        KEY_COUNT    = GUN_FU_FIRST + GUN_FU_ROLES * GUN_FU_SETS,
    };

    CPlayerProperties();

    float Get(Key key) const { return m_Values[key]; }
    void  Set(Key key, float value) { m_Values[key] = value; }
    // The key of camera kind 3 to 18's role (0 to 8), e.g. GX0A for (3, 0).
    static Key         GunFuKey(int kind, int role);
    static const char* Name(Key key);
    bool               ParseProperty(CTextFileParser& parser);

    f32 m_Values[KEY_COUNT];
    s32 m_SideProbeSteps;         // "NRC"
    f32 m_FirstPersonHeight;      // of the first-person camera set-up
    f32 m_MinimumDisplacement[2]; // horizontal, vertical
    f32 m_MaximumDisplacement[2];
};

/*
 * Keeps the player's float settings in one array and ties each slot to a text key. A table built
 * on first use composes the names and records each value's byte offset, and both the parser and
 * Name() read that table. The constructor fills in defaults, so a key that the type's text leaves
 * out keeps a usable value.
 */
#include "player/PlayerProperties.h"

#include "data/TextFileParser.h"

#include <cstddef>
#include <cstdio>

namespace
{
// These must stand in the order of the Key enum, because the position alone links a name to its
// value.
const char* const kNames[CPlayerProperties::GUN_FU_FIRST] = {
    "MCD",  "CBS",  "CAMP", "CWB",  "CLAS", "MCO",  "MCA",  "CRR",  "TJBO", "TJYO", "TJLO", "TJLY", "TJLL",
    "TJLB", "TJPB", "SART", "SAMD", "SAYO", "SALO", "SABS", "TCXO", "TCYO", "TCZO", "TCLX", "TCLY", "TCLZ",
    "TCBR", "TCRS", "TCFV", "FLXO", "FLYO", "FLZO", "FLLX", "FLLY", "FLLZ", "FLBR", "FLRS", "FLFV", "CHD",
    "CVD",  "CYO",  "CXO",  "CCBS", "CCHP", "CCVP", "CCFP", "CFSD", "CFED", "CFFA", "CFOV", "CAAS",
};
const char* const kGunFuRoles[CPlayerProperties::GUN_FU_ROLES] = {"GX", "GY", "GZ", "LX", "LY", "LZ", "GB", "GR", "GF"};

// Every key's name and its property row, built once.
struct CTable
{
    CTable()
    {
        for (int i = 0; i < CPlayerProperties::KEY_COUNT; i++)
        {
            if (i < CPlayerProperties::GUN_FU_FIRST)
                std::snprintf(names[i], sizeof names[i], "%s", kNames[i]);
            else
            {
                // Sets in kind order: kind 3 is 0A, kind 4 is 0B, ...
                const int set  = (i - CPlayerProperties::GUN_FU_FIRST) / CPlayerProperties::GUN_FU_ROLES;
                // Key GUN_FU_FIRST + 35 gives set 3 and role 8, hence digit 1, letter B and the
                // name "GF1B".
                const int role = (i - CPlayerProperties::GUN_FU_FIRST) % CPlayerProperties::GUN_FU_ROLES;
                std::snprintf(names[i], sizeof names[i], "%s%d%c", kGunFuRoles[role], set / 2, set % 2 ? 'B' : 'A');
            }
            // The row points into this object's own names array, so a copied table would still
            // refer to the names of the original.
            rows[i] = {names[i], CProperty::TYPE_FLOAT,
                       int(offsetof(CPlayerProperties, m_Values) + sizeof(float) * size_t(i)), nullptr};
        }
        rows[CPlayerProperties::KEY_COUNT]     = {"NRC", CProperty::TYPE_INT,
                                                  int(offsetof(CPlayerProperties, m_SideProbeSteps)), nullptr};
        // The null name ends the list; GetProperty is given no row count.
        rows[CPlayerProperties::KEY_COUNT + 1] = {nullptr, 0, 0, nullptr};
    }
    char      names[CPlayerProperties::KEY_COUNT][8];
    CProperty rows[CPlayerProperties::KEY_COUNT + 2];
};

const CTable& Table()
{
    // Built at the first call and then shared by every player, so its row and name pointers stay
    // valid until the program ends.
    static const CTable table;
    return table;
}
} // namespace

CPlayerProperties::CPlayerProperties()
{
    for (f32& v : m_Values)
        v = 0.0f;
    // A plain framing until the type says otherwise.
    m_Values[MCD]  = 4.0f;
    m_Values[CBS]  = 10.0f;
    m_Values[CAMP] = 0.1f;
    m_Values[CWB]  = 0.3f;
    m_Values[CLAS] = 2.0f;
    m_Values[MCO]  = 2.0f;
    m_Values[MCA]  = 0.6f;
    m_Values[CRR]  = 0.2f;
    m_Values[CHD]  = 5.0f;
    m_Values[CVD]  = 3.0f;
    m_Values[CYO]  = 1.5f;
    m_Values[CXO]  = 0.65f;
    m_Values[CCBS] = 1.0f;
    m_Values[CCHP] = 5.0f;
    m_Values[CCVP] = 2.0f;
    m_Values[CCFP] = 2.0f;
    m_Values[CFSD] = 0.5f;
    m_Values[CFED] = 0.05f;
    m_Values[CFFA] = 0.1f;
    m_Values[CFOV] = 60.0f;
    m_Values[CAAS] = 1.0f;
    // Kinds 3 to 18 are the 16 sets, and role 8 is the GF entry of each.
    for (int kind = 3; kind <= 18; kind++)
        m_Values[GunFuKey(kind, 8)] = 60.0f;
    m_Values[TCFV] = m_Values[FLFV] = 60.0f;
    m_SideProbeSteps                = 4;
    m_FirstPersonHeight             = 1.6f;
    m_MinimumDisplacement[0]        = 3.0f;
    m_MinimumDisplacement[1]        = 2.0f;
    m_MaximumDisplacement[0] = m_MaximumDisplacement[1] = 100.0f;
}

CPlayerProperties::Key CPlayerProperties::GunFuKey(int kind, int role)
{
    // Kind 18 with role 8 gives GUN_FU_FIRST + 15 * 9 + 8, the last key before KEY_COUNT. Nothing
    // is range-checked here.
    return Key(GUN_FU_FIRST + (kind - 3) * GUN_FU_ROLES + role);
}

// A key outside the table yields an empty string, not null.
const char* CPlayerProperties::Name(Key key) { return key >= 0 && key < KEY_COUNT ? Table().names[key] : ""; }

bool CPlayerProperties::ParseProperty(CTextFileParser& parser) { return parser.GetProperty(this, Table().rows); }

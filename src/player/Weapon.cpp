#include "player/Weapon.h"

#include "data/TextFileParser.h"
#include "game/GameServices.h"
#include "player/InventoryManager.h"

namespace
{
// The value of a history item; 0 for no item or one its history lacks.
int WeaponHistoryValue(const CHistoryItem& item)
{
    s32 value = 0;
    return item.m_Item != 0 && GameServices::HistoryItemValue(item.m_Id, 0, value) ? value : 0;
}
} // namespace

bool CWeapon::ParseProperty(CTextFileParser& parser)
{
    if (parser == "GRIP")
        return parser.GetInteger(&m_Grip);
    if (m_ClipItem.ParseProperty(parser, "Ahf", "Ahi"))
        return true;
    return CActor::ParseProperty(parser);
}

void CWeapon::Setup()
{
    CActor::Setup();
    if (m_ClipItem.m_Item != 0)
    {
        m_ReserveItem.m_History = m_ClipItem.m_History;
        m_ReserveItem.SetNumber((u16)(m_ClipItem.m_Item + 16));
    }
}

int CWeapon::SetMode(int id, int checkPriority)
{
    m_ModesAsked.push_back(id);
    return CActor::SetMode(id, checkPriority);
}

void CWeapon::SetInventoryManager(CInventoryManager* inventory) { m_pInventoryManager = inventory; }

CInventoryManager* CWeapon::InventoryManager() const { return m_pInventoryManager.get(); }

int CWeapon::CurrentAmmoInClip() const { return WeaponHistoryValue(m_ClipItem); }

int CWeapon::CurrentAmmoInReserve() const { return WeaponHistoryValue(m_ReserveItem); }

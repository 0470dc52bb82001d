/*
 * Fills level settings and time-warp records from a text parser by table. A row pairs a short key
 * with a value type and the byte offset of the member that takes the value. Both ParseProperty
 * methods hand their object and its table to the parser and pass on whether the property was
 * taken.
 */
#include "game/level/LevelProperties.h"

#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// An offset carries no type, so a row's type must agree with its member. No count goes with the
// table; new rows belong before the null row.
const CProperty        CLevelProperties::m_MemberProperties[] = {
           {"d_t", CProperty::TYPE_INT, int(offsetof(CLevelProperties, m_LevelKind)), nullptr},
           {"d_st", CProperty::TYPE_INT, int(offsetof(CLevelProperties, m_LevelSubKind)), nullptr},
           {"d_n1", CProperty::TYPE_STRING, int(offsetof(CLevelProperties, m_FirstName)), nullptr},
           {"d_n2", CProperty::TYPE_STRING, int(offsetof(CLevelProperties, m_SecondName)), nullptr},
           {"d_ln", CProperty::TYPE_INT, int(offsetof(CLevelProperties, m_LevelNumber)), nullptr},
           {"d_wn", CProperty::TYPE_INT, int(offsetof(CLevelProperties, m_WN)), nullptr},
           {"d_pg", CProperty::TYPE_STRING, int(offsetof(CLevelProperties, m_PerformanceGroupFile)), nullptr},
           {"d_nc", CProperty::TYPE_FLOAT, int(offsetof(CLevelProperties, m_NC)), nullptr},
           {"d_fc", CProperty::TYPE_FLOAT, int(offsetof(CLevelProperties, m_FC)), nullptr},
           {"d_mp", CProperty::TYPE_INT, int(offsetof(CLevelProperties, m_MP)), nullptr},
           {"d_ms", CProperty::TYPE_INT, int(offsetof(CLevelProperties, m_MS)), nullptr},
           {nullptr, 0, 0, nullptr},
};

const CProperty CLevelTimeWarp::m_MemberProperties[] = {
    {"D", CProperty::TYPE_FLOAT, int(offsetof(CLevelTimeWarp, m_Duration)), nullptr},
    {"C", CProperty::TYPE_FLOAT, int(offsetof(CLevelTimeWarp, m_CameraFactor)), nullptr},
    {"O", CProperty::TYPE_FLOAT, int(offsetof(CLevelTimeWarp, m_OtherFactor)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CLevelProperties::ParseProperty(CTextFileParser& parser)
{
    // The fog is asked only when the level's table did not take the property, so a key known to
    // both would reach the level alone.
    return parser.GetProperty(this, m_MemberProperties) || m_Fog.ParseProperty(parser);
}

bool CLevelTimeWarp::ParseProperty(CTextFileParser& parser) { return parser.GetProperty(this, m_MemberProperties); }

/*
 * Builds a flat menu that edits the fields of DebugSettings::Performance; nothing is measured or
 * printed here apart from the button legend. Choices among named values go through
 * AddStatisticsChoice, which ties a table of values to an integer field, while plain on/off
 * options use BooleanWidget2 rows. The rows get the addresses of the fields, so the menu keeps no
 * state of its own and has nothing to apply when it closes.
 */
#include "devtools/menus/StatisticsDebugMenu.h"

#include "debug/DebugI.h"
#include "debug/DebugSettings.h"
#include "devtools/IntegerEnumerationVariableWidget.h"

namespace
{
typedef DebugSettings::CPerformanceSettings StatisticsSettings;

void AddStatisticsChoice(CWidget& to, const char* label, const CIntegerEnumerationVariableWidget::Row* table,
                         s32* field)
{
    CStandardDebugMenu::AddRow(to, new (std::nothrow) CIntegerEnumerationVariableWidget(
                                       CStandardDebugMenu::SUB_ENTRY_FLAGS, label, table, field, 0));
}
} // namespace

CWidget* CStatisticsDebugMenu::Make() { return new (std::nothrow) CStatisticsDebugMenu(CJoystick()); }

CStatisticsDebugMenu::CStatisticsDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    // Must stay a reference, since the rows are given addresses inside it that have to outlive the
    // constructor.
    StatisticsSettings& p = DebugSettings::Performance;
    AddRow(*this, TextWidget(0, "Statistics", nullptr));
    AddStatisticsChoice(*this, "Statistics", StatisticsSettings::StatisticsKindEnumerations, &p.m_StatisticsKind);
    AddStatisticsChoice(*this, "Statistics output to", StatisticsSettings::StatisticsActionEnumerations,
                        &p.m_StatisticsAction);
    AddStatisticsChoice(*this, "Print actor costs", StatisticsSettings::PrintActorCostEnumerations,
                        &p.m_PrintActorCosts);
    // Six rows share this table but each has its own field, so the counts are chosen
    // independently. A change to the table's values affects all six.
    const CIntegerEnumerationVariableWidget::Row* triangles = StatisticsSettings::PrintActorTriangleCountsEnumerations;
    AddStatisticsChoice(*this, "Print all actor tri counts", triangles, &p.m_PrintAllActorTriangles);
    AddStatisticsChoice(*this, "Print all actor sta-mesh tri counts", triangles, &p.m_PrintAllStaticMeshTriangles);
    AddStatisticsChoice(*this, "Print all actor dyn-mesh tri counts", triangles, &p.m_PrintAllDynamicMeshTriangles);
    AddStatisticsChoice(*this, "Print rendered actor tri counts", triangles, &p.m_PrintRenderedActorTriangles);
    AddStatisticsChoice(*this, "Print rendered actor sta-mesh tri cnt.", triangles,
                        &p.m_PrintRenderedStaticMeshTriangles);
    AddStatisticsChoice(*this, "Print rendered actor dyn-mesh tri cnt.", triangles,
                        &p.m_PrintRenderedDynamicMeshTriangles);
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Print loaded material info.", &p.m_PrintLoadedMaterials, false));
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Print rendered material info.", &p.m_PrintRenderedMaterials, false));
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Print loaded octree collision sizes.", &p.m_PrintOctreeSizes, false));
    // Comes last, when the rows that can take the focus exist.
    FocusFirstAndRepeat();
}

void CStatisticsDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    CDebugI::PrintToScreen(DebugButtonLegendX(), DebugButtonLegendY(), "%s", "Tri:cancel");
}

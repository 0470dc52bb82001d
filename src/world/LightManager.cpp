/*
 * Sorts a level's lights into lists by kind and condenses those near a mesh into three light slots
 * and an average direction. GetThreeDirLightsNearPoint drives this: it gathers the dynamic part on
 * each call but, outside point mode, refreshes the static part only after the mesh has moved.
 * GetStaticLightsNearPoint then merges lights pair by pair into ready sets of one, two and three,
 * taking candidates from a grid over X and Z built on demand. Results and cached sets live in the
 * caller's LightParameters; the pair arrays are scratch shared between calls, so calls must not
 * overlap.
 */
#include "render/LightManager.h"

#include "base/x_printf.h"
#include "engine/gfx/SMEM.h"
#include "render/AmbientVolumeManager.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"
#include "world/Light.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
const vector4 UP_NO_WEIGHT(0.0f, 1.0f, 0.0f, 0.0f);
const vector4 BLACK_OPAQUE(0.0f, 0.0f, 0.0f, 1.0f);

bool Contains(const std::vector<CLight*>& list, const CLight* light)
{
    return std::find(list.begin(), list.end(), light) != list.end();
}

// Erasing one entry is enough because AddLight refuses duplicates. The order of the others is
// kept.
bool EraseFirst(std::vector<CLight*>& list, const CLight* light)
{
    auto it = std::find(list.begin(), list.end(), light);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Uses the effective colour, so the strength is already in it and a light of strength 0 counts as
// dark.
float Brightness(const CLight& light)
{
    return light.m_EffectiveColor.r + light.m_EffectiveColor.g + light.m_EffectiveColor.b;
}

vector4 EffectiveColor(const CLight& light, float w)
{
    return vector4(light.m_EffectiveColor.r, light.m_EffectiveColor.g, light.m_EffectiveColor.b, w);
}

// The reach factor of a point light for a point and a radius; false when the
// light has no reach.
bool Falloff(const CLight& light, const vector3& lightPosition, const vector3& p, float r, float& d, float& f)
{
    const float R = light.Radius();
    // Also keeps the division by R below away from zero.
    if (R <= 0.0005f)
        return false;
    d = (lightPosition - p).Length();
    // With R = 10 and r = 2, a light 7 away gives 1 - 5 / 10 = 0.5, and one 12 or more away gives
    // 0.
    if (d - r >= R)
        f = 0.0f;
    else if (d < r)
        f = 1.0f;
    else
        f = 1.0f - (d - r) / R;
    return true;
}

// The cell along one axis a coordinate falls in, or -1 outside [0, count).
// Tested as floats first: the conversion of a value out of range is undefined.
int CellOf(float offset, float size, u32 count)
{
    // A box that is flat along an axis has size 0; only a point exactly on it then falls in cell
    // 0.
    const float f = size > 0.0f ? offset / size : (offset == 0.0f ? 0.0f : -1.0f);
    // The negated test sends NaN to -1 as well. The far edge is outside: with size 10 and count 4,
    // offset 39 is in cell 3 and offset 40 in none.
    if (!(f >= 0.0f) || f >= float(count))
        return -1;
    return int(f);
}

// trunc(offset / size) clamped to [0, count - 1].
u32 ClampedCell(float offset, float size, u32 count)
{
    const float f = size > 0.0f ? offset / size : 0.0f;
    // Negative offsets and NaN end in cell 0, so the conversion at the end sees only values in
    // range. The count must be at least 1, or count - 1 would wrap.
    if (!(f >= 1.0f))
        return 0;
    if (f >= float(count - 1))
        return count - 1;
    return u32(f);
}

float RGBSum(const vector4& c) { return c.x + c.y + c.z; }

// Moves the weight from the direction into the colour: a channel of 0.8 at weight 0.5 is stored as
// 0.4, and the direction's w becomes 1.
void WriteSlot(LightParameters* params, int slot, const vector4& direction, const vector4& colour)
{
    const float w                      = direction.w;
    params->m_StaticDirections[slot]   = direction;
    params->m_StaticDirections[slot].w = 1.0f;
    params->m_StaticColors[slot]       = colour * w;
}

// The six static slots hold three sets side by side: slot 0 for one light, 1 and 2 for two lights,
// 3 to 5 for three.
void ClearSlots(LightParameters* params, int from)
{
    for (int s = from; s < 6; ++s)
    {
        params->m_StaticDirections[s] = UP_NO_WEIGHT;
        params->m_StaticColors[s]     = vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
}
} // namespace

CLightManager::CLightManager(CLevel*) {}

CLightManager::~CLightManager()
{
    // The lights are the level's: only the lists go.
    while (!m_StaticLights.empty())
        m_StaticLights.pop_back();
    while (!m_DynamicLights.empty())
        m_DynamicLights.pop_back();
    while (!m_AccentLights.empty())
        m_AccentLights.pop_back();
}

// Returns 1 when the light is taken, 0 for null, a duplicate or a kind that has no list. The
// counters must match the list sizes, because the mesh query sizes its arrays by them.
int CLightManager::AddLight(CLight* light)
{
    if (!light)
        return 0;
    // Tested before the static bit, which the ambient creator sets too; accent lights come ahead
    // of static ones below for the same reason. A second ambient light replaces the first.
    if (light->Is(CLight::KIND_AMBIENT))
    {
        m_pAmbientLight = light;
        m_HasAmbient    = 1;
        return 1;
    }
    std::vector<CLight*>* list  = nullptr;
    int*                  count = nullptr;
    if (light->Is(CLight::KIND_ACCENT))
        list = &m_AccentLights, count = &m_NumAccentLights;
    else if (light->Is(CLight::KIND_STATIC))
        list = &m_StaticLights, count = &m_NumStaticLights;
    else if (light->Is(CLight::KIND_DYNAMIC))
        list = &m_DynamicLights, count = &m_NumDynamicLights;
    if (!list || Contains(*list, light))
        return 0;
    list->push_back(light);
    ++*count;
    return 1;
}

int CLightManager::RemoveLight(CLight* light)
{
    if (!light)
        return 0;
    if (EraseFirst(m_StaticLights, light))
    {
        --m_NumStaticLights;
        // The grid was built over the light: a removed light may be deleted.
        for (std::vector<CLight*>& cell : m_Grid)
            cell.erase(std::remove(cell.begin(), cell.end(), light), cell.end());
        // Suns are listed here as well as in the cells. For other lights nothing is found, which
        // is harmless.
        EraseFirst(m_GlobalStaticLights, light);
        return 1;
    }
    if (EraseFirst(m_DynamicLights, light))
    {
        --m_NumDynamicLights;
        return 1;
    }
    if (EraseFirst(m_AccentLights, light))
    {
        --m_NumAccentLights;
        return 1;
    }
    if (light == m_pAmbientLight)
    {
        m_pAmbientLight = nullptr;
        m_HasAmbient    = 0;
        return 1;
    }
    return 0;
}

// ---- The static light grid -----------------------------------------------------------

void CLightManager::MakeStaticLightGrid()
{
    // Set first, so that each early return below leaves StaticLightsFor using the whole list
    // instead of trying to build again.
    m_GridState = GRID_NONE;
    m_Grid.clear();
    m_GlobalStaticLights.clear();
    if (m_NumStaticLights < GRID_MIN_LIGHTS)
        return;

    // Starts the box, the radius sum and the count from a real light. This needs a list that is
    // not empty, so GRID_MIN_LIGHTS has to be at least 1.
    const CLight* first = m_StaticLights[0];
    const float   R0    = first->Radius();
    const vector3 p0    = first->LightPosition();
    vector3       lo(p0.x - R0, p0.y - R0, p0.z - R0);
    vector3       hi(p0.x + R0, p0.y + R0, p0.z + R0);
    float         sum   = R0;
    int           count = 1;
    for (CLight* light : m_StaticLights)
    {
        if (light->IsHidden())
            continue;
        if (light->Is(CLight::KIND_SUN))
        {
            // A sun has no bounded reach, so this loop lets it alter neither the box nor the
            // average radius.
            m_GlobalStaticLights.push_back(light);
            continue;
        }
        const float   R = light->Radius();
        const vector3 p = light->LightPosition();
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], p[a] - R);
            hi[a] = std::max(hi[a], p[a] + R);
        }
        sum += R;
        ++count;
    }

    // Twice the average radius, so a typical light is about one cell wide.
    m_NominalCellSize = 2.0f * sum / float(count);
    // Lights without reach give no cell size to divide by.
    if (!(m_NominalCellSize > 0.0f) || !std::isfinite(m_NominalCellSize))
        return;
    m_GridOrigin         = lo;
    const vector3 extent = hi - lo;
    // At most a third of the count along an axis. With extent 50, cell size 20 and a cap of 4, n
    // is 2.5 and the axis gets 3 cells; the sizes below then become 50 / 3, so that the cells fill
    // the box exactly.
    const u32     cap    = u32(count / 3);
    auto          cells  = [&](float e)
    {
        // Tested as a float first: a non-finite extent is capped, not converted.
        const float n = e / m_NominalCellSize;
        u32         c = n >= 0.0f && n < float(cap) ? std::min(u32(n) + 1, cap) : cap;
        return c ? c : 1u;
    };
    m_Columns   = cells(extent.x);
    m_CountY    = cells(extent.y);
    m_Rows      = cells(extent.z);
    m_CellSizeX = extent.x / float(m_Columns);
    m_CellSizeY = extent.y / float(m_CountY);
    m_CellSizeZ = extent.z / float(m_Rows);
    if (m_Columns * m_Rows < GRID_MIN_CELLS)
        return;

    m_GridState          = GRID_BUILT;
    // Each layer serves queries with a radius below its value. A light is entered in the cells
    // within its own reach plus that value, so a query needs only the one cell that holds its
    // centre.
    m_LayerRadius[0]     = 4.0f;
    m_LayerRadius[1]     = 10.0f;
    m_LayerRadius[2]     = 30.0f;
    const u32 layerCells = m_Columns * m_Rows;
    m_Grid.assign(3 * size_t(layerCells), std::vector<CLight*>());
    for (CLight* light : m_StaticLights)
    {
        // Visibility is sampled here: a light hidden during the build is in no cell until the grid
        // is built again.
        if (light->IsHidden())
            continue;
        if (light->Is(CLight::KIND_SUN))
        {
            // A query reads a single list, so the suns must be in every cell of every layer.
            for (std::vector<CLight*>& cell : m_Grid)
                cell.push_back(light);
            continue;
        }
        const float   R = light->Radius();
        const vector3 p = light->LightPosition();
        for (u32 t = 0; t < 3; ++t)
        {
            const float T  = m_LayerRadius[t];
            // A light at offset 50 with R = 5 spans 41 to 59 in the layer of 4, which is columns 4
            // and 5 when cells are 10 wide. Height plays no part, so lights at different heights
            // share cells.
            const u32   c0 = ClampedCell(p.x - R - T - m_GridOrigin.x, m_CellSizeX, m_Columns);
            const u32   c1 = ClampedCell(p.x + R + T - m_GridOrigin.x, m_CellSizeX, m_Columns);
            const u32   r0 = ClampedCell(p.z - R - T - m_GridOrigin.z, m_CellSizeZ, m_Rows);
            const u32   r1 = ClampedCell(p.z + R + T - m_GridOrigin.z, m_CellSizeZ, m_Rows);
            for (u32 row = r0; row <= r1; ++row)
                for (u32 col = c0; col <= c1; ++col)
                    m_Grid[col + m_Columns * row + layerCells * t].push_back(light);
        }
    }
}

// The result refers to one of the manager's own lists, so no light may be added or removed, and
// the grid not rebuilt, while a caller is walking it.
const std::vector<CLight*>& CLightManager::StaticLightsFor(const vector3& p, float r)
{
    if (m_GridState == GRID_PENDING)
        MakeStaticLightGrid();
    // Tested after the build, not instead of it, because the build can end without a grid.
    if (m_GridState != GRID_BUILT)
        return m_StaticLights;
    u32 layer = 0;
    // The comparison is strict: r = 3 uses layer 0 and r = 4 layer 1, while 30 or more gets the
    // whole list. NaN fails each comparison and ends there too.
    while (layer < 3 && !(r < m_LayerRadius[layer]))
        ++layer;
    if (layer == 3)
        return m_StaticLights;
    const int col = CellOf(p.x - m_GridOrigin.x, m_CellSizeX, m_Columns);
    const int row = CellOf(p.z - m_GridOrigin.z, m_CellSizeZ, m_Rows);
    // The box encloses the reach of the lights it was built from, so outside it only the suns are
    // offered.
    if (col < 0 || row < 0)
        return m_GlobalStaticLights;
    return m_Grid[u32(col) + m_Columns * u32(row) + m_Columns * m_Rows * layer];
}

// ---- The mesh query ---------------------------------------------------------------

int CLightManager::GetLightsThatAffectThisMesh(CQuickVector<vector4>& directions, CQuickVector<vector4>& colours,
                                               LightParameters* params)
{
    // The two arrays are filled in step: entry i of both belongs to the same light, with that
    // light's weight in the direction's w.
    const vector3               p     = params->m_Position;
    const float                 r     = params->m_Radius;
    const std::vector<CLight*>& lists = StaticLightsFor(p, r);
    int                         found = 0;
    for (CLight* light : lists)
    {
        if (light->IsHidden())
            continue;
        const vector3 v = light->LightPosition() - p;
        vector4       direction(0.0f, 1.0f, 0.0f, 0.0f);
        float         weight = 1.0f;
        float         R      = 1.0f;
        if (light->Is(CLight::KIND_SUN))
        {
            vector3 n  = v;
            float   l2 = n.LengthSquared();
            // A sun almost at p still yields a direction, since the offset is scaled up before it
            // is measured again. Only a practically zero offset keeps the upward default.
            if (l2 < 1e-7f)
            {
                n *= 1e6f;
                l2 = n.LengthSquared();
            }
            if (l2 >= 1e-7f)
                direction = vector4(n / std::sqrt(l2), 0.0f);
        }
        else
        {
            R             = light->Radius();
            const float d = v.Length();
            if (d > 0.05f)
                direction = vector4(v / d, 0.0f);
            // Unlike Falloff this goes negative beyond the reach: R = 10, r = 2 and d = 15 give
            // -0.3. The test below drops such lights, and those without reach.
            weight = d < r ? 1.0f : (R > 0.0f ? 1.0f - (d - r) / R : 0.0f);
        }
        direction.w   = weight;
        // Stored ahead of the test, so rejected lights get a new value as well.
        light->m_Work = direction;
        if (R > 0.0f && weight > 0.01f)
        {
            if (!directions.push_back(direction) || !colours.push_back(EffectiveColor(*light, 1.0f)))
                break;
            ++found;
        }
    }
    return found;
}

// Nothing is sorted here: the pair is only filed under its number, pair 3 having its lights at
// entries 6 and 7. StompOnIt works out the order later.
void CLightManager::SortWeight(float weight, unsigned int first, unsigned int second, unsigned int pair)
{
    m_PairLights[2 * pair]     = first;
    m_PairLights[2 * pair + 1] = second;
    m_PairWeights[pair]        = weight;
}

// The order an unbalanced search tree by weight gives when read from its
// higher side (equal weights in the order they went in), by a sort: no
// recursion as deep as the tree, and no walk down the chain that equal
// weights would form.
void CLightManager::StompOnIt(unsigned int pairCount, int* order)
{
    // Only indices are sorted. The weights and lights stay in place because the caller looks
    // lights up by pair number.
    for (unsigned int i = 0; i < pairCount; ++i)
        order[i] = int(i);
    const float* w = m_PairWeights.data();
    std::sort(order, order + pairCount, [w](int a, int b) { return w[a] > w[b] || (w[a] == w[b] && a < b); });
}

// Fills the static slots for the point in params->m_Position and returns how many sets are ready:
// 0 without lights, 1 for one light, 2 for two, 3 for three or more.
int CLightManager::GetStaticLightsNearPoint(LightParameters* params)
{
    const int n = m_NumStaticLights;
    // 46340 squared still fits an int and 46341 squared does not, so from there on the product is
    // capped.
    m_N         = n < 46341 ? n * n : 0x7FFFFFFF;
    m_Used.assign(size_t(n), false);

    // Both scratch blocks last until the pop. Each way out therefore has to pop, and the arrays
    // must not be touched afterwards.
    SMEM_StackPushMarker();
    const int bytes      = int(sizeof(vector4)) * (n + 1);
    auto*     dirStorage = static_cast<vector4*>(SMEM_StackAlloc(bytes));
    auto*     colStorage = dirStorage ? static_cast<vector4*>(SMEM_StackAlloc(bytes)) : nullptr;
    if (!colStorage)
    {
        SMEM_StackPopToMarker();
        x_printf("WARNING: no scratch room for the static lights of a mesh; it gets none this frame\n");
        for (int s = 0; s < 6; ++s)
        {
            params->m_StaticDirections[s] = vector4(0.0f, 1.0f, 0.0f, 1.0f);
            params->m_StaticColors[s]     = BLACK_OPAQUE;
        }
        return 0;
    }
    CQuickVectorOver<vector4> directions(dirStorage, n + 1);
    CQuickVectorOver<vector4> colours(colStorage, n + 1);
    const int                 k = GetLightsThatAffectThisMesh(directions, colours, params);

    int sets = 0;
    if (k == 0)
    {
        for (int s = 0; s < 6; ++s)
        {
            params->m_StaticDirections[s] = vector4(0.0f, 1.0f, 0.0f, 1.0f);
            params->m_StaticColors[s]     = BLACK_OPAQUE;
        }
    }
    else if (k == 1)
    {
        WriteSlot(params, 0, directions[0], colours[0]);
        ClearSlots(params, 1);
        sets = 1;
    }
    else
    {
        // The merge loop writes a set only after a merge, so the largest it can write is k - 1
        // lights. An unmerged set of two or three has to be written here.
        if (k == 2)
        {
            WriteSlot(params, 1, directions[0], colours[0]);
            WriteSlot(params, 2, directions[1], colours[1]);
            ClearSlots(params, 3);
            sets = 1;
        }
        else if (k == 3)
        {
            for (int i = 0; i < 3; ++i)
                WriteSlot(params, 3 + i, directions[i], colours[i]);
            sets = 1;
        }

        // Every pair with its weight: near directions and weak lights merge first.
        const unsigned pairs = unsigned(k) * unsigned(k - 1) / 2;
        // The arrays only grow: 3 lights need 3 pairs and 10 need 45. They can be longer than this
        // call needs, so only the first "pairs" entries are current.
        if (m_PairWeights.size() < pairs)
        {
            m_PairWeights.resize(pairs);
            m_PairLights.resize(2 * size_t(pairs));
            m_PairOrder.resize(pairs);
        }
        unsigned pair = 0;
        for (int i = 0; i < k; ++i)
        {
            const vector4& ci = colours[i];
            const float    mi = std::max(ci.x, std::max(ci.y, ci.z));
            for (int j = i + 1; j < k; ++j)
            {
                const vector4& cj = colours[j];
                const float    mj = std::max(cj.x, std::max(cj.y, cj.z));
                // Parallel lights of weight 1 and peak colour 1 score 2, and opposite ones 0. At
                // weight 0.5 each, the parallel pair scores 2 * 1.5 * 1.5 = 4.5 and merges
                // earlier. Scores are not worked out again after a merge.
                const float    w  = (1.0f + directions[i].GetVector3().Dot(directions[j].GetVector3())) *
                                (2.0f - directions[i].w) * (2.0f - directions[j].w) * (2.0f - mi) * (2.0f - mj);
                SortWeight(w, unsigned(i), unsigned(j), pair++);
            }
        }
        m_PairCount = int(pairs);
        StompOnIt(pairs, m_PairOrder.data());

        // Moves only forward. A pair that was passed over contains a used light, and used lights
        // do not come back during this call. Two unused lights still have their pair ahead, so
        // each merge can find one.
        unsigned at = 0;
        for (int merge = 1; merge <= k - 1; ++merge)
        {
            int i = -1, j = -1;
            while (at < pairs)
            {
                const int p = m_PairOrder[at++];
                const int a = int(m_PairLights[2 * size_t(p)]), b = int(m_PairLights[2 * size_t(p) + 1]);
                if (!m_Used[size_t(a)] && !m_Used[size_t(b)])
                {
                    i = a;
                    j = b;
                    break;
                }
            }
            if (i < 0)
            {
                x_printf("bad juju\n");
                break;
            }
            const float wi = directions[i].w, wj = directions[j].w;
            const float sum  = wi + wj;
            const bool  mid  = sum > -0.0001f && sum < 0.0001f;
            // The heavier light's entry takes the merged result and the other is marked used.
            // Weights 0.9 and 0.3 give t = 0.75: i is kept, and the new direction is three
            // quarters i's and one quarter j's.
            const float t    = mid ? 0.5f : wi / sum;
            int         kept = i, gone = j;
            if (t < 0.5f)
            {
                kept = j;
                gone = i;
            }
            m_Used[size_t(gone)] = true;
            colours[kept]        = colours[i] * wi + colours[j] * wj;
            vector4 d = mid ? (directions[i] + directions[j]) * 0.5f : (directions[i] * wi + directions[j] * wj) / sum;
            // The weights are now part of the colour, so w has to become 1; an old weight left
            // here would be applied again by a later merge or by WriteSlot.
            d.w       = 1.0f;
            directions[kept] = d;

            const int left = k - merge;
            // For k = 5 the merges leave 4, 3, 2 and 1 lights, so slots 3 to 5 are written first,
            // then 1 and 2, then 0.
            if (left == 3 || left == 2 || left == 1)
            {
                int slot = left == 3 ? 3 : left == 2 ? 1 : 0;
                for (int l = 0; l < k; ++l)
                    if (!m_Used[size_t(l)])
                        WriteSlot(params, slot++, directions[l], colours[l]);
                ++sets;
            }
        }
    }
    SMEM_StackPopToMarker();
    return sets;
}

// ---- Dynamic and accent lights --------------------------------------------------

int CLightManager::GetPrimaryLightNearPoint(vector3* p, float r, vector4* direction, vector4* colour,
                                            std::vector<CLight*>* lights, int includeSlow)
{
    if (int(lights->size()) >= MANY_LIGHTS)
        x_printf(" That's a lot of dynamic lights: %d\n", int(lights->size()));
    // All lights in reach become one. The direction is an average weighted by brightness and
    // reach, is not normalised and ends with w = 1; the colour is a sum after fall-off. When the
    // result is 0, neither output has been written.
    float total = 0.0f;
    bool  first = true;
    for (CLight* light : *lights)
    {
        if (light->IsHidden() || (!includeSlow && light->Is(CLight::KIND_SLOW)))
            continue;
        const vector3 at = light->LightPosition();
        float         d = 0.0f, f = 0.0f;
        if (!Falloff(*light, at, *p, r, d, f))
            continue;
        const float b = Brightness(*light);
        if (f <= 0.05f || b <= 0.0f)
            continue;
        const float   w = b * f;
        // A light at the point itself has no direction, so up stands in and the division is
        // avoided.
        const vector3 u = d <= 0.005f ? vector3(0.0f, 1.0f, 0.0f) : (at - *p) / d;
        const vector4 dw(u * w, w);
        const vector4 cw = EffectiveColor(*light, 1.0f) * f;
        if (first)
        {
            *direction = dw;
            *colour    = cw;
            first      = false;
        }
        else
        {
            *direction += dw;
            *colour += cw;
        }
        total += w;
    }
    if (total > 0.0f)
    {
        *direction = *direction / total;
        return 1;
    }
    return 0;
}

float CLightManager::GetPrimaryPointLightNearPoint(vector3* p, float r, vector4* position, vector4* colour,
                                                   std::vector<CLight*>* lights)
{
    if (int(lights->size()) >= MANY_LIGHTS)
        x_printf(" That's a lot of dynamic lights: %d\n", int(lights->size()));
    *position   = vector4(0.0f, 0.0f, 0.0f, 0.0f);
    *colour     = vector4(0.0f, 0.0f, 0.0f, 0.0f);
    // Only slow lights count here. The position becomes a weighted average with the average radius
    // in w, while the colour is summed without fall-off; the fall-off shows only in the weights
    // and the returned total.
    float total = 0.0f;
    for (CLight* light : *lights)
    {
        if (light->IsHidden() || !light->Is(CLight::KIND_SLOW))
            continue;
        const vector3 at = light->LightPosition();
        float         d = 0.0f, f = 0.0f;
        if (!Falloff(*light, at, *p, r, d, f) || f <= 0.05f)
            continue;
        const float w = Brightness(*light) * f;
        *position += vector4(at * w, light->Radius() * w);
        *colour += EffectiveColor(*light, 1.0f);
        total += w;
    }
    if (total > 0.0f)
        *position = *position / total;
    return total;
}

// ---- The three lights of a mesh ------------------------------------------------

int CLightManager::GetThreeDirLightsNearPoint(LightParameters* params, vector3* p, int force)
{
    const fcolor3 ambient = m_pAmbientLight ? m_pAmbientLight->m_EffectiveColor : fcolor3(0.1f, 0.1f, 0.1f);
    if (g_pMaterialManager && g_pMaterialManager->m_pAmbientVolumeManager)
        g_pMaterialManager->m_pAmbientVolumeManager->m_AmbientColor = ambient;

    const bool pointMode     = params->m_UsePointLight != 0;
    // This and the next test need the old m_Position, so they come before it is overwritten.
    const bool neverComputed = params->m_Position.x == LightParameters::NEVER_COMPUTED;
    const bool moved         = (*p - params->m_Position).LengthSquared() > MOVE_EPSILON_SQUARED;
    const bool reuseStatic   = pointMode || !moved;
    // Forcing rebuilds the final slots but does not query the static lights again; that depends on
    // movement alone.
    bool       recompute     = force || (!pointMode && moved) || (pointMode && neverComputed);
    // Small moves are not stored, so slow drift adds up until it passes the threshold. The store
    // must precede the static query, which takes its point from params.
    if (moved)
        params->m_Position = *p;

    // The dynamic part, into the final slots from 0.
    int   dynamics   = 0;
    float pointTotal = 0.0f;
    if (pointMode)
    {
        pointTotal = GetPrimaryPointLightNearPoint(p, params->m_Radius, &params->m_LightDirections[0],
                                                   &params->m_LightColors[0], &m_DynamicLights);
        if (pointTotal > 0.0f)
            ++dynamics;
    }
    else
    {
        // The accent result takes the next free slot, which is slot 0 when no dynamic light is in
        // reach.
        if (m_NumDynamicLights > 0 &&
            GetPrimaryLightNearPoint(p, params->m_Radius, &params->m_LightDirections[dynamics],
                                     &params->m_LightColors[dynamics], &m_DynamicLights, 1))
            ++dynamics;
        if (m_NumAccentLights > 0 && GetPrimaryLightNearPoint(p, params->m_Radius, &params->m_LightDirections[dynamics],
                                                              &params->m_LightColors[dynamics], &m_AccentLights, 0))
            ++dynamics;
    }
    // The count from the last rebuild matters too: when the dynamic lights have gone, one more
    // pass is needed to clear them from the slots.
    if (pointTotal > 0.0f || dynamics > 0 || params->m_DynamicCount > 0)
        recompute = true;
    if (!reuseStatic)
        params->m_StaticSetCount = GetStaticLightsNearPoint(params);

    // How many static lights go behind the dynamic ones, and from which slot.
    const int sets    = params->m_StaticSetCount;
    // Picks the largest ready set that fits behind the dynamic lights. With one dynamic light and
    // three sets, the pair in static slots 1 and 2 is used; with two dynamic lights, the single
    // merged light in slot 0.
    int       statics = 0, from = 0;
    if (dynamics == 0)
        statics = sets >= 3 ? 3 : sets, from = sets >= 3 ? 3 : sets == 2 ? 1 : 0;
    else if (dynamics == 1)
        statics = sets >= 2 ? 2 : sets, from = sets >= 2 ? 1 : 0;
    else if (dynamics == 2)
        statics = sets > 0 ? 1 : 0;

    params->m_Changed = 0;
    if (!recompute)
        return statics + dynamics;

    params->m_DynamicCount = dynamics;
    params->m_Changed      = 1;
    for (int s = 0; s < statics; ++s)
    {
        params->m_LightDirections[dynamics + s] = params->m_StaticDirections[from + s];
        params->m_LightColors[dynamics + s]     = params->m_StaticColors[from + s];
    }
    // The sums below read all three slots, so unused ones must be black and not left over from an
    // earlier call.
    for (int s = dynamics + statics; s < 3; ++s)
    {
        params->m_LightDirections[s] = UP_NO_WEIGHT;
        params->m_LightColors[s]     = BLACK_OPAQUE;
    }

    float staticBright = 0.0f, dynamicBright = pointTotal;
    for (int s = 0; s < 3; ++s)
        (s < dynamics ? dynamicBright : staticBright) += RGBSum(params->m_LightColors[s]);
    // The static share of the brightness: 3 static against 1 dynamic gives 0.75. Zero is tested
    // first so that total darkness counts as fully static instead of dividing 0 by 0.
    const float share          = dynamicBright == 0.0f  ? 1.0f
                                 : staticBright == 0.0f ? 0.0f
                                                        : staticBright / (staticBright + dynamicBright);
    params->m_LightColors[0].w = share;

    vector4 sum(0.0f, 0.0f, 0.0f, 0.0f);
    float   weight = 0.0f;
    for (int s = 0; s < 3; ++s)
    {
        const float b = RGBSum(params->m_LightColors[s]);
        sum += params->m_LightDirections[s] * b;
        weight += b;
    }
    if (pointMode)
    {
        if (pointTotal > 0.0f)
        {
            sum += params->m_LightDirections[1] * pointTotal;
            weight += pointTotal;
        }
        // The static lights' brightness at the world origin, worked out once.
        if (neverComputed)
        {
            // The static query reads its point from params, so the position is swapped for the
            // call and then put back.
            const vector3 kept = params->m_Position;
            params->m_Position = vector3(0.0f, 0.0f, 0.0f);
            GetStaticLightsNearPoint(params);
            params->m_Position          = kept;
            params->m_StaticSetCount    = 0;
            // Static slot 1 now serves as a store for this brightness, which later calls read
            // below. It is written after the query, which fills that slot itself, and the set
            // count of 0 keeps it from being used as a light.
            params->m_StaticColors[1].x = RGBSum(params->m_StaticColors[0]);
        }
        const float b = params->m_StaticColors[1].x;
        sum += params->m_StaticDirections[0] * b;
        weight += b;
    }
    // Near darkness the division would be by almost nothing, so a fixed diagonal of about unit
    // length is used.
    params->m_AverageDirection = weight <= 0.05f ? vector4(0.577f, 0.577f, 0.577f, 0.0f) : sum / weight;

    // Applied last, so the share and the average direction come from colours without the shadow
    // factor.
    const float shadow = g_pRenderManager ? g_pRenderManager->m_GlobalShadow : 1.0f;
    for (int s = 0; s < 4; ++s)
    {
        params->m_LightColors[s].x *= shadow;
        params->m_LightColors[s].y *= shadow;
        params->m_LightColors[s].z *= shadow;
    }
    return statics + dynamics;
}

// ---- The shadow light ----------------------------------------------------------

int CLightManager::GetPrimaryLightNearPoint(int dynamicOnly, vector3& p, float r, vector3& position, vector3& colour,
                                            vector3& specular)
{
    // Condenses the static list into one light position, averaged by brightness and reach. Dynamic
    // and accent lists are not searched.
    position    = vector3(0.0f, 0.0f, 0.0f);
    colour      = vector3(0.0f, 0.0f, 0.0f);
    specular    = vector3(1.0f, 1.0f, 1.0f);
    float total = 0.0f;
    bool  any   = false;
    for (CLight* light : m_StaticLights)
    {
        if (light->Is(CLight::KIND_AMBIENT | CLight::KIND_ACCENT) || light->IsHidden() ||
            (dynamicOnly && !light->Is(CLight::KIND_DYNAMIC)))
            continue;
        const float   b  = Brightness(*light);
        const vector3 at = light->LightPosition();
        if (light->Is(CLight::KIND_SUN))
        {
            // The sun's position is used as a direction: a sun at (0, 1, 0) counts as a light 100
            // above p.
            position += (p + at * 100.0f) * b;
            total += b;
        }
        else
        {
            const float R  = light->Radius();
            const float q  = std::max((at - p).LengthSquared() - r * r, 0.0f);
            const float R2 = R * R;
            // As q is never negative, a light with R = 0 also stops here, before the division by
            // R2.
            if (!(q < R2))
                continue;
            // x is 1 within r of the point and falls to 0 at the edge of the reach. The curve
            // turns x = 1 into about 1 and x = 0.5 into about 0.72.
            const float x = 1.0f - q / R2;
            const float f = x + 8.8888f * x * x - 23.1111f * x * x * x + 14.222f * x * x * x * x;
            if (!(f > 0.0f))
                continue;
            const float w = b * f;
            position += at * w;
            total += w;
        }
        any = true;
        colour += vector3(light->m_EffectiveColor.r, light->m_EffectiveColor.g, light->m_EffectiveColor.b);
        specular += vector3(light->m_EffectiveSpecular.r, light->m_EffectiveSpecular.g, light->m_EffectiveSpecular.b);
    }
    // Black lights in reach leave the total at 0, which must not get to the divisions. The outputs
    // are then a white light 100 up the Y axis, and the 0 tells the caller that none was found.
    if (!any || total == 0.0f)
    {
        position = vector3(0.0f, 100.0f, 0.0f);
        specular = vector3(0.0f, 0.0f, 0.0f);
        colour   = vector3(1.0f, 1.0f, 1.0f);
        return 0;
    }
    position /= total;
    colour /= total;
    specular /= total;
    return 1;
}

// Folds the lists and the ambient light into one word that depends on order, visibility, effective
// colour and position. With 32 bits, equal words make a change unlikely but not impossible.
void CLightManager::RefreshChangeWord()
{
    u32  h    = 2166136261u;
    auto mix  = [&h](u32 v) { h = (h ^ v) * 16777619u; };
    auto bits = [](float f)
    {
        // Copying the bytes is the defined way to read a float's bits. The exact bits count, so 0
        // and -0 differ.
        u32 u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    auto add = [&](const CLight* l)
    {
        // The address is mixed in before the null test, so a missing ambient light takes part as
        // well.
        mix(u32(std::hash<const void*>()(l)));
        if (!l)
            return;
        mix(l->IsHidden() ? 1u : 0u);
        const vector3 p = l->LightPosition();
        for (float f : {l->m_EffectiveColor.r, l->m_EffectiveColor.g, l->m_EffectiveColor.b, p.x, p.y, p.z})
            mix(bits(f));
    };
    for (const std::vector<CLight*>* list : {&m_StaticLights, &m_DynamicLights, &m_AccentLights})
    {
        // The size separates the lists, so a light that passes from one to the next is not mixed
        // in as if nothing had moved.
        mix(u32(list->size()));
        for (const CLight* l : *list)
            add(l);
    }
    add(m_pAmbientLight);
    m_ChangeWord = h;
}

// The three keyword tables of the definition files, sorted by keyword in
// byte order for the binary search.
#include "base/x_strfuncs.h"
#include "particles/defs/ParticleSaveLoad.h"

// Turns the keywords of particle, emitter and effect definitions into the small integer ids that
// stand for them. The rows are constant lookup data, and TranslateToken searches whichever table
// and row count its caller passes, so the two have to belong together. An id has meaning only
// within its own table: PARTDEF is 0 here but 4 in EffectTokens. A row's place follows its keyword
// and not its id, so a new row goes in at its sorted place and the matching count in the header
// grows with it.
s_TOKEN_DEF PartDefTokens[PARTDEF_TOKEN_COUNT] = {
    {33, "ACCELERATION"},
    {40, "ADD_PARENT_VEL"},
    {20, "ALIGNMENT"},
    {95, "ALLOW_CLIPPING"},
    {89, "ALWAYS_UPDATE"},
    {87, "ANIM_FRAMES_PER_TEXTURE"},
    {86, "ANIM_FRAME_COUNT"},
    {88, "ANIM_RAND_FPS"},
    {28, "BLEND_MODE"},
    {85, "CENTER_POINT_VISIBLE"},
    {80, "COLLISION_RADIUS"},
    {4, "COLOR1"},
    {68, "COLOR2"},
    {69, "COLOR3"},
    {70, "COLOR4"},
    {67, "COLOR_2_RATIO"},
    {66, "COLOR_PULSE_PER_SEC"},
    {64, "COLOR_PULSE_RAMP"},
    {65, "COLOR_PULSE_TYPE"},
    {15, "COLOR_SYNCH"},
    {16, "DIE_WITH_PARENT"},
    {76, "DRAG"},
    {71, "DRAW_ORDER"},
    {83, "EXCLUDE_MY_VIEW"},
    {84, "EXCLUDE_OTHERS_VIEW"},
    {97, "FACE_AWAY_FROM_PARENT"},
    {59, "FADEIN_TIME"},
    {58, "FADEOUT_TIME"},
    {60, "FADE_WITH_PARENT"},
    {90, "FIRST_FRAME"},
    {50, "FORMULA_A"},
    {51, "FORMULA_DROPIN"},
    {52, "FORMULA_DROPIN_NAME"},
    {41, "FORMULA_X"},
    {44, "FORMULA_XROT"},
    {47, "FORMULA_XSCALE"},
    {42, "FORMULA_Y"},
    {45, "FORMULA_YROT"},
    {48, "FORMULA_YSCALE"},
    {43, "FORMULA_Z"},
    {46, "FORMULA_ZROT"},
    {49, "FORMULA_ZSCALE"},
    {19, "GHOST_COUNT"},
    {61, "GRAVITY_RATIO"},
    {55, "INIT_POS_ROTATION"},
    {54, "INIT_POS_SCALE"},
    {56, "INIT_POS_TRANSLATION"},
    {34, "INIT_ROTATION"},
    {14, "INVISIBLE"},
    {2, "IS_3D"},
    {12, "KILL_WAIT_FOR_CHILD"},
    {9, "LIFESPAN"},
    {91, "LINKS"},
    {17, "MASS"},
    {96, "MAX_QUANTITY"},
    {39, "MAX_ROTATIONAL_VEL"},
    {32, "MAX_VELOCITY"},
    {92, "NO_Z_TEST"},
    {63, "NUM_COLORS"},
    {0, "PARTDEF"},
    {29, "PHYSICS"},
    {11, "POSITION_RELATIVE"},
    {82, "POST_EFFECT"},
    {7, "POS_PREV_COUNT"},
    {8, "POS_PREV_SKIP"},
    {3, "PRIORITY"},
    {62, "RAND_GRAVITY_RATIO"},
    {35, "RAND_INIT_ROTATION"},
    {10, "RAND_LIFESPAN"},
    {18, "RAND_MASS"},
    {37, "RAND_ROTATIONAL_VEL"},
    {6, "RAND_SPEED"},
    {31, "RAND_VELOCITY"},
    {94, "RENDER_ORDER"},
    {38, "ROTATIONAL_ACCEL"},
    {36, "ROTATIONAL_VEL"},
    {73, "SCALE_FAR"},
    {78, "SCALE_FAR_DIST"},
    {72, "SCALE_NEAR"},
    {77, "SCALE_NEAR_DIST"},
    {79, "SCALE_TO"},
    {81, "SIMPLE_PARTICLE"},
    {93, "SORTED_RENDER"},
    {5, "SPEED"},
    {57, "SWOOSH_NAME"},
    {23, "TEXTURE_FRAMERATE"},
    {27, "TEXTURE_PLACEMENT"},
    {22, "TEXTURE_PLAYBACK"},
    {26, "TEXTURE_RAND_SCALE"},
    {25, "TEXTURE_SCALE"},
    {21, "TEXTURE_SET"},
    {24, "TEXTURE_SYNCH"},
    {53, "USE_INITIAL_POS"},
    {13, "USE_LEVEL_GRAVITY"},
    {30, "VELOCITY"},
    {1, "VERSION"},
    {75, "VISIBLE_FAR"},
    {74, "VISIBLE_NEAR"},
};

// Byte order puts the underscore after the capital letters, which is why EMITDEF comes before
// EMIT_EFFECT. The ids run from 0 to 24 with no gap or repeat.
s_TOKEN_DEF EmitDefTokens[EMITDEF_TOKEN_COUNT] = {
    {17, "CHANCE_TO_EMIT"},
    {16, "CHANCE_TO_KILL"},
    {7, "DELAY_FIRST"},
    {0, "EMITDEF"},
    {19, "EMIT_EFFECT"},
    {14, "EMIT_OFFSET_ROTATE"},
    {13, "EMIT_OFFSET_SCALE"},
    {15, "EMIT_OFFSET_TRANSLATE"},
    {12, "EMIT_OFFSET_USE"},
    {24, "EMIT_OUTSIDE_VIEW"},
    {18, "EMIT_PARTICLE"},
    {21, "MAX_DIST_TO_CAM"},
    {22, "MAX_LIVING"},
    {2, "MAX_PARTICLES"},
    {20, "MIN_DIST_TO_CAM"},
    {23, "POINTS_ON_SHAPE"},
    {11, "RANDOM_ANGLE"},
    {5, "RANDOM_SPREAD"},
    {3, "SHAPE"},
    {4, "SHAPE_ALIGN"},
    {10, "SHAPE_SIZE"},
    {6, "TIME_EACH"},
    {8, "TIME_EACH_RANDOM"},
    {9, "TIME_RANDOM_EACH"},
    {1, "VERSION"},
};

// PARTDEF and EMITDEF have ids 4 and 5 here, while each is id 0 in its own table.
s_TOKEN_DEF EffectTokens[EFFECT_TOKEN_COUNT] = {
    {2, "COMPONENT"},        {0, "EFFECT"},  {5, "EMITDEF"},       {7, "OFFSET_ROTATE"}, {6, "OFFSET_SCALE"},
    {8, "OFFSET_TRANSLATE"}, {4, "PARTDEF"}, {3, "UPDATE_RADIUS"}, {1, "VERSION"},
};

// Id 0 is a real result, so a caller has to test for -1 and not for zero.
int TranslateToken(const char* name, s_TOKEN_DEF* table, int count)
{
    if (!name || !table)
        return -1;
    // The range still to search is lo up to but not including hi. For PARTDEF in EffectTokens, mid
    // is 4 (OFFSET_SCALE, too low), then (4 + 9) / 2 = 6, which matches and gives id 4.
    int lo = 0, hi = count, previous = -1;
    while (lo != hi)
    {
        const int mid = (lo + hi) / 2;
        // Because lo is set to mid and not mid + 1, a one-row range would give the same mid
        // forever; meeting it twice means the keyword is absent.
        if (mid == previous)
            return -1;
        previous    = mid;
        const int c = x_strcmp(name, table[mid].keyword);
        if (c == 0)
            return table[mid].id;
        if (c < 0)
            hi = mid;
        else
            lo = mid;
    }
    // Reached when the range closes up, which happens for a name that sorts before the first row
    // or for a count of 0.
    return -1;
}

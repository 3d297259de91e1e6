#pragma once
// The face shading mode named by the engine's shading keyword.

// Sets g_engine.shade_mode from shade_keyword and slope_unit (letter case ignored): None 0,
// Elevation 1, SLope 2 with the unit Percent else 3, Direction 4, Visibility 5, Light 6,
// Another 7, SHadow 8; an empty or unknown keyword 0.
void shade_mode_from_keyword();

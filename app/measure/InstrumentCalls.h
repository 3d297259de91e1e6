#pragma once
// The instrument tool bar as station setup and measuring switch it (the total-station link's
// CT2DialogBar, below this module, made by the main frame through the application's
// total-station services). Each does nothing (and answers 0) while there is no bar window.
// User-interface thread only.

namespace tw::measure::instrumentbar {

// The bar's measure mode, its keys shown again.
void SetMode(int mode);
// Back to the last persistent measure mode (0-2, 7-9, 31), its keys shown again.
void ReturnToPersistentMode();
// 1 while the bar's tracking key is pressed: new points centre the map.
int IsMapFollow();
// The keys made again for the instrument type.
void RebuildButtons(int instrumentType);
// What the angle-offset modes (5, 6) measure next: 16 angles only, 20 angles and distance.
void SetAngleOffsetMeasureKind(int kind);
// Starts a measurement in the current mode, from the bar's own queue (its measure command).
void PostMeasure();
// Shows the keys' states again (what a mode's tool chose changed them).
void UpdateKeys();

}  // namespace tw::measure::instrumentbar

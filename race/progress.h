#pragma once
// The per-step path tracking of a player's car and the lap handling of its
// line and split crossings (the slot index names the car).

// Locates the car, moves its locator on node by node (wrapping on a closed
// path), counts wrong-way steps of a hot lap, reports the checkpoints it
// reaches, and checks the side and the end of the path.
void RaceFollowPath(int slotIndex);
// Forgets the car's place and searches the paths again; a failed search is
// remembered (car clock, x, y) so that it is not repeated until the car moves.
void RaceSearchPathAgain(int slotIndex);
// A car that becomes simulated here keeps its place on the path when it
// lies within 20 m of its node; otherwise it is searched for again.
void RaceKeepLocatorNearCar(int slotIndex);
// A car driven here beyond the side of the path forgets its place on it
// (the locator, its lateral place, the last search made here and now), so
// that the paths are searched again; its motion stays as it is.
void RaceResetDriveState(int slotIndex);
// A local car that drove off the end of an open path is put back on it at
// the node; any other car is searched for again.
void RaceCheckPathEnd(int slotIndex, int nodeIndex);
// A crossing of checkpoint k: 1 the line, 2.. the splits in order. Counts
// laps, splits, best laps, hot laps and the finish.
void RaceOnPathMarker(int slotIndex, int checkpoint);
// A checkpoint reached, on the path or a layout's own: the race's record,
// the car's own timing and the computer driver's decisions, in that order.
void RaceReportCheckpoint(int slotIndex, int checkpoint);

// The race checks the cars' wrong way (set at the race start when the track
// has a route and the layout no start of its own).
extern bool WrongWayCheck;

#pragma once
// The lap data output of a race: one lap of the car the viewer chose,
// written step by step into data\raf\<name>.raf (race/lapdata.h holds the
// file). The car's state (Car::lapDataState, LapDataState) goes from armed
// to writing at the line that opens a lap and back to off at the line that
// ends it; placing the car on the grid or freeing it ends the output too.
// The car's calls (StartLapData, StopLapData) are declared in car/services.h.
#include <cstdint>

#include "race/lapdata.h"

class Car;
struct RaceSession;
struct PlayerSlot;

// The header of a file of the slot's car: sizes, track, names, version,
// mass and drivetrain; one record every msPerRecord ms.
void FillLapDataHeader(const RaceSession& race, const PlayerSlot& slot, uint8_t msPerRecord,
                       LapDataHeader* h);
// This step's record of the car.
void FillLapDataRecord(const Car& car, LapDataRecord* r);

// Arms the game view's viewed car for its next lap with name (the answer of
// the lap data name dialog): "no cars in race" without a viewed car,
// "Already outputting lap data" while a file is open, an empty name shows
// "No data will be output to file" and disarms the car.
void RequestLapData(const char* name);
bool IsLapDataActive();
// Writes one record of the car when it is the car being written.
void WriteLapDataStep(Car* car);

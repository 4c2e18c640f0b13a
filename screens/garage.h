#pragma once
// The garage: the selected car in a private car object (never part of a
// race) shown in a preview, with its setups and colour sets to choose,
// edit and save, its skin, and the setup value pages in the middle of the
// screen. Personal setups ("data\setups\<code>_<name>.set") and colour sets
// ("data\colours\<code>_<name>.col") are edited in memory with a modified
// flag and written when the user leaves, picks another or makes a new one;
// the car's built-in sets are never written.
//
// At most one garage exists; the operations below do nothing (or give 0)
// while none is open.
#include <cstdint>

#include "base/colour.h"
#include "base/filelist.h"
#include "car/carsetup.h"

struct ScreenProcess;
class Car;

struct GarageScreen;
// The open garage, or none.
extern GarageScreen* OpenGarage;

// Makes the garage over parent (the caller hands it to AddSub; the
// first-run wizard passes wizard 1: no race, creation or page controls) and
// makes it the active screen.
ScreenProcess* CreateGarage(ScreenProcess* parent, int wizard);
// The open garage's screen, or none.
ScreenProcess* GarageProcess();

// The multiplayer code's answers to a join request: the host put the local
// car into the race (the garage ends at its next frame), or refused.
void GarageOnHostReply();
void GarageEndJoinWait();
// Re-reads both file lists.
void RefreshGarageSetupList();
// Selects a built-in set (index >= 0) or a personal file (-1 and its name),
// saving the current one first when modified; 1 when a garage is open.
int SelectGarageSetup(int index, const char* name);
int SelectGarageColours(int index, const char* name);
// A car was picked in the car selection over the garage: the setup and
// colours are saved when modified and the name becomes the selected car.
void GarageOnCarChosen(const char* carName);
// The open garage's edited records and its car (none without a garage).
CarSetup* GarageEditedSetup();
ColourConfig* GarageEditedColours();
Car* GarageCar();
// Device reset: the car's model and the preview target are made again.
void ResetGarageGraphics(bool releasing);

// Program-wide values the pages keep between visits.
extern int32_t GaragePage;      // 0..8
extern float GarageTestSpeed;   // m/s, the Downforce page's (40 at start)
extern bool GarageShown;        // the menu background shows the garage
extern uint8_t BodyColourSlots[4], WheelColourSlots[4];

// ---- The pages (screens/garagepages.cpp) --------------------------------------

// The page tabs and the current page of the edited setup, colours and car.
struct GaragePageInputs {
    ScreenProcess* screen;
    CarSetup* setup;
    ColourConfig* colours;
    Car* car;
    float lapFuel;  // litres per lap, 0 when unknown
    bool multiplayer;
};
void DrawGarageInfo(const GaragePageInputs& in);
void SetGaragePage(ScreenProcess* screen, int button, intptr_t page);
// The colour slots the car's model uses (materials "M1".."M4" of its
// parts and of its wheels).
void FindCarColourSlots(Car* car);
// "Tyre change : always", "... never" or "... if wear > %.0f%%".
const char* TyreChangeRuleText(int value, char* buffer, int size);
// Which tabs the car has: Downforce needs a wing, Passengers a seat.
bool GarageCarHasWings(const Car* car);
bool GarageCarHasPassengerSeats(const Car* car);

// The page callbacks (owned by the garage screen): every edit goes through
// one of them, which accepts it for a personal set and undoes it with a
// notice for a built-in one.
void GarageOnSetupValue(ScreenProcess* screen, int button, intptr_t value);
void GarageOnSetupFlag(ScreenProcess* screen, int button, intptr_t value);
void GarageOnTyreChoice(ScreenProcess* screen, int button, intptr_t value);
void GarageOnDiffChoice(ScreenProcess* screen, int button, intptr_t value);
void GarageOnConfigChoice(ScreenProcess* screen, int button, intptr_t value);
void GarageOnPassenger(ScreenProcess* screen, int button, intptr_t value);
void GarageOnBodyColour(ScreenProcess* screen, int button, intptr_t value);
void GarageOnWheelColour(ScreenProcess* screen, int button, intptr_t value);
void GarageChooseSkin(ScreenProcess* screen, int button, intptr_t value);

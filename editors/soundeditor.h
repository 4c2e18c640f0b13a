#pragma once
// The car sound editor: a panel over the game view in which the user tunes
// the engine sound of the viewed car while hearing it, loads and saves it
// as an engine file (data\engine\<name>.eng), switches single sounds off or
// alone on, and gives every car model the sound of a pack at once.
//
// The sliders edit SoundEditBuffer; each change is copied into the car, whose
// sound follows at once. An engine file the editor loads is checked whole
// before the car gets any of it: a file that cannot be read or holds a value
// outside its slider's range gives a message and changes nothing.
#include <cstdint>

#include "car/engine.h"

class Car;
struct ScreenProcess;

// Engine sound numbers: bits of the car's muted-sounds word.
enum EngineSoundNumber : int {
    ENGINE_SOUND_PULSE = 0,
    ENGINE_SOUND_TURBO = 1,
    ENGINE_SOUND_GEAR_WHINE = 3,
    ENGINE_SOUND_AIR_INTAKE = 4,
    ENGINE_SOUND_DUMP_VALVE = 5,
    ENGINE_SOUND_GEAR_SHIFT = 6,
    ENGINE_SOUND_STARTER = 7,
    ENGINE_SOUND_WIND = 8,
    ENGINE_SOUND_SKID = 9,
};
constexpr uint16_t ENGINE_SOUNDS_ALL = 0x3FF;

// The copy of the car's sound description that the sliders edit.
struct SoundEditBufferRecord {
    char name[ENGINE_SOUND_NAME_SIZE];
    float values[ENGINE_SOUND_VALUE_COUNT];
};
extern SoundEditBufferRecord SoundEditBuffer;

namespace SoundEditor {
// Draws the panel for one frame over owner (the game view's screen);
// nothing without a car.
void Draw(Car* car, ScreenProcess* owner);

// What the panel's buttons do (also for tests and keys).
// Loads data\engine\<name>.eng into the car's sound; result false (and a
// message over owner) when the file cannot be read or holds a value out of
// range: then nothing changed.
bool Load(Car* car, const char* name, ScreenProcess* owner);
// Writes the car's engine to data\engine\<name>.eng through a temporary
// file; result false (the old file kept) when it could not be written.
bool Save(Car* car, const char* name, ScreenProcess* owner);
// Reads the car's engine file again: the edits are gone.
void Undo(Car* car);
// Gives every model with a file of the pack its sound; result the models
// counted.
int LoadPack(Car* car, const char* pack, ScreenProcess* owner);
// Wave slot n (sounds 0..7) from data\engine\<name>.wav, at most the
// slot's sample limit; result false (a message, nothing changed) when the
// file cannot be read. The export writes the slot as a 16-bit mono wave
// when it holds samples.
bool ImportWave(Car* car, int slot, const char* name, ScreenProcess* owner);
bool ExportWave(const Car* car, int slot, const char* name);
// The mask of heard sounds (bit n for sound n) and its two buttons.
uint16_t HeardMask(const Car* car);
void ToggleSound(Car* car, int sound);
void SoloSound(Car* car, int sound);
// A slider moved: the recording speeds are kept at their steps, the buffer
// goes into the car and the car's sound counts as edited.
void BufferChanged(Car* car);
}  // namespace SoundEditor

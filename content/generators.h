#pragma once
// The default data folder is written by one program, vkr_content, from the
// program's own writers. Each kind of content has a module of its own; every
// module writes below the working folder (the folder that holds "data") and
// returns false with a message on stderr when it could not write something.
// Every module must write the same bytes on every run.

#include <cstdint>
#include <functional>

struct World;

namespace content {

bool WriteCarContent();       // cars: car data, objects, engines, setups, colours, skins
bool WriteTrackContent();     // tracks: worlds, light and visibility files, side data
bool WriteTextContent();      // the character set file and other text content
bool WriteLanguageContent();  // the English language file
bool WriteHelpContent();      // the English help texts
bool WriteLogoContent();      // the logo picture
bool WriteMenuPictureContent();  // the menu backgrounds and the car selection's pictures
bool WriteModelContent();     // the object model catalogue

// The colour (0xAARRGGBB) of the pixel x, y (top row 0) of a picture.
using PixelSource = std::function<uint32_t(int x, int y)>;
// Writes an uncompressed one-level DDS picture, A8R8G8B8 with alpha or
// X8R8G8B8 without; false (with a message) when the file cannot be written.
bool WritePlainDds(const char* path, int width, int height, bool alpha, const PixelSource& pixel);

// A catalogue model placed on a track: model index, position (m) and
// heading (radians).
struct PlacedModel {
    int model;
    double x, y, z, heading;
};
// Appends them to the world as layout objects of its world file.
bool PlaceModels(World* world, const PlacedModel* places, int count);
bool WriteKnowledgeContent();  // the computer drivers' racing lines (after cars and tracks)
bool WriteHotLapContent();     // the default hot-lap replay (after cars and tracks)
bool WriteLessonContent();     // the training lessons, their list and texts

}  // namespace content

#pragma once
// The default data folder is written by one program, vkr_content, from the
// program's own writers. Each kind of content has a module of its own; every
// module writes below the working folder (the folder that holds "data") and
// returns false with a message on stderr when it could not write something.
// Every module must write the same bytes on every run.

struct World;

namespace content {

bool WriteCarContent();       // cars: car data, objects, engines, setups, colours, skins
bool WriteTrackContent();     // tracks: worlds, light and visibility files, side data
bool WriteTextContent();      // the character set file and other text content
bool WriteLanguageContent();  // the English language file
bool WriteHelpContent();      // the English help texts
bool WriteModelContent();     // the object model catalogue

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

}  // namespace content

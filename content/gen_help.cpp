// The help texts of the default content: data/language/help_English.txt, a
// text file of topics, each beginning with a backslash and the topic's
// name, its text following to the next topic. The first-run wizard shows
// the topic "agreement"; the screens' help buttons name theirs by number
// (the options tabs' are 101 to 105, screens/options_tabs.h).
#include <cstdio>

#include "content/generators.h"
#include "platform/files.h"

namespace content {

namespace {

const char* const kHelpText =
    "\\agreement\n"
    "Velkor is free software for racing on your own computer and with others over a network.\n"
    "\n"
    "You may copy it and give it to others. It comes without any warranty: you use it at your own risk.\n"
    "\n"
    "When you race online, your driver name, your car and your lap times are shown to the other drivers "
    "of the session. Be fair to them: no deliberate crashes and no abuse in the chat.\n"
    "\n"
    "Press ^7agree^8 to go on, or ^7exit^8 to leave.\n"
    "\\setup\n"
    "The setup screen puts a race together. Choose the track with ^7Track^8 and your car in the "
    "^7Garage^8, add computer drivers with ^7add AI driver^8, set the race length, the wind and the "
    "qualifying time at the bottom, and press ^7GO^8 to start.\n"
    "\n"
    "In the race ^7ESC^8 brings up the list of options; ^7F3^8 doubles and ^7F2^8 halves the game speed.\n"
    "\\replays\n"
    "The replays screen lists the saved replays of single-player races (SPR) and multiplayer races (MPR). "
    "Click a replay to read its description, click it again or press ^7play^8 to watch it.\n"
    "\\master_help\n"
    "The master server lists the hosts on the internet and finds hosts and drivers by name. Its address is "
    "the ^7Master Server^8 line of cfg.txt: a host name or an address, with ^7:port^8 for a server on one "
    "port. Check that line and your connection, or join a host on your own network by its address.\n"
    "\\keys\n"
    "Drive with the arrow keys: ^7Up^8 throttle, ^7Down^8 brake, ^7Left^8 and ^7Right^8 steer. "
    "^7A^8 and ^7Z^8 shift up and down when the gears are not automatic, ^7I^8 switches the ignition and "
    "^7R^8 resets the car.\n"
    // The help buttons of the options tabs.
    "\\101\n"
    "Texture filtering keeps the road, the kerbs and the walls sharp when you look along them at a low angle. "
    "^7none^8 is the fastest and blurs the road a few car lengths ahead; each step to the right (^72x^8, "
    "^74x^8 and up, as far as your graphics card allows) keeps the surface sharp further into the distance.\n"
    "\n"
    "On a modern card ^74x^8 or more costs very little. On a slow one, turn it down first when the frame "
    "rate drops in a crowded start.\n"
    "\\102\n"
    "The mip bias chooses how soon a texture seen from afar changes to its smaller, softer copy. Each of the "
    "four rows sets it for one kind of surface: the interface and text, objects and walls, grass and gravel, "
    "and the road.\n"
    "\n"
    "^70.0^8 is the normal choice. Moving a slider to the left keeps the textures softer and calmer, which "
    "stops far kerbs and fences from flickering; it never makes them sharper than the picture they came "
    "from. The road row is the one to try first if the track shimmers ahead of you.\n"
    "\n"
    "With a headset on, its own set of values is shown and used.\n"
    "\\103\n"
    "Car and helmet skins can be held in graphics memory ^7full^8, exactly as they were painted, or "
    "^7compressed^8, which takes a quarter of the memory and looks nearly the same from the driver's seat.\n"
    "\n"
    "With many cars on the grid, each in its own skin, choose ^7compressed^8 so that the skins still fit "
    "beside the track. The textures are loaded again as soon as you change this, so the picture may "
    "pause for a moment.\n"
    "\\104\n"
    "The cars' shadows on the road can be made in two ways. ^7default^8 draws them with your graphics "
    "card's shadow support and is the one to keep when the shadows look right.\n"
    "\n"
    "Choose ^7alternate^8 when shadows are missing, blocky or flicker under the cars: it makes them the "
    "older way, which works on every card at a small cost in speed. When your card lacks the support this "
    "row shows ^7alternate^8 and cannot be changed.\n"
    "\\105\n"
    "High resolution skins are 1024 pixels square: they show the other drivers' liveries in full detail, "
    "but each one is four times the download of a normal skin and four times the graphics memory.\n"
    "\n"
    "Choose them on a fast connection with a graphics card of 512 MB or more. Skins you already have are "
    "kept; the new size is fetched for the drivers you meet from now on.\n";

}  // namespace

bool WriteHelpContent() {
    if (!plat::MakeDirectory("data/language")) {
        std::fprintf(stderr, "vkr_content: cannot create data/language\n");
        return false;
    }
    FILE* f = plat::OpenFile("data/language/help_English.txt", "wb");
    if (!f) {
        std::fprintf(stderr, "vkr_content: cannot write data/language/help_English.txt\n");
        return false;
    }
    const bool ok = std::fputs(kHelpText, f) >= 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace content

// The help texts of the default content: data/language/help_English.txt, a
// text file of topics, each beginning with a backslash and the topic's
// name, its text following to the next topic. The first-run wizard shows
// the topic "agreement"; the screens' help buttons name theirs by number.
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
    "^7R^8 resets the car.\n";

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

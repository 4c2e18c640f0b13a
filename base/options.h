#pragma once
// The options file (a small stand-in of the settings the command line uses
// until the full options file reader is merged).
#include <cstdint>

#include "base/types.h"

struct OptionValues {
    int32_t startWindowed = 0;
    char plyName[24] = "";
    int32_t autoKick = 3;
    int32_t addressName = 1;
    char serverIp[16] = "127.0.0.1";
    char serverName[32] = "";
    char serverPort[8] = "63392";
    char gameName[32] = "";
    char gameIp[16] = "auto";
    char gamePort[8] = "63392";
    char gamePass[16] = "";
    char gameAdmin[16] = "";
    int32_t raceStart = 1;
    int32_t windowedLink = 1;
    int32_t mprAutoSave = 1;
    int32_t maxConns = 4;
    int32_t packsPerSec = 4;
    int32_t carsInRace = 4;
    int32_t carsPerGuest = 1;
    int32_t carsPerHost = 1;
    int32_t adminSlots = 0;
    int32_t mpFlags = 35;
    int32_t connToMaster = 1;
};

extern OptionValues Options;

bool SetOptionsFileName(const char* name);
const char* OptionsFileName();
bool OptionsFileWasRead();
bool ReadOptionsFile();

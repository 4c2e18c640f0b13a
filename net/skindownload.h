#pragma once
// Skins of other players fetched from the skin server ("Skin Server " in
// the options; empty: nothing is asked): the queue of requests, served
// first in, first out by the one HTTP download (net/httpdownload.h), each
// skin installed as data/skins/<car>_<skin>.jpg once it is whole and reads
// as a picture. The queue's list calls are in screens/services.h.
#include <cstdint>

#include "screens/services.h"

// Asks for a skin: true when it is present, queued or newly queued, false
// when refused (a bad name, no skin server, the options or the host say no,
// the queue is full).
bool RequestSkinDownload(const char* carCode, const char* skinName);
// True while the pair waits in the queue or downloads.
bool SkinDownloadPending(const char* carCode, const char* skinName);
// Ends a finished download (PollSkinDownloads) and starts the next
// request; every frame of the session upkeep, the join screen and the
// replay skins screen. Without a skin server the queue is emptied.
void StartNextSkinDownload();
// PollSkinDownloads (shell/services.h), every frame of the main loop too:
// a finished download shows its message and the players that use the skin
// reload it.
bool SkinDownloadRunning();
// The last download could not reach the server.
bool SkinDownloadConnectFailed();
// A failed download's message, shown once; else null.
const char* TakeSkinDownloadResult();
// "Downloading Skin : %s_%s ^8(%d/%d)" of the running download.
void FormatSkinProgress(char* out, int size, int n, int total);
// Empties the queue and ends a running download (shut-down, tests).
void ClearSkinDownloads();

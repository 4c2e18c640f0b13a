#pragma once
// A new connection of the session: MP_CONNECTION_ADDED played on every
// side adds it to the table, and the host then sends the newcomer its start
// information (the session's initial state, the clock alignment, the
// Dexlink command prefixes, the empty bundle that starts its flow and the
// game traffic it missed while being admitted). The connection table's
// operations used when an admission is cancelled or a connection removed,
// and the lag bars of the setup screen.
#include <cstdint>

void OnConnectionAdded(const uint8_t* packet, int length);
// Host: the guest being admitted is dropped ("Cancelled join"). Result 0.
int CancelGuestJoin();
// Closes the admitted record at a table position and closes the gap.
void RemoveConnRecordAt(int position);
// In every admitted record and every player's connection byte, a becomes b
// and b becomes a.
void SwapConnectionNumbers(int a, int b);
// The time of the last connection change (ms of ProgramTimeMs).
extern uint32_t LastConnectionChangeMs;

// ---- The lag bars -------------------------------------------------------------------
// The three parts of a lag bar of value v from its foot: the bar's own
// colour up to 100, the error colour up to 190, red above.
struct LagBarParts {
    int own, error, red;
};
LagBarParts LagBarSegments(int v);
// The bars at the left edge: the host's flow lead first, then one bar per
// connection with a lag (layoutOption 1: the bars stand at 0.85).
void DrawLagBars(int layoutOption);
void DrawLagBar(float x, float top, int v, uint32_t argb);

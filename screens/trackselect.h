#pragma once
// The track, configuration, variant and weather selected for the next
// session.
extern int SelectedTrack;
extern int SelectedConfiguration;
extern int SelectedVariant;
extern int SelectedWeather;

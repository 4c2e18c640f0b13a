// The view layout, the headset, the head tracker, the look axes and the
// field of view as the camera and the view modes read them.
#include "devices/controls.h"
#include "devices/headtrack.h"
#include "devices/vr.h"
#include "race/services.h"

void ViewLayoutArea(float* leftColumn, float* rightColumn) {
    *leftColumn = ViewLayout.leftColumn;
    *rightColumn = ViewLayout.rightColumn;
    // A layout never computed covers the whole screen.
    if (!(*rightColumn > *leftColumn)) {
        *leftColumn = -1.0f;
        *rightColumn = 1.0f;
    }
}

void ViewLayoutRectangle(float* widthFraction, float* heightFraction, float* centreX, float* centreY) {
    *widthFraction = ViewLayout.widthFraction > 0.0f ? ViewLayout.widthFraction : 1.0f;
    *heightFraction = ViewLayout.heightFraction > 0.0f ? ViewLayout.heightFraction : 1.0f;
    *centreX = ViewLayout.centreX;
    *centreY = ViewLayout.centreY;
}

bool VrViewActive() { return VrState.active && !VrState.shown2D; }
bool VrView2D() { return VrState.shown2D; }

bool HeadsetPose(float angles[3], float offset[3]) {
    VrPose pose;
    if (!UpdateVrTrackingOnce(&pose)) return false;
    angles[0] = pose.heading;
    angles[1] = pose.pitch;
    angles[2] = pose.roll;
    offset[0] = pose.right;
    offset[1] = pose.forward;
    offset[2] = pose.up;
    return true;
}

bool HeadTrackerRunning() { return HeadTracker.running; }

bool ReadHeadTracker(int* status, uint32_t* frame, float values[6]) {
    const HeadTrackerData d = GetHeadTrackerData();
    *status = d.status;
    *frame = d.frame;
    for (int i = 0; i < 6; ++i) values[i] = d.values[i];
    return true;
}

void StopHeadTracker() { UnloadNPClient(); }

void ReadLookAxes(bool assigned[3], float values[3]) {
    const LookAxesState s = LookAxes();
    for (int i = 0; i < 3; ++i) {
        assigned[i] = s.assigned[i];
        values[i] = s.value[i];
    }
}

float CurrentFieldOfView() { return GetViewFov(); }
void ChangeFieldOfView(float degrees) { SetViewFov(degrees); }

int DisplayLayoutIndex() {
    const int layout = ViewLayout.layout;
    return layout < 0 || layout > 2 ? 0 : layout;
}

#pragma once
// The view modes of the game view and its viewed car: where the camera
// stands and looks each frame. The outside views follow the car from
// behind (0), from high above (1) or from the track's cameras (2); the
// driver view (3) and the custom view (4) sit at the driver's eye and add
// the head movement of a headset, a head tracker, the look axes or the
// mouse, the look-around keys, the car's tilt and a shift of the eye with
// the car's accelerations. The custom view of the viewed car's model is
// bound while one of the two inside views shows it.
#include <cstdint>

#include "base/types.h"

class Car;
class SpeedZoneObject;

// What the view modes keep of the game view between frames.
struct GameViewCamera {
    SpeedZoneObject* trackCamera;  // the camera zone that placed the camera this frame, or none
    int32_t cameraArea;            // the area triangle's camera for the target, -1 none
    float areaZoom;                // 1.0 unless an area camera zooms
    FixVec followPosition;         // where the follow and high views put the eye last frame
    Vec3f eyeOffset;               // car frame (x right, y forward, z up), m
    Vec3f carForward;              // the viewed car's forward axis, world
    Vec3f filteredUp;              // the smoothed up axis of "View Lock " 1
    Mat3f headRotation;            // identity when unused
    int32_t headRotationUsed;
    float viewPitch;  // rad, of the driver or custom view
    int32_t insideCar;
    int32_t driverVisibility;  // the custom view's draw kind of the viewed car (0, 2, 4, 5)
    int32_t externalView;      // the frame's view is an outside one
    // The head tracker's last record, the last frame number seen and the
    // frames without new data (0..30).
    uint32_t trackerFrame;
    int32_t trackerIdleFrames;
    int32_t trackerSeen;
    // The own car's seen-in mode (255 not viewed) and the steps before its
    // view-mode packet goes out.
    int32_t ownSeenMode;
    int32_t viewModePacketCountdown;
};
extern GameViewCamera ViewCamera;

// Set by the game view's frame while it hides the mouse cursor: the mouse
// look of look functions 3 and 4 works only then.
extern int32_t ViewCursorHidden;

// Frames without new head tracker data after which its input is ignored.
constexpr int32_t HEAD_TRACKER_IDLE_LIMIT = 30;
// Steps before the own car's changed view mode is sent.
constexpr int32_t VIEW_MODE_PACKET_STEPS = 250;
// The driver visibility values.
constexpr int32_t DRIVER_HIDDEN = 0, DRIVER_DRAWN = 2, DRIVER_SEEN_FROM_OUTSIDE = 4, DRIVER_SEEN_INSIDE = 5;

// A new game view starts its view state afresh.
void ResetViewCamera();

// Places the camera for the current ViewMode (seconds: the frame time).
void UpdateView(float seconds);
// The placement of view modes 3 and 4.
void ComputeCamera(float seconds);
// Makes the car the viewed car.
void SetViewedCar(Car* car);
// The next (or previous) car of the race order becomes the viewed car.
void CycleGameViewCar(bool backwards);
// The common tail of a view mode or viewed car change.
void OnViewChange();
// Tells the own car in which mode it is seen.
void NoteOwnCarView();

// The driver's eye in the car's frame (m): the seat plus the head's offset
// above it, on the car's own driving side; a car without a driver has it
// half a metre above its seat on the centre line.
Vec3f DriverEyePoint(const Car* car);
// The view width at unit distance of the current view mode and layout.
float CurrentViewWidth();

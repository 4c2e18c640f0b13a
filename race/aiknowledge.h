#pragma once
// What a computer driver knows of one car on one track: the racing line as a
// chain of key points read from the car's knowledge file, fitted to the
// route path as one record per path node, and the speed planned at every
// node from the car's grip (race/aispeedplan.cpp). The same record type
// carries the side lines through the pit lanes.
#include <cstdint>

#include "base/types.h"
#include "world/fixcubic.h"

struct TrackPath;
struct CarSetup;
struct KnowledgeCar;  // race/aispeedplan.h

constexpr const char* KNOWLEDGE_MAGIC = "VKRKNW";
constexpr int32_t KNOWLEDGE_VERSION = 5;
constexpr int32_t KNOWLEDGE_HEADER_BYTES = 36;  // header included
constexpr int32_t KNOWLEDGE_SPAN_BYTES = 24;

// One key point of a line: the curve from its start node to its end node.
struct LineSpan {
    uint16_t keyId;
    int8_t startTangentScale;  // percent above 100
    int8_t endTangentScale;
    int32_t startNode;
    int32_t endNode;
    float endAngle;   // radians, the line's heading at the end node relative to the path
    float endOffset;  // metres across the path at the end node
    FixCubic xCurve;  // 16.16 cubics over s in 0..1
    FixCubic yCurve;
};
static_assert(sizeof(LineSpan) == 52);

// One path node of a line.
struct LineNode {
    float offset;             // metres across the path, positive to the right
    float speed;              // planned, m/s
    float curvature;          // 1/m, positive where the line bends left
    float verticalCurvature;  // 1/m, positive in a dip
    float gripRear;
    float gripFront;
    float bank;   // the surface normal's component across the line
    float slope;  // minus the normal's component along the line
    float bankFactor;
    float length;  // horizontal metres to the next node's point
    float surfaceDrag;
    uint8_t surfaceLeft;
    uint8_t surfaceRight;
    uint8_t surface;  // the outside of the bend
    uint8_t rough;
    uint8_t brakeLevel;     // 0..255 of the braking deceleration
    uint8_t throttleLevel;  // 0..255 (live plans only)
    uint8_t pad[2];
    FixVec point;  // 16.16, z 2048 above the ground
    Vec3f direction;
    Vec3f normal;

    // The blend of a and b at t; with arc, the point is moved onto the circle
    // through both points when both bend the same way.
    static void Interpolate(LineNode* out, const LineNode& a, const LineNode& b, float t, bool arc);
};
static_assert(sizeof(LineNode) == 88);

// Everything the start fuel plan reads of the session and the world.
struct FuelPlanContext {
    bool pathPresent;  // a route path with nodes
    bool closedLap;
    int32_t lapsByte;   // the session's laps code
    bool race;          // not practice or qualifying
    bool pitBoxes;      // the world has pit boxes
    bool requiredStop;  // session flag 64
};

struct CarKnowledge {
    uint32_t reserved;
    const KnowledgeCar* car;  // not owned; the values UpdateFromCar takes
    float brakingDeceleration;
    float aeroRear, aeroFront;
    float loadTransferRear, loadTransferFront;
    float suspensionMarginRear, suspensionMarginFront;
    uint8_t setupByteA, setupByteB;
    uint8_t fileBytes[2];
    uint16_t setupWord;
    uint16_t fileWord;
    float fuelPerLap;
    float fileValue;
    float lapTime;
    float tankCapacity;
    int32_t nodeCount;
    LineNode* nodes;
    int32_t spanCount;
    LineSpan* spans;

    // "data/knw/<car>_<track>.knw" with the session's track code.
    static void MakeFileName(char* out, int32_t size, const char* carCode);
    // The same for a car's name; false ("Could not open file :" and the
    // name) for a car the catalogue does not know. carCode gets 4 bytes.
    static bool MakeFileNameForCar(char* out, int32_t size, char* carCode, const char* carName);
    // Loads the file for the route path and fits it with the car's half
    // width. A file that cannot be loaded: "Could not load AI path info :"
    // and the name, false. A line that does not fit the path: "AI path info
    // must be regenerated", the file is deleted, false. The record is left
    // empty on failure.
    bool LoadForPath(const char* fileName, const TrackPath* path, float halfWidth);
    // Reads the header and the key points (nothing else). Result false, the
    // record cleared, for a file that cannot be read, a version other than
    // the current one, a node count other than expected, a negative span
    // count, more spans than the file holds or a span naming a node outside
    // the line.
    bool Load(const char* path, int32_t expectedNodes);
    void Clear();
    // Builds one record per node of the path from the key points, kept
    // margin metres (the car's half width) inside the path's limits. False,
    // with no nodes kept, when the line leaves the path.
    bool FitToPath(const TrackPath* path, float margin);
    // Points on the ground and the geometry of every node record.
    bool ComputePoints(const TrackPath* path, float margin);
    void ComputeGeometry(bool closed);

    void CopySetupValues(CarSetup* setup) const;
    bool MatchesSetup(const CarSetup& setup) const;
    // The start fuel percentage; *stints the number of stints.
    int32_t PlanFuel(const FuelPlanContext& ctx, bool practice, int32_t* stints) const;

    // ---- the speed plan (race/aispeedplan.cpp) ----
    void UpdateFromCar();
    float EffectiveMass() const;
    // rejoinNode -1 for the main line; main the main line's nodes for a side
    // line; pitSpeedLimit the world's (km/h, 255 none) and inZone whether a
    // node's point lies in a speed-limit zone (side lines only).
    void PlanSpeeds(bool live, float grip, int32_t rejoinNode, bool closed, const LineNode* main,
                    int32_t pitSpeedLimit = 255, bool (*inZone)(const FixVec& point) = nullptr);
    float CorneringGrip(const LineNode& node, float grip, float v2, float c0, float c1) const;
    float RearGrip(const LineNode& node, float grip, float v2, float c0) const;
    float BrakeGrip(const LineNode& node, float grip, float v2, float c0, float c1, float t) const;
    float DriveGrip(const LineNode& node, float grip, float v2, float c0, float c1, float t, float a, float b,
                    float* share) const;
    float BrakingLimit(const LineNode& node, float grip, float v2) const;
    float TractionLimit(const LineNode& node, float grip, float v2, float a, float b, float drive) const;
    float CorneringDrag(bool live, const LineNode& node, float v2, float a) const;
};

// Laps of a laps code (0 practice; hours codes give 0).
int32_t LapsOfLapsByte(int32_t lapsByte);
// The pit decision at the last split: whether the fuel left lasts fewer than
// 1 + 1.1 x nodesToFinish / nodeCount laps. Without a fuel use per lap no
// stop is needed for fuel (one stint).
bool NeedsFuelStop(float fuel, float fuelPerLap, int32_t nodesToFinish, int32_t nodeCount);

// The view files as they come from other users (a car's custom view, a
// track's stored views, the user view settings): the first byte picks the
// reader, the rest is the whole file, header included. Whatever a reader
// takes, its record holds values in their ranges.
#include <cmath>
#include <vector>

#include "base/datafile.h"
#include "fuzz_common.h"
#include "race/viewfiles.h"

namespace {

bool Within(float v, float low, float high) { return v >= low && v <= high; }

void CheckOffsets(const ViewOffsets& o, float lateral) {
    fuzz::Require(Within(o.lateral, -lateral, lateral));
    fuzz::Require(std::isfinite(o.pitch) && std::isfinite(o.rotation));
    fuzz::Require(Within(o.mirrorLateral, 0.0f, 0.4f) && Within(o.mirrorVertical, -0.04f, 0.1f));
    for (float f : o.spare) fuzz::Require(std::isfinite(f));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> block(data + 1, data + size);
    DataFile file;
    int32_t version = 0;
    if (!file.OpenMemory(block.data(), uint32_t(block.size()), &version)) return 0;
    switch (data[0] % 3) {
        case 0: {
            CustomView v{};
            CustomView::Reset(&v);
            if (version > CUSTOM_VIEW_VERSION) break;
            CustomView::Read(&v, &file, version);
            fuzz::Require(v.drawMode >= 0 && v.drawMode <= 2 && v.clocksMode >= 0 && v.clocksMode <= 3);
            fuzz::Require(v.driverAndWheel >= 0 && v.driverAndWheel <= 2 && v.mirrorMode >= 0 && v.mirrorMode <= 2);
            fuzz::Require(v.accelerationShift >= 0 && v.accelerationShift <= 1 && v.lookFunction >= 0 &&
                          v.lookFunction <= 4);
            for (float f : v.fieldOfView) fuzz::Require(std::isfinite(f));
            CheckOffsets(v.custom, 2.0f);
            CheckOffsets(v.driver, 0.05f);
            break;
        }
        case 1:
            ReadTvCameras(&file);
            for (const TvCamera& c : TvCameras) fuzz::Require(std::isfinite(c.speed) && std::isfinite(c.fieldOfView));
            ClearTvCameras();
            break;
        default: {
            UserViewSettings s{};
            UserViewSettings::SetDefaults(&s, false);
            UserViewSettings::Read(&s, &file, version);
            for (const UserViewRecord& r : s.records) {
                fuzz::Require(r.selection[0] >= 0 && r.selection[0] <= 5 && r.selection[1] >= 0 && r.selection[1] <= 5);
                fuzz::Require(Within(r.value, 0.0f, 20.0f) && Within(r.offset, -0.75f, 0.75f));
                fuzz::Require(r.centreWidth >= 1024 && r.centreWidth <= 4096 && r.sideWidth >= 1024 &&
                              r.sideWidth <= 4096);
                fuzz::Require(std::isfinite(r.fieldOfView) && std::isfinite(r.value30));
            }
            break;
        }
    }
    file.Close();
    return 0;
}

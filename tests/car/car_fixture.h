#pragma once
// Cars built from the generated default data: the test moves into the data
// root while it builds one, and can copy a car's files into its own folder
// to build it from altered car data.
#include <unistd.h>

#include <string>

#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/vehicleclass.h"
#include "devices/controls.h"
#include "support/testutil.h"

namespace carfx {

inline void Prepare() {
    BuildAxisCurves();  // the tyre's friction curves
    InitVehicleClasses();
    InitGripTable();
}

// Runs in the data root until it goes.
class InDataRoot {
public:
    InDataRoot() {
        char here[4096];
        home_ = getcwd(here, sizeof here) ? here : ".";
        ok_ = chdir(testutil::DataRoot()) == 0;
    }
    ~InDataRoot() {
        if (chdir(home_.c_str()) != 0) return;
    }
    bool ok() const { return ok_; }

private:
    std::string home_;
    bool ok_ = false;
};

// A catalogue car built from the generated data (null when it fails).
inline Car* LoadCar(const char* code) {
    Prepare();
    InDataRoot root;
    if (!root.ok()) return nullptr;
    return CreateCarFromFile(code);
}

inline std::string DataFile(const char* relative) {
    return std::string(testutil::DataRoot()) + "/" + relative;
}

}  // namespace carfx

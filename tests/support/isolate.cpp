// Every test process works in a folder of its own.
//
// CTest runs each test case as its own process of the folder's test program,
// several at once, all started in the same working folder. Tests write files
// under fixed names there (cfg.txt, data/knw/<track>.trs, deb.log...), so two
// running at the same time would see each other's files. This moves each
// process into a fresh folder below the shared one before the first test
// starts and removes it afterwards.
//
// The pixels tests read back come from Mesa's software renderer on every
// machine, whatever GPU it has, and no test writes a shader cache.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class IsolatedFolder : public testing::Environment {
public:
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        namespace fs = std::filesystem;
        home_ = fs::current_path();
        folder_ = home_ / ("run_" + std::to_string(getpid()));
        std::error_code ec;
        fs::remove_all(folder_, ec);
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    void TearDown() override {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::current_path(home_, ec);
        fs::remove_all(folder_, ec);
    }

private:
    std::filesystem::path home_;
    std::filesystem::path folder_;
};

const testing::Environment* const g_isolated = testing::AddGlobalTestEnvironment(new IsolatedFolder);

}  // namespace

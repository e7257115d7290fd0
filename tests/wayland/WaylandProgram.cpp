// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/wayland/WaylandProgram.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// The copy's folder: the desktop's user enters it and runs what it holds.
constexpr mode_t kReachable = 0755;

}  // namespace

WaylandProgram::WaylandProgram(WaylandDesktop &desktop, const std::string &program, const TempDir &workFolder)
{
    const std::string copy = FFolder.File(std::filesystem::path(program).filename().string());
    std::filesystem::copy_file(program, copy);
    chmod(FFolder.Path().c_str(), kReachable);
    Launch launch{workFolder.Path(), desktop.ClientEnvironment(FHome.Path(), FRuntime.Path()), -1, false};
    launch.environment["QT_QPA_PLATFORM"] = "wayland";
    CopySanitizerSuppressions(launch);
    for (const std::string &folder : {workFolder.Path(), FFolder.Path(), FHome.Path(), FRuntime.Path()})
        desktop.GiveToUser(folder);
    FProcess = std::make_unique<ChildProcess>(desktop.AsUser({copy}), launch);
}

// ThreadSanitizer reads its suppressions as the desktop's user, who may not
// reach the source tree: the program gets a copy beside itself.
void WaylandProgram::CopySanitizerSuppressions(Launch &launch) const
{
    const char *options = std::getenv("TSAN_OPTIONS");
    if (!options)
        return;
    // "name=value" settings separated by ':'.
    const std::string key = "suppressions=";
    std::string rewritten;
    std::istringstream settings(options);
    std::string setting;
    while (std::getline(settings, setting, ':')) {
        if (setting.rfind(key, 0) == 0) {
            const std::string copy = FFolder.File("tsan.supp");
            std::filesystem::copy_file(setting.substr(key.size()), copy);
            setting = key + copy;
        }
        rewritten += (rewritten.empty() ? "" : ":") + setting;
    }
    launch.environment["TSAN_OPTIONS"] = rewritten;
}

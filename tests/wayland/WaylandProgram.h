// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/wayland/WaylandDesktop.h"

#include <memory>
#include <string>

// A copy of a built program started on a Wayland desktop as the desktop's
// user, on Qt's Wayland platform, in a working folder of the caller's, with a
// home and a runtime folder of its own. The desktop's user may not reach the
// build folder, so it runs a copy; the working folder is handed to that user
// too. The program is ended when the object goes.
class WaylandProgram {
public:
    WaylandProgram(WaylandDesktop &desktop, const std::string &program, const TempDir &workFolder);
    ~WaylandProgram() = default;
    WaylandProgram(const WaylandProgram &) = delete;
    WaylandProgram &operator=(const WaylandProgram &) = delete;

    ChildProcess &Process() { return *FProcess; }
    pid_t Pid() const { return FProcess->Pid(); }

private:
    void CopySanitizerSuppressions(Launch &launch) const;

    TempDir FFolder;
    TempDir FHome;
    TempDir FRuntime;
    std::unique_ptr<ChildProcess> FProcess;
};

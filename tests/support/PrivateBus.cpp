// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/PrivateBus.h"

#include <filesystem>
#include <vector>

namespace {

// A session bus that starts no service of its own accord: a name nobody owns
// stays unowned (the desktop's notification daemons, say, install
// activation files that the standard session bus would follow), and only the
// pieces the test starts take part.
constexpr const char *kConfiguration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateBus::PrivateBus(std::chrono::milliseconds limit, const CommandWrap &wrap)
{
    FFolder.Write("bus.conf", kConfiguration);
    std::filesystem::permissions(FFolder.Path(), std::filesystem::perms::owner_all
                                                     | std::filesystem::perms::group_read
                                                     | std::filesystem::perms::group_exec
                                                     | std::filesystem::perms::others_read
                                                     | std::filesystem::perms::others_exec);
    ReportingChild daemon = StartReporting(
        [&](int fd) {
            const std::vector<std::string> argv = {"dbus-daemon", "--config-file=" + FFolder.File("bus.conf"),
                                                   "--nofork", "--nopidfile",
                                                   "--print-address=" + std::to_string(fd)};
            return wrap ? wrap(argv) : argv;
        },
        Launch{"/", {}, -1, true}, limit);
    FDaemon = std::move(daemon.process);
    FAddress = daemon.line;
}

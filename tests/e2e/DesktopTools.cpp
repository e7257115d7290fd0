// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/DesktopTools.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace desktop {

namespace {

// Runs a tool whose failure ends the test step.
std::string Must(const Desktop &desktop, const std::vector<std::string> &argv)
{
    // A tool that ran but failed becomes an exception carrying its command line and error text, so
    // callers of Must never get partial output to parse.
    const CommandResult result = desktop.Run(argv);
    if (!result.Succeeded())
        throw std::runtime_error(CommandLine(argv) + " failed: " + result.errors);
    return result.output;
}

// Runs a query whose failure only means "nothing": the window went meanwhile,
// or a search found none.
std::string Ask(const Desktop &desktop, const std::vector<std::string> &argv)
{
    const CommandResult result = desktop.Run(argv);
    // A failed query gives an empty string, which every parser below turns into no ids, no title,
    // 0 or false.
    return result.Succeeded() ? result.output : std::string();
}

// Reads whitespace-separated decimal numbers and stops at the first token that is not one;
// "12\n34\n" gives {12, 34}, and empty input gives none.
std::vector<WindowId> Ids(const std::string &lines)
{
    std::vector<WindowId> ids;
    std::istringstream in(lines);
    unsigned long id = 0;
    while (in >> id)
        ids.push_back(static_cast<WindowId>(id));
    return ids;
}

// The number after "<name>=" in "--shell" output; -1 when it is missing.
int ShellValue(const std::string &shell, const std::string &name)
{
    const size_t at = shell.find(name + "=");
    if (at == std::string::npos)
        return -1;
    // Skips the name and its '='; for "HEIGHT=24" the offset is at plus 7, and atoi reads 24.
    return std::atoi(shell.c_str() + at + name.size() + 1);
}

std::string Chomp(std::string text)
{
    // Only trailing newlines go, so a title compares equal to the expected text.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace

std::vector<WindowId> WindowsOf(const Desktop &desktop, pid_t pid, bool mappedOnly)
{
    std::vector<std::string> argv = {"xdotool", "search"};
    // The optional filter goes before "--pid"; without it, unmapped windows of the process are
    // listed too.
    if (mappedOnly)
        argv.push_back("--onlyvisible");
    argv.insert(argv.end(), {"--pid", std::to_string(pid)});
    return Ids(Ask(desktop, argv));
}

std::string WindowName(const Desktop &desktop, WindowId window)
{
    return Chomp(Ask(desktop, {"xdotool", "getwindowname", std::to_string(window)}));
}

pid_t WindowPid(const Desktop &desktop, WindowId window)
{
    const std::vector<WindowId> pid = Ids(Ask(desktop, {"xdotool", "getwindowpid", std::to_string(window)}));
    // A failed query or non-numeric output leaves the list empty, hence 0.
    return pid.empty() ? 0 : static_cast<pid_t>(pid.front());
}

bool IsViewable(const Desktop &desktop, WindowId window)
{
    // Matches xwininfo's map-state line; a window that has gone gives empty output and so false.
    return Ask(desktop, {"xwininfo", "-id", std::to_string(window)}).find("Map State: IsViewable")
        != std::string::npos;
}

std::vector<WindowId> Descendants(const Desktop &desktop, WindowId window)
{
    // "-int -tree" lists one window a line below the header, indented:
    // "<id> <name>: ...".
    const std::string tree = Ask(desktop, {"xwininfo", "-int", "-tree", "-id", std::to_string(window)});
    std::vector<WindowId> ids;
    std::istringstream in(tree);
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(' ');
        // Column-0 header lines, blank lines and indented lines not starting with a digit are
        // skipped; "-int" makes ids decimal, so stoul parses them in base 10.
        if (first == 0 || first == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[first])))
            continue;
        ids.push_back(static_cast<WindowId>(std::stoul(line.substr(first))));
    }
    return ids;
}

std::optional<WindowId> ActiveWindow(const Desktop &desktop)
{
    // No active window, or a failed query, gives an empty list and so nullopt.
    const std::vector<WindowId> ids = Ids(Ask(desktop, {"xdotool", "getactivewindow"}));
    if (ids.empty())
        return std::nullopt;
    return ids.front();
}

std::optional<WindowId> FindWindow(const Desktop &desktop, pid_t pid, const std::string &name)
{
    // Costs one title query per mapped window and returns the first exact match in xdotool's
    // order.
    for (WindowId window : WindowsOf(desktop, pid, true)) {
        if (WindowName(desktop, window) == name)
            return window;
    }
    return std::nullopt;
}

void Activate(const Desktop &desktop, WindowId window)
{
    Must(desktop, {"xdotool", "windowactivate", std::to_string(window)});
}

void Key(const Desktop &desktop, const std::string &keys)
{
    Must(desktop, {"xdotool", "key", keys});
}

void Type(const Desktop &desktop, const std::string &text)
{
    // Twenty milliseconds between keystrokes.
    Must(desktop, {"xdotool", "type", "--delay", "20", text});
}

void Click(const Desktop &desktop, WindowId window, int x, int y)
{
    // Move and click are chained in one xdotool run, with (x, y) relative to the window, so the
    // click lands where the pointer was just moved.
    Must(desktop, {"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                   std::to_string(y), "click", "1"});
}

QSize WindowSize(const Desktop &desktop, WindowId window)
{
    // "--shell" prints WINDOW=, X=, Y=, WIDTH=, HEIGHT=, SCREEN= lines.
    const std::string shell = Must(desktop, {"xdotool", "getwindowgeometry", "--shell", std::to_string(window)});
    const QSize size(ShellValue(shell, "WIDTH"), ShellValue(shell, "HEIGHT"));
    // A missing WIDTH or HEIGHT reads as -1, so this one check rejects both missing and zero
    // sizes.
    if (size.width() <= 0 || size.height() <= 0)
        throw std::runtime_error("no size of window " + std::to_string(window) + ": " + shell);
    return size;
}

std::vector<uint32_t> MotifHints(const Desktop &desktop, WindowId window)
{
    // "_MOTIF_WM_HINTS = 0x3, 0x26, 0x1e, 0x0, 0x0"
    const std::string line = Ask(desktop, {"xprop", "-notype", "-id", std::to_string(window), "_MOTIF_WM_HINTS"});
    std::vector<uint32_t> numbers;
    const size_t equals = line.find('=');
    // Output without '=' means the property is absent, giving an empty list.
    if (equals == std::string::npos)
        return numbers;
    std::istringstream in(line.substr(equals + 1));
    std::string number;
    while (std::getline(in, number, ','))
        numbers.push_back(static_cast<uint32_t>(std::stoul(number, nullptr, 0)));
    return numbers;
}

void Minimize(const Desktop &desktop, WindowId window)
{
    Must(desktop, {"xdotool", "windowminimize", std::to_string(window)});
}

QImage Screenshot(const Desktop &desktop, WindowId window, const std::string &path)
{
    // The "png:" prefix makes import write PNG whatever the file's extension.
    Must(desktop, {"import", "-window", std::to_string(window), "png:" + path});
    QImage image(QString::fromStdString(path));
    // A file that Qt cannot read is reported here rather than returned as an empty image.
    if (image.isNull())
        throw std::runtime_error("cannot read the screenshot " + path);
    return image;
}

}  // namespace desktop

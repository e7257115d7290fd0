// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Autostart.h"

#include "platform/FileReplace.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace autostart {

namespace {

constexpr std::string_view kGroupLine = "[Desktop Entry]";
constexpr char kComment[] = "Watches POP3 mailboxes for new mail from the notification area";
constexpr char kIconName[] = "velmo";
// Starts the program named by its argument, found in PATH.
constexpr char kEnvName[] = "env";
// Folders made for the entry hold the user's settings: the user's alone.
constexpr mode_t kFolderMode = 0700;
// The entry itself is an ordinary file: 0666 less the umask.
constexpr mode_t kEntryMode = 0666;
// A file larger than this is no entry of ours, and is not read.
constexpr size_t kLargestEntry = 64 * 1024;

bool IsAbsolute(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

std::string Variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Only whole UTF-8 sequences: no stray continuation byte, no overlong form,
// no surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        if (text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

// A desktop entry's value may hold no control character but those its
// string escapes write: tab, line feed and carriage return.
bool FitsAnEntry(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F)
            return false;
    }
    return IsUtf8(text);
}

// A value of type string: backslash, tab, line feed and carriage return
// written as escapes.
std::string EscapeString(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// A value of type string as the desktop reads it, its escapes undone.
std::string UnescapeString(std::string_view value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's': text += ' '; break;
        case 't': text += '\t'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        default: text += '\\'; text += next;
        }
    }
    return text;
}

// One argument of an Exec key, quoted whole, so that blanks and the other
// reserved characters stay in it: inside the quotes '"', '`', '$' and '\'
// take a backslash, and '%' is doubled, since alone it starts a field code.
// The string escapes come on top of this (EscapeString).
std::string QuoteArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// The Exec key's command for a program: the program's path quoted. The
// desktop looks the first argument up as it is written, before "%%" is
// turned back into "%", so a path holding '%' would not be found: such a
// path is started through env, whose name holds none.
std::string Command(std::string_view program)
{
    const std::string quoted = QuoteArgument(program);
    return program.find('%') == std::string_view::npos ? quoted : std::string(kEnvName) + " " + quoted;
}

// Takes the next argument off an Exec value whose string escapes are undone:
// a quoted one with its backslashes undone, else the text up to the next
// blank; "%%" stands for '%' in either.
std::string NextArgument(std::string_view &exec)
{
    exec.remove_prefix(std::min(exec.size(), exec.find_first_not_of(" \t")));
    const bool quoted = !exec.empty() && exec.front() == '"';
    if (quoted)
        exec.remove_prefix(1);
    std::string argument;
    while (!exec.empty()) {
        char c = exec.front();
        exec.remove_prefix(1);
        if (quoted ? c == '"' : (c == ' ' || c == '\t'))
            break;
        if (!exec.empty() && ((quoted && c == '\\') || (c == '%' && exec.front() == '%'))) {
            c = exec.front();
            exec.remove_prefix(1);
        }
        argument += c;
    }
    return argument;
}

// The program an Exec value starts: its first argument, or the second when
// the first is env (Command).
std::string ProgramOf(std::string_view exec)
{
    const std::string first = NextArgument(exec);
    return filereplace::NameOf(first) == kEnvName ? NextArgument(exec) : first;
}

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What an existing entry says about us.
struct Found {
    bool ours = false;         // it starts the launcher or the program
    bool runsAtLogin = false;  // and is neither hidden nor disabled
};

// The bytes of the regular file at path (links followed, as the desktop
// follows them); nullopt for anything else, a missing file included. Opening
// never blocks on a fifo.
std::optional<std::string> ReadSmallFile(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kLargestEntry) {
        bytes.emplace(static_cast<size_t>(st.st_size), '\0');
        const ssize_t n = read(fd, bytes->data(), bytes->size());
        if (n < 0)
            bytes.reset();
        else
            bytes->resize(static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
}

// Reads the keys of the file's "Desktop Entry" group that tell whether it is
// ours and whether it runs at login.
Found ReadEntry(const std::string &path)
{
    const std::optional<std::string> bytes = ReadSmallFile(path);
    if (!bytes)
        return {};
    std::string exec, hidden, enabled;
    bool inGroup = false;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (inGroup)
                break;  // only the first such group counts
            inGroup = line == kGroupLine;
            continue;
        }
        const size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        const std::string_view key = Trimmed(line.substr(0, equals));
        const std::string value = UnescapeString(Trimmed(line.substr(equals + 1)));
        if (key == "Exec")
            exec = value;
        else if (key == "Hidden")
            hidden = value;
        else if (key == "X-GNOME-Autostart-enabled")
            enabled = value;
    }
    const std::string program = filereplace::NameOf(ProgramOf(exec));
    Found found;
    found.ours = program == kLauncherName || program == kProgramName;
    found.runsAtLogin = found.ours && hidden != "true" && enabled != "false";
    return found;
}

// An executable regular file (links followed).
bool IsExecutableFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// Creates folder and each missing folder above it, with kFolderMode. An
// existing folder, or a link to one, is taken as it is.
bool MakeFolders(const std::string &folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), kFolderMode) != 0) {
            struct stat st;
            if (errno != EEXIST || stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

}  // namespace

Environment ThisEnvironment()
{
    Environment environment{Variable("XDG_CONFIG_HOME"), Variable("HOME")};
    if (environment.home.empty()) {
        if (const passwd *user = getpwuid(getuid()); user && user->pw_dir)
            environment.home = user->pw_dir;
    }
    return environment;
}

Program ThisProgram()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    return {n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(), fs::GetCurrentDir()};
}

Entry ThisEntry()
{
    return Entry(ThisEnvironment(), ThisProgram());
}

Entry::Entry(const Environment &environment, Program program) : FProgram(std::move(program))
{
    const std::string configHome =
        IsAbsolute(environment.configHome) ? environment.configHome : environment.home + "/.config";
    FPath = configHome + "/autostart/" + kEntryFileName;
}

std::optional<std::string> Entry::Text() const
{
    const std::string launcher = filereplace::FolderOf(FProgram.path) + "/" + kLauncherName;
    const bool installed = IsAbsolute(FProgram.path) && IsExecutableFile(launcher);
    const std::string &program = installed ? launcher : FProgram.path;
    if (!IsAbsolute(program) || !FitsAnEntry(program)
        || (!installed && (!IsAbsolute(FProgram.workingFolder) || !FitsAnEntry(FProgram.workingFolder))))
        return std::nullopt;

    std::string text = std::string(kGroupLine) + "\n";
    text += "Type=Application\n";
    text += "Name=Velmo\n";
    text += std::string("Comment=") + kComment + "\n";
    text += "Exec=" + EscapeString(Command(program)) + "\n";
    // The launcher picks the working folder itself; the program keeps its
    // settings in the folder it starts in.
    if (!installed)
        text += "Path=" + EscapeString(FProgram.workingFolder) + "\n";
    text += std::string("Icon=") + kIconName + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool Entry::IsOn() const
{
    return IsAbsolute(FPath) && ReadEntry(FPath).runsAtLogin;
}

bool Entry::Set(bool on) const
{
    if (!IsAbsolute(FPath))
        return false;
    return on ? Write() : Remove();
}

bool Entry::Write() const
{
    const std::optional<std::string> text = Text();
    return text && MakeFolders(filereplace::FolderOf(FPath))
        && filereplace::ReplaceFile(FPath, *text, kEntryMode, std::nullopt);
}

bool Entry::Remove() const
{
    if (!ReadEntry(FPath).ours)
        return true;
    return unlink(FPath.c_str()) == 0 || errno == ENOENT;
}

}  // namespace autostart

// SPDX-License-Identifier: GPL-3.0-or-later
// IniFile reading and rewriting any file. The input names one write and the
// file: its first byte is a separator of the input's own choosing, then come
// section, key and value, each ended by that separator, then the file's bytes;
// without a third separator there is no file at all. So "|user|host|mail.example|[user]\r\nport=110\r\n".
//
// Properties: a write is refused exactly when section, key or value holds CR,
// LF or NUL, or when its line would not be found again (WouldNotReadBack); a
// refused write throws "Не удалось записать файл <path>" and leaves the file byte
// for byte as it was; a write that goes through is read back as the
// value written, trimmed of blanks and cut as reads cut, every other key that
// read before reads the same after, and the lines change as IniFile.h says:
// the key's own line rewritten in place (keeping its line end), or one
// "key=value" line added, or "[section]" and "key=value" appended at the end
// after one blank line when the file's last line holds text; a last line
// without line end gets the file's line end when a line goes after it, and
// every other line keeps its bytes. No temp file stays behind.
#include "FuzzSupport.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Enough names to compare before and after without slowing big files down.
constexpr size_t kMaxProbes = 128;
// A read's default that no stored value can be: values never hold a line feed.
const std::string kMissing = "\n";

struct Write {
    std::string section;
    std::string key;
    std::string value;
    std::optional<std::string> file;
};

std::optional<Write> Decode(std::string_view input)
{
    if (input.empty())
        return std::nullopt;
    const char separator = input.front();
    input.remove_prefix(1);
    Write write;
    for (std::string *field : {&write.section, &write.key, &write.value}) {
        const size_t end = input.find(separator);
        *field = std::string(input.substr(0, end));
        if (end == std::string_view::npos)
            return write;
        input.remove_prefix(end + 1);
    }
    write.file = std::string(input);
    return write;
}

struct Line {
    std::string text;
    std::string end;
    bool operator==(const Line &) const = default;
};

// The file's lines as the header describes them: ended by LF or CR LF, a
// last line without line end counting as a line.
std::vector<Line> LinesOf(std::string_view bytes)
{
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back({std::string(bytes), ""});
            break;
        }
        const size_t text = end > 0 && bytes[end - 1] == '\r' ? end - 1 : end;
        lines.push_back({std::string(bytes.substr(0, text)), std::string(bytes.substr(text, end + 1 - text))});
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::string Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names a write must refuse, since the line written would not be found again:
// blanks around a name, a key holding "=" or starting with ";", a key line
// starting with "[" and holding "]" (which reads as a section line).
bool WouldNotReadBack(const Write &write)
{
    const auto blanksAround = [](std::string_view name) { return Trim(name) != name; };
    const std::string keyLine = write.key + "=" + write.value;
    return blanksAround(write.section) || blanksAround(write.key) || write.key.find('=') != std::string::npos
        || write.key.starts_with(';') || (keyLine.starts_with('[') && keyLine.find(']') != std::string::npos);
}

// Every (section, key) the file seems to hold, read loosely: the names only
// serve as questions to IniFile, before and after the write.
std::vector<std::pair<std::string, std::string>> Probes(const std::vector<Line> &lines)
{
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    for (const Line &line : lines) {
        if (names.size() == kMaxProbes)
            break;
        const std::string text = Trim(line.text);
        if (text.starts_with('[') && text.find(']') != std::string::npos) {
            section = Trim(text.substr(1, text.rfind(']') - 1));
            continue;
        }
        if (const size_t equals = text.find('='); equals != std::string::npos)
            names.emplace_back(section, Trim(text.substr(0, equals)));
    }
    return names;
}

std::optional<std::string> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    FUZZ_CHECK(out.good());
}

size_t FilesIn(const std::string &folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// What a write changed: the old lines left once the first and last lines both
// files share are set aside, and the new lines in their place.
struct Change {
    std::vector<Line> removed;
    std::vector<Line> added;
    bool atEnd;  // nothing of the old file follows
};

Change Difference(const std::vector<Line> &before, const std::vector<Line> &after)
{
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
           && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return {{before.begin() + static_cast<std::ptrdiff_t>(prefix), before.end() - static_cast<std::ptrdiff_t>(suffix)},
            {after.begin() + static_cast<std::ptrdiff_t>(prefix), after.end() - static_cast<std::ptrdiff_t>(suffix)},
            suffix == 0};
}

std::string LineEndOf(const std::vector<Line> &lines)
{
    for (const Line &line : lines) {
        if (!line.end.empty())
            return line.end;
    }
    return "\r\n";
}

// The change an added line makes: the line before it, when it had no line
// end, gets one (CR LF after a CR, which keeps its text, else the file's);
// then the new lines.
bool IsAppended(const Change &change, const std::vector<Line> &added, const std::string &lineEnd)
{
    std::vector<Line> expected;
    if (!change.removed.empty()) {
        const Line &last = change.removed[0];
        if (change.removed.size() != 1 || !last.end.empty())
            return false;
        expected.push_back({last.text, last.text.ends_with('\r') ? "\r\n" : lineEnd});
    }
    expected.insert(expected.end(), added.begin(), added.end());
    return change.added == expected;
}

void CheckLines(const Write &write, const std::vector<Line> &before, const std::vector<Line> &after,
                bool keyExisted)
{
    const Line keyLine{write.key + "=" + write.value, LineEndOf(before)};
    const Change change = Difference(before, after);
    if (keyExisted) {
        // In place: the same line count, one line rewritten with its own end.
        FUZZ_CHECK(after.size() == before.size());
        FUZZ_CHECK(change.removed.size() == change.added.size() && change.added.size() <= 1);
        if (!change.added.empty())
            FUZZ_CHECK(change.added[0] == (Line{keyLine.text, change.removed[0].end}));
        return;
    }
    if (IsAppended(change, {keyLine}, keyLine.end))
        return;  // a key line added to the section
    // A new section at the end, after a blank line when the last line holds text.
    FUZZ_CHECK(change.atEnd);
    std::vector<Line> added;
    if (!before.empty() && !Trim(before.back().text).empty())
        added.push_back({"", keyLine.end});
    added.push_back({"[" + write.section + "]", keyLine.end});
    added.push_back(keyLine);
    FUZZ_CHECK(IsAppended(change, added, keyLine.end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Write> write = Decode(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!write)
        return 0;
    const std::string &folder = FuzzTempDir();
    const std::string path = folder + "/options.velmo";
    unlink(path.c_str());
    constexpr mode_t kOptionsMode = 0600;  // what an options file gets, new or rewritten
    if (write->file)
        WriteFile(path, *write->file);

    const std::vector<Line> before = write->file ? LinesOf(*write->file) : std::vector<Line>{};
    std::vector<std::pair<std::string, std::string>> probes = Probes(before);
    probes.emplace_back(write->section, write->key);
    IniFile ini(path, true);
    std::vector<std::string> valuesBefore;
    for (const auto &[section, key] : probes)
        valuesBefore.push_back(ini.ReadString(section, key, kMissing));
    const bool keyExisted = valuesBefore.back() != kMissing;

    bool refused = false;
    try {
        ini.WriteString(write->section, write->key, write->value);
    } catch (const std::runtime_error &error) {
        FUZZ_CHECK(error.what() == "Не удалось записать файл " + path);
        refused = true;
    }
    const bool breaks = HoldsLineBreak(write->section) || HoldsLineBreak(write->key) || HoldsLineBreak(write->value);
    FUZZ_CHECK(refused == (breaks || WouldNotReadBack(*write)));
    FUZZ_CHECK(FilesIn(folder) == (write->file || !refused ? 1u : 0u));
    const std::optional<std::string> file = ReadFile(path);
    if (refused) {
        FUZZ_CHECK(file == write->file);
        return 0;
    }
    FUZZ_CHECK(file.has_value());

    const std::string written = Trim(write->value).substr(0, IniFile::kMaxValueLength);
    FUZZ_CHECK(ini.ReadString(write->section, write->key, kMissing) == written);
    for (size_t i = 0; i + 1 < probes.size(); ++i) {
        const auto &[section, key] = probes[i];
        const bool same = codepage::EqualsNoCase(section, write->section) && codepage::EqualsNoCase(key, write->key);
        FUZZ_CHECK(ini.ReadString(section, key, kMissing) == (same ? written : valuesBefore[i]));
    }
    CheckLines(*write, before, LinesOf(*file), keyExisted);

    struct stat st;
    FUZZ_CHECK(stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == kOptionsMode);
    return 0;
}

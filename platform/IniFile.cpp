// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "platform/StrToInt.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kDefaultLineEnd = "\r\n";  // Windows text files
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kSharedMode = 0666;  // less the umask
constexpr size_t kBytesPerKib = 1024;

// One line of the file: its text and its own line end ("\r\n", "\n", or
// nothing for a last line without one), so that it can be written back as it was.
struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> SplitLines(std::string_view bytes)
{
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({std::string(bytes), ""});
            break;
        }
        const size_t textLength = newline > 0 && bytes[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({std::string(bytes.substr(0, textLength)),
                         std::string(bytes.substr(textLength, newline + 1 - textLength))});
        bytes.remove_prefix(newline + 1);
    }
    return lines;
}

std::string JoinLines(const std::vector<Line> &lines)
{
    std::string bytes;
    for (const Line &line : lines)
        bytes += line.text + line.end;
    return bytes;
}

// New lines follow the file's own line end; a file without one gets CRLF.
std::string LineEndOf(const std::vector<Line> &lines)
{
    for (const Line &line : lines) {
        if (!line.end.empty())
            return line.end;
    }
    return std::string(kDefaultLineEnd);
}

std::string_view TrimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "[name]" with blanks allowed around the line and the name; nothing else.
std::optional<std::string_view> SectionName(std::string_view line)
{
    const std::string_view text = TrimBlanks(line);
    const size_t close = text.rfind(']');
    if (text.empty() || text[0] != '[' || close == std::string_view::npos)
        return std::nullopt;
    return TrimBlanks(text.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// "key=value" with blanks allowed around both; a line starting with ";" is a
// comment and a line without "=" holds no key.
std::optional<KeyValue> KeyLine(std::string_view line)
{
    const std::string_view text = TrimBlanks(line);
    const size_t equals = text.find('=');
    if (text.empty() || text[0] == ';' || equals == std::string_view::npos)
        return std::nullopt;
    return KeyValue{TrimBlanks(text.substr(0, equals)), TrimBlanks(text.substr(equals + 1))};
}

// Where a key stands in a file: the first section of that name, the first
// line of that key in it, and the section's last key line (the section line
// itself when it holds no key yet).
struct Location {
    std::optional<size_t> section;
    std::optional<size_t> key;
    size_t lastKeyLine = 0;
};

Location Locate(const std::vector<Line> &lines, const std::string &section, const std::string &key)
{
    Location where;
    size_t i = 0;
    for (; i < lines.size() && !where.section; ++i) {
        const auto name = SectionName(lines[i].text);
        if (name && codepage::EqualsNoCase(*name, section))
            where.section = i;
    }
    if (!where.section)
        return where;

    where.lastKeyLine = *where.section;
    for (; i < lines.size() && !SectionName(lines[i].text); ++i) {
        const auto entry = KeyLine(lines[i].text);
        if (!entry)
            continue;
        where.lastKeyLine = i;
        if (!where.key && codepage::EqualsNoCase(entry->key, key))
            where.key = i;
    }
    return where;
}

// The line end a last line without one gets when a line goes after it: the
// file's own, but CR LF after a text ending in CR, which would otherwise join
// an LF into a CR LF and lose its last byte ("k=v\r" would read as "k=v").
std::string EndOfLastLine(const Line &line, const std::string &lineEnd)
{
    return line.text.ends_with('\r') ? std::string(kDefaultLineEnd) : lineEnd;
}

bool IsBlank(const Line &line)
{
    return TrimBlanks(line.text).empty();
}

// The file's bytes with the key set to value: the key's line rewritten in
// place, or a new line after the section's last key line, or a new section at
// the end of the file (after one blank line, when the file has text).
std::string WithValue(std::string_view bytes, const std::string &section, const std::string &key,
                      const std::string &value)
{
    std::vector<Line> lines = SplitLines(bytes);
    const std::string lineEnd = LineEndOf(lines);
    const std::string text = key + "=" + value;
    const Location where = Locate(lines, section, key);

    if (where.key) {
        lines[*where.key].text = text;
    } else if (where.section) {
        Line &previous = lines[where.lastKeyLine];
        if (previous.end.empty())
            previous.end = EndOfLastLine(previous, lineEnd);  // a last line without its line end gets one
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(where.lastKeyLine) + 1, {text, lineEnd});
    } else {
        if (!lines.empty()) {
            if (lines.back().end.empty())
                lines.back().end = EndOfLastLine(lines.back(), lineEnd);
            if (!IsBlank(lines.back()))
                lines.push_back({"", lineEnd});
        }
        lines.push_back({"[" + section + "]", lineEnd});
        lines.push_back({text, lineEnd});
    }
    return JoinLines(lines);
}

// Appends the rest of an open file to bytes, but no more than limit bytes in
// all; false when a read fails.
bool ReadAll(int fd, std::string &bytes, size_t limit)
{
    char buffer[8192];
    while (bytes.size() < limit) {
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

struct RegularFile {
    std::string bytes;  // the first kMaxFileSize bytes; all of them unless tooLarge
    mode_t mode;
    bool tooLarge;      // longer than kMaxFileSize bytes
};

// The bytes and mode of the regular file at path. Opening never blocks (a fifo
// would wait for a writer) and never follows a symbolic link (a link to
// /dev/zero would read without end). Never more than one byte beyond
// kMaxFileSize is read, whatever the file's size. nullopt for anything else or
// when it cannot be read; errno is then ENOENT only when nothing stands at path.
std::optional<RegularFile> ReadRegularFile(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<RegularFile> file;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        file = RegularFile{{}, st.st_mode, false};
        if (ReadAll(fd, file->bytes, IniFile::kMaxFileSize + 1)) {
            file->tooLarge = file->bytes.size() > IniFile::kMaxFileSize;
            if (file->tooLarge)
                file->bytes.resize(IniFile::kMaxFileSize);
        } else {
            file.reset();
        }
    }
    close(fd);
    if (!file)
        errno = EINVAL;
    return file;
}

// A section, key or value holding one of these would add a line of its own.
bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A section or key that would be written and then never found again: blanks
// around a name, a key holding "=" or starting with ";", a key line that reads
// as a section line ("[a]=b", or "[a=]" from key "[a" and value "]").
bool ReadsBackAsWritten(const std::string &section, const std::string &key, const std::string &value)
{
    const std::string keyLine = key + "=" + value;
    const std::string sectionLine = "[" + section + "]";
    const auto entry = KeyLine(keyLine);
    const auto name = SectionName(sectionLine);
    return !SectionName(keyLine) && entry && entry->key == key && name && *name == section;
}

// The refusal of a write to a file longer than IniFile::IniFile::kMaxFileSize
// (alreadyTooLarge), or of one that would make the file longer.
std::runtime_error TooLarge(const std::string &path, bool alreadyTooLarge)
{
    const std::string limit = std::to_string(IniFile::kMaxFileSize / kBytesPerKib) + " КБ";
    return std::runtime_error(IniFile::WriteRefused(path).what()
                              + (alreadyTooLarge ? ": файл больше " + limit + ", и его конец был бы потерян"
                                                 : ": файл стал бы больше " + limit));
}

}  // namespace

IniFile::IniFile(std::string path, bool privateFile) : FPath(std::move(path)), FPrivate(privateFile) {}

IniFile::Contents IniFile::Read() const
{
    // A file too long for a settings file reads as one that cannot be read:
    // its first part alone could give keys that its tail overrides.
    auto file = ReadRegularFile(FPath);
    if (!file || file->tooLarge)
        return Contents(std::nullopt);
    return Contents(std::move(file->bytes));
}

std::string IniFile::ReadString(const std::string &section, const std::string &key,
                                const std::string &defaultValue) const
{
    return Read().ReadString(section, key, defaultValue);
}

int32_t IniFile::ReadInteger(const std::string &section, const std::string &key,
                             int32_t defaultValue) const
{
    return Read().ReadInteger(section, key, defaultValue);
}

bool IniFile::ReadBool(const std::string &section, const std::string &key, bool defaultValue) const
{
    return Read().ReadBool(section, key, defaultValue);
}

std::string IniFile::Contents::ReadString(const std::string &section, const std::string &key,
                                          const std::string &defaultValue) const
{
    if (!FBytes)
        return defaultValue;
    const std::vector<Line> lines = SplitLines(*FBytes);
    const Location where = Locate(lines, section, key);
    if (!where.key)
        return defaultValue;
    const std::string_view value = KeyLine(lines[*where.key].text)->value;
    return std::string(value.substr(0, kMaxValueLength));
}

// The whole trimmed value must be an integer, read by the rules of StrToInt
// ("0x", "x" and "$" give hexadecimal): "12abc" is not a number and gives the
// default, as the settings reader treats any value that is not an integer.
int32_t IniFile::Contents::ReadInteger(const std::string &section, const std::string &key,
                                       int32_t defaultValue) const
{
    return TryStrToInt(ReadString(section, key, "")).value_or(defaultValue);
}

bool IniFile::Contents::ReadBool(const std::string &section, const std::string &key,
                                 bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string &section, const std::string &key, const std::string &value)
{
    Write(Batch().WriteString(section, key, value));
}

void IniFile::Write(const Batch &batch)
{
    if (batch.Entries().empty())
        return;
    const std::runtime_error refused = WriteRefused(FPath);
    for (const Batch::Entry &entry : batch.Entries()) {
        if (HoldsLineBreak(entry.section) || HoldsLineBreak(entry.key) || HoldsLineBreak(entry.value)
            || !ReadsBackAsWritten(entry.section, entry.key, entry.value))
            throw refused;
    }

    // Only a regular file is rewritten: a symbolic link (whatever it leads to),
    // fifo, device or folder at the path is refused, never written through or
    // replaced. A file whose owner may not write is refused like a read-only
    // file on Windows, although a rename could replace it. The mode bits
    // decide, not access(), which says yes to root for every file.
    const auto old = ReadRegularFile(FPath);
    const bool exists = old.has_value();
    if (!exists && errno != ENOENT)
        throw refused;
    if (exists && (old->mode & S_IWUSR) == 0)
        throw refused;
    // Rewriting a file longer than what is read of it would cut its tail off.
    if (exists && old->tooLarge)
        throw TooLarge(FPath, true);

    // An options file is for its owner alone, also one made readable to others
    // by hand; any other existing file keeps its mode.
    const mode_t createMode = exists || FPrivate ? kPrivateMode : kSharedMode;
    std::optional<mode_t> chmodTo;
    if (FPrivate)
        chmodTo = kPrivateMode;
    else if (exists)
        chmodTo = old->mode & 07777;

    // Each write applied to the bytes the one before left, as single writes
    // would apply them to the file.
    std::string bytes = exists ? old->bytes : std::string();
    for (const Batch::Entry &entry : batch.Entries())
        bytes = WithValue(bytes, entry.section, entry.key, entry.value);
    // Nor may a write make a file that the next read would not take.
    if (bytes.size() > kMaxFileSize)
        throw TooLarge(FPath, false);
    if (!filereplace::ReplaceFile(FPath, bytes, createMode, chmodTo))
        throw refused;
}

void IniFile::RemoveLeftOverTempFiles() const
{
    const std::string fileName = filereplace::NameOf(FPath);
    const std::string folder = filereplace::FolderOf(FPath);
    // A writable regular file, as the program makes them; a link, a folder or
    // a read-only file of that name is none of its own.
    for (const fs::FolderEntry &entry : fs::FindEntries(folder, 0)) {
        if (entry.attributes == fs::attr::kArchive && filereplace::IsTempFileName(entry.name, fileName))
            fs::DeleteFile(folder + "/" + entry.name);
    }
}

std::runtime_error IniFile::WriteRefused(const std::string &path)
{
    return std::runtime_error("Не удалось записать файл " + path);
}


void IniFile::WriteInteger(const std::string &section, const std::string &key, int32_t value)
{
    Write(Batch().WriteInteger(section, key, value));
}

void IniFile::WriteBool(const std::string &section, const std::string &key, bool value)
{
    Write(Batch().WriteBool(section, key, value));
}

IniFile::Batch &IniFile::Batch::WriteString(const std::string &section, const std::string &key,
                                            const std::string &value)
{
    FEntries.push_back({section, key, value});
    return *this;
}

IniFile::Batch &IniFile::Batch::WriteInteger(const std::string &section, const std::string &key,
                                             int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}

IniFile::Batch &IniFile::Batch::WriteBool(const std::string &section, const std::string &key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

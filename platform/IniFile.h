// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A settings file in the Windows profile (INI) format, Windows-1251 text.
// Each call opens the file anew (Read() once for several keys); nothing is
// cached. Section and key names match
// without regard to case (Cyrillic too) and may have blanks around them; values
// come back trimmed of spaces and tabs. Lines starting with ";" are comments.
// Where a name appears twice, the first section and the first key count.
//
// A write replaces the value in place (the line becomes "key=value", keeping
// its own line end) or adds "key=value" after the last key line of the section
// (so blank lines and comments that close the section stay below it), or
// appends "[section]" and the key at the end of the file, after one blank line
// when the file has text. New lines take the file's first line end; a new file,
// or one without any line end, gets CRLF. The file is created when missing,
// never the folder; every other line keeps its bytes (a last line without line
// end gets one only when a line is added after it: CR LF when it ends in CR,
// so that it reads as before). The file is replaced
// atomically: a temp file in the same folder, flushed, renamed over it.
// Only regular files count: a symbolic link (never followed, whatever it leads
// to), fifo, device or folder at the path reads as a missing file and is never
// written through or replaced. Opening never blocks.
// Only the first kMaxFileSize bytes of a file are ever read: a longer file
// reads as one that cannot be read (every key at its default), and a write to
// it, or one that would make a file longer, is refused with a message of its
// own, so that no write ever cuts a file's tail off.
// A refused write (missing folder, a file whose owner may not write, a path
// that is not a regular file, a section, key or value holding CR, LF or NUL,
// which would add a line of its own, a section or key that would not read
// back as written (blanks around it, a key holding "=" or starting with ";",
// a key line that reads as a section line), a failed write) throws
// std::runtime_error("Не удалось записать файл <path>") and leaves the old file as
// it was and no temp file behind.
//
// Several keys that belong together (a mailbox's seven settings, the two
// program settings) go in one Batch: the file then changes at one stroke, so
// a process killed meanwhile leaves all of them old or all of them new.
// A process killed in the middle of a write may leave its temp file behind
// ("<file name>.tmp" and nine digits, beside the file); RemoveLeftOverTempFiles
// clears them away before the files are used.
class IniFile {
public:
    static constexpr size_t kMaxValueLength = 2047;
    // The longest file read: far more than any settings file needs.
    static constexpr size_t kMaxFileSize = 256 * 1024;

    // Writes to make together, in order: the file ends up with the bytes the
    // single writes in that order would give it.
    class Batch {
    public:
        struct Entry {
            std::string section;
            std::string key;
            std::string value;
        };

        Batch &WriteString(const std::string &section, const std::string &key, const std::string &value);
        Batch &WriteInteger(const std::string &section, const std::string &key, int32_t value);
        Batch &WriteBool(const std::string &section, const std::string &key, bool value);

        const std::vector<Entry> &Entries() const { return FEntries; }

    private:
        std::vector<Entry> FEntries;
    };

    // The keys of the file as they stood at one read. Several keys that belong
    // together (a mailbox's seven settings) are read from one Contents: one
    // opening of the file, and all of them from the same version of it, even
    // while another process replaces the file. Reads as the single reads of
    // IniFile below do; a file that could not be read gives every default.
    class Contents {
    public:
        std::string ReadString(const std::string &section, const std::string &key,
                               const std::string &defaultValue) const;
        int32_t ReadInteger(const std::string &section, const std::string &key,
                            int32_t defaultValue) const;
        bool ReadBool(const std::string &section, const std::string &key, bool defaultValue) const;

    private:
        friend class IniFile;
        explicit Contents(std::optional<std::string> bytes) : FBytes(std::move(bytes)) {}

        std::optional<std::string> FBytes;  // none: the file could not be read
    };

    // path: the file's path on disk (UTF-8), also the <path> of the error text.
    // privateFile: the file is written with mode 0600 (options files hold a
    // password), also when it stood there with another mode; otherwise a new
    // file gets 0666 less the umask and an existing file keeps its mode.
    explicit IniFile(std::string path, bool privateFile = false);

    const std::string &FileName() const { return FPath; }

    // The file as it stands now, for several reads.
    Contents Read() const;
    // The stored text, cut to kMaxValueLength bytes.
    std::string ReadString(const std::string &section, const std::string &key,
                           const std::string &defaultValue) const;
    // The whole value read as StrToInt reads it (decimal with a sign, or
    // hexadecimal after "0x", "x" or "$"); the default for anything else,
    // "12abc" and an empty value included.
    int32_t ReadInteger(const std::string &section, const std::string &key,
                        int32_t defaultValue) const;
    // An integer read with default 1 or 0; any value but 0 is true.
    bool ReadBool(const std::string &section, const std::string &key, bool defaultValue) const;

    void WriteString(const std::string &section, const std::string &key, const std::string &value);
    void WriteInteger(const std::string &section, const std::string &key, int32_t value);
    void WriteBool(const std::string &section, const std::string &key, bool value);
    // Every write of the batch in one replacement of the file. When the file
    // or any one of the writes is refused, nothing is written. An empty
    // batch changes nothing, not even a missing file.
    void Write(const Batch &batch);

    // Removes the temp files that writes of this file left behind when their
    // process was killed: regular files in the file's folder named exactly
    // like this file's temp files, and nothing else. For start-up, before the
    // file is used; no write of the file may be under way.
    void RemoveLeftOverTempFiles() const;

    // The error of a refused write: "Не удалось записать файл <path>". Also
    // for a caller that refuses a write before it gets as far as a file.
    static std::runtime_error WriteRefused(const std::string &path);

private:
    std::string FPath;
    bool FPrivate;
};

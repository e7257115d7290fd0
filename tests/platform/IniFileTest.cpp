// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "tests/platform/ChildProcessRun.h"
#include "tests/platform/IniWriteChecks.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    TempDir dir;
    // Relies on dir being declared above it: members are initialised in declaration order, so dir
    // is already constructed when File builds this path.
    const std::string options = dir.File("options.velmo");
};

// A file holding only the section line must behave as if every key of the user section were
// absent, so integer and string defaults both come back unchanged.
TEST_F(IniFileTest, SectionLineAloneGivesEveryDefault)
{
    dir.Write("options.velmo", "[user]\r\n");
    const IniFile ini(options);
    EXPECT_EQ(ini.ReadInteger("user", "port", 110), 110);
    EXPECT_EQ(ini.ReadString("user", "password", ""), "");
    EXPECT_EQ(ini.ReadString("user", "user", ""), "");
    EXPECT_EQ(ini.ReadString("user", "host", ""), "");
    EXPECT_EQ(ini.ReadString("user", "letter", "0"), "0");
    EXPECT_EQ(ini.ReadString("user", "namemail", ""), "");
    EXPECT_EQ(ini.ReadInteger("user", "time", 10), 10);
}

// Three paths that cannot be read as a file: a missing file, a file inside a missing folder, and a
// folder itself. Each read gives its default instead of failing.
TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(IniFile(dir.File("none.velmo")).ReadString("user", "host", "dflt"), "dflt");
    EXPECT_EQ(IniFile(dir.File("no/folder.velmo")).ReadInteger("user", "port", 110), 110);
    EXPECT_TRUE(IniFile(dir.Path()).ReadBool("interface", "iconerror", true));  // a folder, not a file

    dir.Write("options.velmo", "[other]\r\nhost=x\r\n[user]\r\nport=1\r\n");
    const IniFile ini(options);
    // host=x sits under [other], so a read that names another section must not find it. This holds
    // whether that section is absent (interface) or present without the key (user).
    EXPECT_EQ(ini.ReadString("interface", "host", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("user", "host", "dflt"), "dflt");
}

// Keys read together come from the version of the file that stood at the
// read, whatever is written after it; a file missing then gives the defaults.
TEST_F(IniFileTest, ContentsKeepTheFileAsItWasRead)
{
    IniFile ini(options);
    const IniFile::Contents missing = ini.Read();
    // Batch gathers several writes, and Write applies them in one call. Here host and port are
    // stored together before the next snapshot is taken.
    ini.Write(IniFile::Batch().WriteString("user", "host", "old").WriteInteger("user", "port", 110));
    const IniFile::Contents old = ini.Read();
    ini.Write(IniFile::Batch().WriteString("user", "host", "new").WriteInteger("user", "port", 995));

    // missing was taken while no file existed, so both keys read their defaults even though the
    // file now holds them.
    EXPECT_EQ(missing.ReadString("user", "host", "dflt"), "dflt");
    EXPECT_EQ(missing.ReadInteger("user", "port", 7), 7);
    EXPECT_EQ(old.ReadString("user", "host", "dflt"), "old");
    EXPECT_EQ(old.ReadInteger("user", "port", 7), 110);
    EXPECT_FALSE(old.ReadBool("user", "absent", false));
    // A fresh Read() sees the second batch, while old above still reports the first. Each Contents
    // answers from its own copy of the file.
    EXPECT_EQ(ini.Read().ReadString("user", "host", "dflt"), "new");
    EXPECT_EQ(ini.Read().ReadInteger("user", "port", 7), 995);
}

TEST_F(IniFileTest, ReadsIntegersAsTheSettingsReaderDoes)
{
    // Every case reads with the default 110, so an expected 110 means the value was rejected. The
    // exception is 0x6E, which parses to 110 itself.
    struct Case {
        std::string stored;
        int32_t expected;  // read with the default 110
    };
    // The 0x and 0X prefixes are read as hex in either letter case, but $6E is not. 0xFFFFFFFF
    // fills 32 bits and comes back as -1. Decimal 2147483648, one past the int32 maximum, is
    // rejected rather than wrapped. Blanks and tabs around a value are trimmed, but a blank inside
    // one, as in "1 2", makes it invalid.
    const std::vector<Case> cases = {
        {"time=0", 0},
        {"time=5", 5},
        {"time=0x6E", 110},
        {"time=0X6e", 110},
        {"time=abc", 110},
        // A value must be an integer as a whole: leading digits with junk
        // after them are not read as a number.
        {"time=12abc", 110},
        {"time=-5", -5},
        {"time=+5", 5},
        {"time= \t995 \t", 995},
        {"time=", 110},
        {"time=$6E", 110},
        {"time=0xFFFFFFFF", -1},
        {"time=2147483647", 2147483647},
        {"time=2147483648", 110},
        {"time=1 2", 110},
    };
    for (const Case &c : cases) {
        dir.Write("options.velmo", "[user]\r\n" + c.stored + "\r\n");
        // A new IniFile for each case means nothing read in an earlier case carries over; the
        // streamed text names the failing line.
        EXPECT_EQ(IniFile(options).ReadInteger("user", "time", 110), c.expected) << c.stored;
    }
}

TEST_F(IniFileTest, ReadsBooleansAsIntegers)
{
    struct Case {
        std::string stored;  // empty: no key line
        bool defaultValue;
        bool expected;
    };
    // Any integer other than zero reads true, including 2, -1 and 0x10; 0, 0x0 and " 0 " read
    // false. A value that is not an integer (abc, empty, true) gives the default. So "true" with
    // default false reads false: words are not booleans.
    const std::vector<Case> cases = {
        {"taskbar=1", false, true},   {"taskbar=0", true, false},   {"taskbar=2", false, true},
        {"taskbar=-1", false, true},  {"taskbar=0x0", true, false}, {"taskbar=0x10", false, true},
        {"taskbar=abc", true, true},  {"taskbar=abc", false, false}, {"taskbar=", true, true},
        {"taskbar= 0 ", true, false}, {"", true, true},              {"", false, false},
        {"taskbar=true", false, false},
    };
    for (const Case &c : cases) {
        // A file separate from the fixture's options path, overwritten by each case.
        dir.Write("globaloptions.velmo", "[interface]\r\n" + c.stored + "\r\n");
        EXPECT_EQ(IniFile(dir.File("globaloptions.velmo")).ReadBool("interface", "taskbar", c.defaultValue),
                  c.expected)
            << "'" << c.stored << "', default " << c.defaultValue;
    }
}

// WriteBool stores 1 and 0. The integer is the int32 minimum, spelled -2147483647 - 1 because the
// literal 2147483648 would not fit in an int before negation.
TEST_F(IniFileTest, WritesBooleansAndIntegers)
{
    IniFile ini(dir.File("globaloptions.velmo"));
    ini.WriteBool("interface", "taskbar", true);
    ini.WriteBool("interface", "iconerror", false);
    ini.WriteInteger("interface", "n", -2147483647 - 1);
    // A file written from nothing gets one section line and a CRLF after every line.
    EXPECT_EQ(dir.Read("globaloptions.velmo"),
              "[interface]\r\ntaskbar=1\r\niconerror=0\r\nn=-2147483648\r\n");
    EXPECT_TRUE(ini.ReadBool("interface", "taskbar", false));
    EXPECT_FALSE(ini.ReadBool("interface", "iconerror", true));
}

TEST_F(IniFileTest, NewOptionsFileHoldsTheKeysInWritingOrder)
{
    // The password holds blanks, '=' and non-ASCII bytes from codepage::Cp1251; the file stores
    // all of them unchanged.
    const std::string password = codepage::Cp1251("p@ss w0rd = мой пароль");
    // With true, the tests below expect the file, whether created or rewritten, to get mode 0600.
    IniFile ini(options, true);
    ini.WriteString("user", "host", "h");
    ini.WriteInteger("user", "port", 995);
    ini.WriteString("user", "user", "u");
    ini.WriteString("user", "password", password);
    ini.WriteInteger("user", "time", 5);
    ini.WriteString("user", "letter", "0");
    ini.WriteString("user", "namemail", "box");

    EXPECT_EQ(dir.Read("options.velmo"), "[user]\r\nhost=h\r\nport=995\r\nuser=u\r\npassword=" + password +
                                             "\r\ntime=5\r\nletter=0\r\nnamemail=box\r\n");
    // 0600 whatever the process umask is. NamesIn shows that no temp file is left beside the file.
    EXPECT_EQ(ModeOf(options), 0600u);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});
    EXPECT_EQ(ini.ReadString("user", "password", ""), password);  // "=" inside a value is the value's
}

TEST_F(IniFileTest, NewSharedFileTakesTheUmaskAndExistingSharedFilesKeepTheirMode)
{
    const std::string shared = dir.File("globaloptions.velmo");
    // umask 022 is set only around this write and restored right after. With it, the created file
    // is expected at 0644.
    const mode_t oldMask = umask(022);
    IniFile(shared).WriteBool("interface", "taskbar", true);
    umask(oldMask);
    EXPECT_EQ(ModeOf(shared), 0644u);

    // A hand-set 0640 must survive a rewrite. A file opened without true keeps the mode it already
    // has instead of taking the umask one.
    ASSERT_EQ(chmod(shared.c_str(), 0640), 0);
    IniFile(shared).WriteBool("interface", "taskbar", false);
    EXPECT_EQ(ModeOf(shared), 0640u);
    EXPECT_EQ(dir.Read("globaloptions.velmo"), "[interface]\r\ntaskbar=0\r\n");
}

// A password file made readable to others by hand is the owner's alone again
// after the next write, whatever mode it had.
TEST_F(IniFileTest, ARewrittenOptionsFileIsTheOwnersAlone)
{
    // The modes include ones readable by group or others, and 0700 with the execute bit; each must
    // become exactly 0600. 0600 comes last to show that an already-private file stays private.
    for (const mode_t mode : {0644, 0666, 0640, 0604, 0700, 0600}) {
        SCOPED_TRACE(mode);
        dir.Write("options.velmo", "[user]\r\nhost=a\r\n");
        ASSERT_EQ(chmod(options.c_str(), mode), 0);
        IniFile(options, true).WriteString("user", "host", "b");
        EXPECT_EQ(ModeOf(options), 0600u);
        EXPECT_EQ(dir.Read("options.velmo"), "[user]\r\nhost=b\r\n");
    }
}

// A file longer than any settings file reads as one that cannot be read, and
// no write cuts it: its bytes stay as they were, whatever its size. Reading
// stops one byte past the bound, so even a file of a gigabyte (sparse, so
// that it costs no disk) is over at once.
TEST_F(IniFileTest, AFileBeyondTheBoundReadsAsUnreadableAndIsNeverRewritten)
{
    const std::string head = "[user]\r\nport=995\r\nhost=h\r\n";
    // longest is exactly kMaxFileSize bytes: the head plus newline padding. tooLong is one byte
    // more, so a file of exactly the bound still reads.
    const std::string longest = head + std::string(IniFile::kMaxFileSize - head.size(), '\n');
    const std::string tooLong = longest + "\n";
    // The expected refusal gives the bound in kilobytes, using integer division of kMaxFileSize by
    // 1024.
    const std::string tooLarge = "Не удалось записать файл " + options
        + ": файл больше " + std::to_string(IniFile::kMaxFileSize / 1024) + " КБ, и его конец был бы потерян";

    dir.Write("options.velmo", longest);
    // At the bound, both a single-key read and a Read snapshot still find the keys at the head.
    EXPECT_EQ(IniFile(options).ReadInteger("user", "port", 110), 995);
    EXPECT_EQ(IniFile(options).Read().ReadString("user", "host", ""), "h");

    dir.Write("options.velmo", tooLong);
    IniFile ini(options, true);
    // One byte over the bound, the whole file reads as unreadable: defaults come back even though
    // port and host sit at its start.
    EXPECT_EQ(ini.ReadInteger("user", "port", 110), 110);
    EXPECT_EQ(ini.Read().ReadString("user", "host", "none"), "none");
    // A rewrite would lose the unread tail, so the write is refused with tooLarge and the bytes
    // stay as they were. No temp file remains beside them.
    EXPECT_EQ(Refusal([&] { ini.WriteString("user", "host", "x"); }), tooLarge);
    EXPECT_EQ(dir.Read("options.velmo"), tooLong);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});

    constexpr off_t kGigabyte = off_t{1} << 30;
    dir.Write("options.velmo", head);
    // truncate grows the short file to 2^30 bytes with head still at its start. The added part
    // reads as zero bytes.
    ASSERT_EQ(truncate(options.c_str(), kGigabyte), 0);
    EXPECT_EQ(ini.ReadInteger("user", "port", 110), 110);
    // The Batch path is refused the same way as a single WriteString.
    EXPECT_EQ(Refusal([&] { ini.Write(IniFile::Batch().WriteString("user", "host", "x")); }), tooLarge);
    EXPECT_EQ(std::filesystem::file_size(options), static_cast<uintmax_t>(kGigabyte));
    // Only head.size() bytes are read back, which is enough to show the start was not rewritten
    // without loading the whole gigabyte.
    std::ifstream in(options, std::ios::binary);
    std::string start(head.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, head);
}

// A write that would make the file longer than the next read takes is
// refused; the file stays as it was.
TEST_F(IniFileTest, AWriteThatWouldGrowTheFileBeyondTheBoundIsRefused)
{
    const std::string head = "[user]\r\nhost=h\r\n";
    // nearly is 8 bytes under the bound. Replacing host=h with host=abc adds 2 bytes and leaves 6
    // to spare.
    const std::string nearly = head + std::string(IniFile::kMaxFileSize - head.size() - 8, '\n');
    dir.Write("options.velmo", nearly);
    IniFile ini(options, true);
    ini.WriteString("user", "host", "abc");  // 2 bytes more: still within the bound
    const std::string written = dir.Read("options.velmo");
    EXPECT_EQ(written.size(), nearly.size() + 2);

    // The added line "password=secret" plus its CRLF needs 8 + 1 + 6 + 2 = 17 bytes, more than the
    // 6 left. It gets the "would grow" message, not the one for a file already too large.
    EXPECT_EQ(Refusal([&] { ini.WriteString("user", "password", "secret"); }),
              "Не удалось записать файл " + options + ": файл стал бы больше "
                  + std::to_string(IniFile::kMaxFileSize / 1024) + " КБ");
    EXPECT_EQ(dir.Read("options.velmo"), written);
    // The refused write leaves the earlier in-bound edit readable.
    EXPECT_EQ(ini.ReadString("user", "host", ""), "abc");
}

TEST_F(IniFileTest, EditRewritesTheSevenLinesInPlaceAndKeepsEveryOtherByte)
{
    // Builds the same hand-written file around seven key lines, so before and after differ only in
    // those lines. The comments, blank line, padded [ USER ] header, nick line, trailing blanks on
    // extra, and [other] ending without a line end must all stay byte for byte.
    auto fileWith = [](const std::vector<std::string> &seven) {
        return "; settings written by hand\r\n"
               "[interface]\r\n"
               "taskbar=1\r\n"
               "\r\n"
               " [ USER ] \r\n" +
               seven[0] + "\r\n" + seven[1] +
               "\r\n"
               ";  a note about the user\r\n" +
               seven[2] +
               "\r\n"
               "nick = keep me  \r\n" +
               seven[3] + "\r\n" + seven[4] + "\r\n" + seven[5] + "\r\n" + seven[6] +
               "\r\n"
               "extra=value with  spaces \t\r\n"
               "\r\n"
               "[other]\r\n"
               "host=not this one\r\n"
               "port=1";
    };
    // The old lines use other letter case (HOST, NameMail), blanks around '=' and a leading tab.
    // Each comes out as key=value in the spelling the write call passes.
    dir.Write("options.velmo", fileWith({"HOST = old.example", "port=110", "user=olduser", "\tpassword = old ",
                                         "time=10", "letter=17", "NameMail=" + codepage::Cp1251("старый")}));

    IniFile ini(options, true);
    ini.WriteString("user", "host", "h2");
    ini.WriteInteger("user", "port", 995);
    ini.WriteString("user", "user", "u2");
    ini.WriteString("user", "password", "pw2");
    ini.WriteInteger("user", "time", 7);
    ini.WriteString("user", "letter", "42");
    ini.WriteString("user", "namemail", codepage::Cp1251("ящик"));

    EXPECT_EQ(dir.Read("options.velmo"), fileWith({"host=h2", "port=995", "user=u2", "password=pw2", "time=7",
                                                   "letter=42", "namemail=" + codepage::Cp1251("ящик")}));
    // [other] has its own host and port; neither is touched, and port=1 still reads although the
    // file's last line has no line end.
    EXPECT_EQ(ini.ReadString("other", "host", ""), "not this one");
    EXPECT_EQ(ini.ReadInteger("other", "port", 0), 1);
    // Blanks around both the name and the value of nick are trimmed on read.
    EXPECT_EQ(ini.ReadString("user", "nick", ""), "keep me");
}

// Where new lines go, and which line end they take.
TEST_F(IniFileTest, AddsKeysAndSectionsWhereAHandWrittenFileStaysTidy)
{
    // Each case writes one key into before and compares the whole file with after.
    struct Case {
        const char *what;
        std::string before;
        std::string section, key, value;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"a new key goes after the section's last key, above its blank line",
         "[user]\r\nhost=h\r\n\r\n[other]\r\nx=1\r\n", "user", "port", "995",
         "[user]\r\nhost=h\r\nport=995\r\n\r\n[other]\r\nx=1\r\n"},
        {"a comment that closes the section stays below the new key",
         "[user]\r\nhost=h\r\n; program settings follow\r\n[interface]\r\n", "user", "port", "995",
         "[user]\r\nhost=h\r\nport=995\r\n; program settings follow\r\n[interface]\r\n"},
        {"a section without keys gets its first key right below its line", "[user]\r\n\r\n[x]\r\n", "user",
         "port", "1", "[user]\r\nport=1\r\n\r\n[x]\r\n"},
        {"a missing section is appended after one blank line", "[user]\r\nhost=h\r\n", "interface", "taskbar",
         "1", "[user]\r\nhost=h\r\n\r\n[interface]\r\ntaskbar=1\r\n"},
        {"no second blank line before a new section", "[user]\r\nhost=h\r\n\r\n", "interface", "taskbar", "1",
         "[user]\r\nhost=h\r\n\r\n[interface]\r\ntaskbar=1\r\n"},
        {"an empty file gets the section and the key", "", "user", "port", "995", "[user]\r\nport=995\r\n"},
        {"a last line without line end gets one before a new line", "[user]\r\nhost=h", "user", "port", "995",
         "[user]\r\nhost=h\r\nport=995\r\n"},
        {"a last line rewritten in place keeps having no line end", "[user]\r\nhost=h", "user", "host", "x",
         "[user]\r\nhost=x"},
        {"a file without any line end gets CRLF", "[user]", "user", "port", "995", "[user]\r\nport=995\r\n"},
        {"a last line ending in CR keeps it in an LF file", "[user]\nhost=h\r", "user", "port", "995",
         "[user]\nhost=h\r\r\nport=995\n"},
        {"so does a last line before a new section", "[user]\nhost=h\r", "other", "x", "1",
         "[user]\nhost=h\r\r\n\n[other]\nx=1\n"},
        {"LF files stay LF", "[user]\nhost=h\n\n[other]\nx=1\n", "user", "port", "995",
         "[user]\nhost=h\nport=995\n\n[other]\nx=1\n"},
        {"a new section in an LF file", "[user]\nhost=h\n", "interface", "taskbar", "0",
         "[user]\nhost=h\n\n[interface]\ntaskbar=0\n"},
        {"the first line end decides in a mixed file", "[user]\nhost=h\r\n", "user", "port", "995",
         "[user]\nhost=h\r\nport=995\n"},
        {"replacing keeps the line's own line end", "[user]\r\nhost=h\nport=1\r\n", "user", "host", "x",
         "[user]\r\nhost=x\nport=1\r\n"},
        {"only the first of two equal keys changes", "[user]\r\nhost=a\r\nhost=b\r\n", "user", "HOST", "c",
         "[user]\r\nHOST=c\r\nhost=b\r\n"},
        {"only the first of two equal sections counts", "[user]\r\nhost=a\r\n[User]\r\nport=1\r\n", "USER",
         "port", "2", "[user]\r\nhost=a\r\nport=2\r\n[User]\r\nport=1\r\n"},
        {"a commented-out key is not the key", "[user]\r\n;port=1\r\n", "user", "port", "2",
         "[user]\r\nport=2\r\n;port=1\r\n"},
        {"keys before any section belong to none", "port=1\r\n", "user", "port", "2",
         "port=1\r\n\r\n[user]\r\nport=2\r\n"},
        {"a value is written as it is, blanks included", "[user]\r\n", "user", "password", " a b ",
         "[user]\r\npassword= a b \r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("options.velmo", c.before);
        // host is read before the write so that the check below can confirm a write of another key
        // leaves it as it was.
        const std::string host = IniFile(options).ReadString("user", "host", "none");
        IniFile(options).WriteString(c.section, c.key, c.value);
        EXPECT_EQ(dir.Read("options.velmo"), c.after);
        // Cases that write host itself are skipped here, since its value is meant to change.
        // EqualsNoCase is used because one case writes "HOST".
        if (!codepage::EqualsNoCase(c.key, "host")) {
            EXPECT_EQ(IniFile(options).ReadString("user", "host", "none"), host);  // an other key reads as before
        }
    }
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseOrBlanksAndValuesAreTrimmed)
{
    // The section and key names are padded and in other letter case. The host value has spaces and
    // tabs at both ends and a blank inside, and only the outer blanks are trimmed, giving "h x".
    dir.Write("options.velmo", "[USER]\r\n"
                               " Host =  \t h x \t \r\n"
                               "[ " + codepage::Cp1251("Ящик") + " ]\r\n" +
                               "\t" + codepage::Cp1251("Ключ") + "\t=" + codepage::Cp1251("Значение") + "\r\n");
    IniFile ini(options);
    EXPECT_EQ(ini.ReadString("user", "HOST", ""), "h x");
    EXPECT_EQ(ini.ReadString(codepage::Cp1251("ящик"), codepage::Cp1251("КЛЮЧ"), ""), codepage::Cp1251("Значение"));
    // The key exists only in the other section, so under user the default comes back.
    EXPECT_EQ(ini.ReadString("user", codepage::Cp1251("ключ"), "none"), "none");

    // The tab-led key line is replaced by key=value in the spelling passed, while the section line
    // keeps its own blanks and letter case.
    ini.WriteString(codepage::Cp1251("ЯЩИК"), codepage::Cp1251("ключ"), codepage::Cp1251("новое"));
    EXPECT_EQ(dir.Read("options.velmo"), "[USER]\r\n"
                                         " Host =  \t h x \t \r\n"
                                         "[ " + codepage::Cp1251("Ящик") + " ]\r\n" +
                                         codepage::Cp1251("ключ") + "=" + codepage::Cp1251("новое") + "\r\n");
}

TEST_F(IniFileTest, LongValuesReadCutTo2047Bytes)
{
    // The lengths straddle the cut. 2046 and 2047 come back whole, and 2048 and 5000 lose every
    // byte past 2047, while the file always stores the value whole.
    for (const size_t length : {size_t{2046}, size_t{2047}, size_t{2048}, size_t{5000}}) {
        const std::string value(length, 'v');
        IniFile ini(options);
        ini.WriteString("user", "password", value);
        EXPECT_EQ(dir.Read("options.velmo"), "[user]\r\npassword=" + value + "\r\n");  // stored whole
        EXPECT_EQ(ini.ReadString("user", "password", ""), value.substr(0, 2047)) << length;
    }
}

TEST_F(IniFileTest, WriteIntoAMissingFolderIsRefusedAndCreatesNoFolder)
{
    const std::string path = dir.File("missing/options.velmo");
    // The write is refused, and neither the missing folder nor any file is created in dir.
    IniFile ini(path, true);
    EXPECT_EQ(Refusal([&] { ini.WriteString("user", "letter", "17"); }), "Не удалось записать файл " + path);
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
    EXPECT_TRUE(NamesIn(dir.Path()).empty());
}

TEST_F(IniFileTest, FileWhoseOwnerMayNotWriteIsRefusedAndStaysAsItWas)
{
    const std::string before = "[user]\r\nhost=h\r\nletter=5\r\n";
    // Modes without the owner's write bit, including 0555 with execute bits. Both an in-place edit
    // and an added key are refused, and the bytes and mode stay as they were.
    for (const mode_t mode : {0444, 0400, 0555}) {
        dir.Write("options.velmo", before);
        ASSERT_EQ(chmod(options.c_str(), mode), 0);
        IniFile ini(options, true);
        EXPECT_EQ(Refusal([&] { ini.WriteString("user", "letter", "17"); }), "Не удалось записать файл " + options);
        EXPECT_EQ(Refusal([&] { ini.WriteString("user", "newkey", "1"); }), "Не удалось записать файл " + options);
        EXPECT_EQ(dir.Read("options.velmo"), before);
        EXPECT_EQ(ModeOf(options), mode);
        EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});
        // Gives write permission back so the next round can write the file again.
        ASSERT_EQ(chmod(options.c_str(), 0644), 0);
    }
}

TEST_F(IniFileTest, SectionKeyOrValueHoldingALineBreakIsRefused)
{
    const std::string before = "[user]\r\nhost=h\r\n";
    const char *const parts[] = {"section", "key", "value"};
    // CR, LF and NUL are each put into the section, the key and the value in turn, nine writes in
    // all. Written as they stand, they would start a line reading [evil].
    for (const char byte : {'\r', '\n', '\0'}) {
        const std::string broken = std::string("user") + byte + "[evil]";
        for (int part = 0; part < 3; ++part) {
            SCOPED_TRACE(std::string(parts[part]) + " holding byte " + std::to_string(byte));
            dir.Write("options.velmo", before);
            IniFile ini(options, true);
            EXPECT_EQ(Refusal([&] {
                          // Only the part under test carries the broken string; the others stay
                          // user, host and x.
                          ini.WriteString(part == 0 ? broken : "user", part == 1 ? broken : "host",
                                          part == 2 ? broken : "x");
                      }),
                      "Не удалось записать файл " + options);
            EXPECT_EQ(dir.Read("options.velmo"), before);
            EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});
        }
    }

    // Nor is a missing file created by such a write.
    const std::string fresh = dir.File("globaloptions.velmo");
    // A line break in the value of a missing file's first write: the write is refused and no file
    // is made.
    EXPECT_EQ(Refusal([&] { IniFile(fresh).WriteString("interface", "taskbar", "1\n[user]"); }),
              "Не удалось записать файл " + fresh);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});
}

// A write that could not be read back, or that a second write would not find
// (and so add its line again), is refused and leaves the file as it was.
// Odd names that do read back are written.
TEST_F(IniFileTest, NamesThatWouldNotReadBackAreRefused)
{
    struct Case {
        const char *section;
        const char *key;
        const char *value;
    };
    const std::string before = "[user]\r\nhost=h\r\n";
    // Refused names: leading or trailing blanks in a section or key, which a read would trim away;
    // '=' in a key, where a read would split; a key starting with ';', which reads as a comment; a
    // key of [a]; and key "[a" with value "]", whose line "[a=]" starts and ends with brackets.
    const Case refused[] = {
        {" user", "host", "x"}, {"user\t", "host", "x"},  {"user", " host", "x"}, {"user", "host ", "x"},
        {"user", "ho=st", "x"}, {"user", ";host", "x"},   {"user", "[a]", "x"},   {"user", "[a", "]"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(std::string("[") + c.section + "] " + c.key + "=" + c.value);
        dir.Write("options.velmo", before);
        EXPECT_EQ(Refusal([&] { IniFile(options).WriteString(c.section, c.key, c.value); }),
                  "Не удалось записать файл " + options);
        EXPECT_EQ(dir.Read("options.velmo"), before);
        EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});
    }

    // Names that read back: "a]b" as a section, a key with an inner blank, key "[a" with value "b"
    // (its line does not end with ']'), an empty section and key with value "v=w" (only the first
    // '=' splits), and key "h;" with value "[x]".
    const Case written[] = {{"a]b", "my key", "v"}, {"user", "[a", "b"}, {"", "", "v=w"}, {"user", "h;", "[x]"}};
    for (const Case &c : written) {
        SCOPED_TRACE(std::string("[") + c.section + "] " + c.key + "=" + c.value);
        dir.Write("options.velmo", before);
        IniFile ini(options);
        ini.WriteString(c.section, c.key, c.value);
        const std::string once = dir.Read("options.velmo");
        // The second, identical write must find the line the first one made and leave the file
        // unchanged.
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(dir.Read("options.velmo"), once);  // found again, not added twice
        EXPECT_EQ(ini.ReadString(c.section, c.key, "none"), c.value);
        EXPECT_EQ(ini.ReadString("user", "host", "none"), "h");
    }
    // After the last case only h;=[x] was added under [user], after host. A ';' or brackets inside
    // a line start neither a comment nor a section.
    EXPECT_EQ(dir.Read("options.velmo"), "[user]\r\nhost=h\r\nh;=[x]\r\n");
}

// Only a regular file is a settings file. A fifo would block the reader until
// some writer came; a link to /dev/zero would read until memory ran out; a link
// to a file elsewhere would let a write reach outside the folder or replace
// the link. Each reads as a missing file and each write is refused, leaving it
// as it was. The read and write run in a child process with bounded memory and
// a bounded wait, so a fault fails the test instead of hanging it.
TEST_F(IniFileTest, PathThatIsNoRegularFileReadsAsMissingAndIsNeverWritten)
{
    TempDir elsewhere;
    const std::string outsideBytes = "[user]\r\nhost=outside\r\nport=995\r\n";
    elsewhere.Write("options.velmo", outsideBytes);

    struct Case {
        const char *what;
        // Each maker returns the system call's result.
        std::function<int()> make;  // 0 on success, as the system calls
    };
    const std::vector<Case> cases = {
        {"a fifo", [&] { return mkfifo(options.c_str(), 0600); }},
        {"a link to /dev/zero", [&] { return symlink("/dev/zero", options.c_str()); }},
        {"a link to a file outside the folder",
         [&] { return symlink(elsewhere.File("options.velmo").c_str(), options.c_str()); }},
        {"a dangling link", [&] { return symlink(elsewhere.File("none.velmo").c_str(), options.c_str()); }},
    };
    // The child's memory cap of 256 MiB turns an endless read of /dev/zero into a failed child
    // rather than an exhausted machine.
    constexpr size_t kMemoryHeadroom = 256u << 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.make(), 0);
        struct stat before {};
        // lstat records the fifo or link itself, not its target, so the checks below can confirm
        // the same inode and type still stand.
        ASSERT_EQ(lstat(options.c_str(), &before), 0);

        // The child joins its three results with '|'. Both reads must give their defaults and the
        // write must be refused.
        const auto answer = RunInChildProcess(
            [&] {
                IniFile ini(options, true);
                std::string answer = ini.ReadString("user", "host", "default");
                answer += "|" + std::to_string(ini.ReadInteger("user", "port", 110));
                answer += "|" + Refusal([&] { ini.WriteString("user", "host", "h"); });
                return answer;
            },
            kMemoryHeadroom);
        EXPECT_EQ(answer, "default|110|Не удалось записать файл " + options);

        // The very fifo or link still stands there.
        struct stat after {};
        ASSERT_EQ(lstat(options.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});
        // The outside folder still holds only its own file with its original bytes, so the
        // dangling link's target was not created either.
        EXPECT_EQ(NamesIn(elsewhere.Path()), std::vector<std::string>{"options.velmo"});
        EXPECT_EQ(elsewhere.Read("options.velmo"), outsideBytes);
        // Removes the fifo or link so the next case can make its own at the same path.
        ASSERT_EQ(unlink(options.c_str()), 0);
    }
}

TEST_F(IniFileTest, FolderStandingAtTheFilesPathIsRefused)
{
    // The write is refused and the folder stays empty, so no temp file is left inside it.
    ASSERT_TRUE(std::filesystem::create_directory(options));
    EXPECT_EQ(Refusal([&] { IniFile(options).WriteString("user", "host", "h"); }), "Не удалось записать файл " + options);
    EXPECT_TRUE(std::filesystem::is_empty(options));
}

// Lowers the largest file size this process may write, so that writing the
// temp file fails part-way as on a full disk (SIGXFSZ ignored, so write() fails
// with EFBIG instead of ending the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limit is saved first so that the destructor can put it back.
        getrlimit(RLIMIT_FSIZE, &FOld);
        // SIGXFSZ is ignored before the limit is lowered. Its default action ends the process,
        // which would kill the test run instead of failing the write.
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = FOld;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft limit back without privilege.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the handler, so no write exceeds the low limit while
        // SIGXFSZ has its default action again.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    // Copying is removed so that the limit and handler are restored only once.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
};

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileIntactAndNoTempFile)
{
    const std::string before = "[user]\r\nhost=h\r\nletter=5\r\n";
    dir.Write("options.velmo", before);
    IniFile ini(options, true);
    std::string message;
    {
        // The limit is before.size(), 26 bytes. The new file would be 8 + 8 + "letter=" 7 + 100 +
        // 2 = 125 bytes, so writing the temp file hits the limit part-way.
        const FileSizeLimit limit(before.size());
        message = Refusal([&] { ini.WriteString("user", "letter", std::string(100, '7')); });
    }
    EXPECT_EQ(message, "Не удалось записать файл " + options);
    // The old bytes are intact and the partly written temp file is gone.
    EXPECT_EQ(dir.Read("options.velmo"), before);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});

    ini.WriteString("user", "letter", std::string(100, '7'));  // the limit gone, the same write goes through
    EXPECT_EQ(ini.ReadString("user", "letter", ""), std::string(100, '7'));
}

}  // namespace

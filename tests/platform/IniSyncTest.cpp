// SPDX-License-Identifier: GPL-3.0-or-later
// How a write makes the new file durable: the temp file is synced with every
// byte in it before it is renamed over the file, so that a crash after the
// rename finds the new bytes on disk rather than an empty or partial file; the
// folder is synced after the rename, so that the rename itself lasts.

#include "platform/IniFile.h"

#include "tests/platform/IniWriteChecks.h"
#include "tests/platform/SyncLog.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::MatchesRegex;
using Call = SyncLog::Call;
using Kind = SyncLog::Kind;

// A temp file of options.velmo, beside it.
constexpr const char *kTempFilePattern = ".*/options\\.velmo\\.tmp[0-9]{9}";

struct WriteCase {
    std::string name;
    std::optional<std::string> before;  // the file's bytes; nullopt: no file yet
    IniFile::Batch batch;
    std::string after;  // the file's bytes once the write is done
};

void PrintTo(const WriteCase &writeCase, std::ostream *out)
{
    *out << writeCase.name;
}

std::vector<WriteCase> WriteCases()
{
    return {
        {"NewFile", std::nullopt,
         IniFile::Batch().WriteString("user", "host", "h").WriteInteger("user", "letter", 5),
         "[user]\r\nhost=h\r\nletter=5\r\n"},
        {"EditedFile", "[user]\nhost=old\nletter=5\n", IniFile::Batch().WriteString("user", "host", "new"),
         "[user]\nhost=new\nletter=5\n"},
    };
}

class IniSyncTest : public ::testing::TestWithParam<WriteCase> {
protected:
    void SetUp() override
    {
        if (GetParam().before)
            dir.Write("options.velmo", *GetParam().before);
    }

    void Write() const { IniFile(options, true).Write(GetParam().batch); }

    TempDir dir;
    const std::string options = dir.File("options.velmo");
    // The folder and the file as the log names them.
    const std::string folder = std::filesystem::canonical(dir.Path()).string();
    const std::string file = folder + "/options.velmo";
};

TEST_P(IniSyncTest, AWriteSyncsTheWholeTempFileThenRenamesItOverTheFileThenSyncsTheFolder)
{
    SyncLog log(dir.Path());
    Write();
    const std::vector<Call> calls = log.Calls();

    ASSERT_FALSE(calls.empty());
    const std::string temp = calls[0].path;
    EXPECT_THAT(temp, MatchesRegex(kTempFilePattern));
    EXPECT_THAT(calls, ElementsAre(Call{Kind::kFileSync, temp, "", GetParam().after},
                                   Call{Kind::kRename, temp, file, ""},
                                   Call{Kind::kFolderSync, folder, "", ""}));
    EXPECT_EQ(dir.Read("options.velmo"), GetParam().after);
}

TEST_P(IniSyncTest, AFailedSyncOfTheTempFileRefusesTheWriteBeforeTheRename)
{
    std::vector<Call> calls;
    {
        SyncLog log(dir.Path(), SyncLog::FileSync::kFail);
        EXPECT_EQ(Refusal([&] { Write(); }), "Не удалось записать файл " + options);
        calls = log.Calls();
    }
    EXPECT_THAT(calls, ElementsAre(AllOf(Field(&Call::kind, Kind::kFileSync),
                                         Field(&Call::path, MatchesRegex(kTempFilePattern)))));
    const std::vector<std::string> oldNames =
        GetParam().before ? std::vector<std::string>{"options.velmo"} : std::vector<std::string>{};
    EXPECT_EQ(NamesIn(dir.Path()), oldNames);
    EXPECT_EQ(dir.Read("options.velmo"), GetParam().before.value_or(""));

    Write();  // the sync working again, the same write goes through
    EXPECT_EQ(dir.Read("options.velmo"), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Writes, IniSyncTest, ::testing::ValuesIn(WriteCases()),
                         [](const ::testing::TestParamInfo<WriteCase> &info) { return info.param.name; });

}  // namespace

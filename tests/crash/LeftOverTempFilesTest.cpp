// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up clears the temp files that settings writes killed midway left in
// the settings folder and the mailbox folders, and nothing else.

#include "tests/app/WindowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace sfs = std::filesystem;

class LeftOverTempFilesTest : public WindowTest {
protected:
    // Every file and folder below the temp folder, by relative path.
    std::vector<std::string> Tree() const
    {
        std::vector<std::string> tree;
        for (const sfs::directory_entry &entry : sfs::recursive_directory_iterator(FDir.Path()))
            tree.push_back(entry.path().lexically_relative(FDir.Path()).string());
        std::sort(tree.begin(), tree.end());
        return tree;
    }
};

TEST_F(LeftOverTempFilesTest, StartUpClearsTheProgramsLeftOverTempFilesAndNothingElse)
{
    MakeQuietMailbox("box");
    MakeFolder("velmo/empty");
    MakeFolder("velmo/.hidden");
    MakeFolder("outside");
    const std::vector<std::string> leftOver = {
        "velmo/globaloptions.velmo.tmp123456789",
        "velmo/box/options.velmo.tmp000000042",
        // A folder without options file may be made a mailbox again by a create.
        "velmo/empty/options.velmo.tmp987654321",
        "velmo/.hidden/options.velmo.tmp111111111",
    };
    const std::vector<std::string> others = {
        "velmo/box/options.velmo.tmp42",
        "velmo/box/options.velmo.tmp0000000421",
        "velmo/box/notes.velmo.tmp123456789",
        "velmo/box/globaloptions.velmo.tmp123456789",
        "velmo/options.velmo.tmp123456789",
        "options.velmo.tmp123456789",
        "globaloptions.velmo.tmp123456789",
        "outside/options.velmo.tmp222222222",
    };
    for (const std::string &name : leftOver)
        FDir.Write(name, "half a file");
    for (const std::string &name : others)
        FDir.Write(name, "a file of the user's");
    // A link in the settings folder to a folder elsewhere is never followed.
    // (The tree below lists the link, not what it leads to.)
    sfs::create_directory_symlink(FDir.File("outside"), FDir.File("velmo/link"));
    const std::vector<std::string> before = Tree();

    const auto form = OpenWindow();

    ASSERT_EQ(form->mailCount, 1);
    std::vector<std::string> expected;
    std::copy_if(before.begin(), before.end(), std::back_inserter(expected), [&](const std::string &path) {
        return std::find(leftOver.begin(), leftOver.end(), path) == leftOver.end();
    });
    EXPECT_EQ(Tree(), expected);
    for (const std::string &name : others)
        EXPECT_EQ(FDir.Read(name), "a file of the user's") << name;
}

}  // namespace

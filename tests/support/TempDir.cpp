// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

// mkdtemp fills in the six trailing X's of the string's own buffer, so the name lands under the
// system's temp folder as velmo-test- followed by six generated characters.
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-test-XXXXXX").string();
    // When this throws, no folder was made and the destructor does not run.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Read-only folders made by a test would stop the removal; give write back first.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so the symlink check keeps the permission change off folders
        // that a link points to outside this one.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    // Errors go to ec rather than being thrown, since an exception from a destructor would end the
    // program.
    std::filesystem::remove_all(FPath, ec);
}

void TempDir::Write(const std::string &relative, const std::string &bytes) const
{
    // trunc drops any earlier content, and binary keeps bytes such as CR LF as given.
    std::ofstream out(File(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed open and a failed write both show here.
    if (!out)
        throw std::runtime_error("cannot write " + File(relative));
}

std::string TempDir::Read(const std::string &relative) const
{
    std::ifstream in(File(relative), std::ios::binary);
    std::ostringstream bytes;
    // A file that did not open gives no characters, so the result is empty, the same as for an
    // empty file, and nothing is thrown.
    bytes << in.rdbuf();
    return bytes.str();
}

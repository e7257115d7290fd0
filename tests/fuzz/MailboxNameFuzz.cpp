// SPDX-License-Identifier: GPL-3.0-or-later
// The mailbox-name check fed any name, once as the on-disk name itself and
// once as a Windows-1251 mailbox name turned into its on-disk form. Properties:
// a name is refused exactly when it is one of the documented refusals (empty,
// "." or "..", holding "/" or NUL, longer than NAME_MAX bytes); an accepted
// name, made as a folder inside an empty scratch folder, gives exactly one new
// entry there, a folder of that very name, which then goes again; the paths
// built from a mailbox name exist exactly for accepted names and end in
// "/velmo/<name>".
#include "FuzzSupport.h"

#include "app/SettingsPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool DocumentedRefusal(std::string_view name)
{
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos
        || name.find('\0') != std::string_view::npos || name.size() > NAME_MAX;
}

// The entries of the folder, "." and ".." left out.
std::vector<std::string> Entries(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *listing = opendir(folder.c_str());
    FUZZ_CHECK(listing != nullptr);
    while (const dirent *entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(listing);
    return names;
}

void CheckName(const std::string &name, int scratch)
{
    const bool accepted = settings::IsMailboxFolderName(name);
    FUZZ_CHECK(accepted == !DocumentedRefusal(name));

    const std::optional<std::string> path = settings::Folder().MailboxFolder(name);
    FUZZ_CHECK(path.has_value() == accepted);
    if (!accepted)
        return;
    const std::string tail = std::string("/") + settings::kFolderName + "/" + name;
    FUZZ_CHECK(path->size() > tail.size() && path->ends_with(tail));

    FUZZ_CHECK(Entries(FuzzTempDir()).empty());
    FUZZ_CHECK(mkdirat(scratch, name.c_str(), 0700) == 0);
    FUZZ_CHECK(Entries(FuzzTempDir()) == std::vector<std::string>{name});
    struct stat made;
    FUZZ_CHECK(fstatat(scratch, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(made.st_mode));
    FUZZ_CHECK(unlinkat(scratch, name.c_str(), AT_REMOVEDIR) == 0);
    FUZZ_CHECK(Entries(FuzzTempDir()).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int scratch = open(FuzzTempDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FUZZ_CHECK(scratch >= 0);

    const std::string bytes(reinterpret_cast<const char *>(data), size);
    CheckName(bytes, scratch);
    CheckName(settings::DiskName(bytes), scratch);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/soak/ProcessMeter.h"

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The sanitizers' allocators count their live blocks here; glibc's mallinfo2
// answers zeros under them. Weak: absent from a build without a sanitizer.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

constexpr std::size_t kBytesPerKb = 1024;

std::size_t EntriesOf(const char *folder)
{
    namespace sfs = std::filesystem;
    return static_cast<std::size_t>(
        std::distance(sfs::directory_iterator(folder), sfs::directory_iterator()));
}

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> value)
            return value;
        std::getline(status, key);
    }
    return 0;
}

long HeapKb()
{
    if (__sanitizer_get_current_allocated_bytes)
        return static_cast<long>(__sanitizer_get_current_allocated_bytes() / kBytesPerKb);
    // In use in the arenas, and in blocks mapped on their own.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / kBytesPerKb);
}

}  // namespace

ProcessLoad ProcessLoad::Now()
{
    // The listing of /proc/self/fd holds its own descriptor while it runs;
    // it is counted every time alike.
    return {EntriesOf("/proc/self/fd"), EntriesOf("/proc/self/task"), ResidentKb(), HeapKb()};
}

std::ostream &operator<<(std::ostream &out, const ProcessLoad &load)
{
    return out << load.descriptors << " descriptors, " << load.threads << " threads, "
               << load.rssKb << " kB resident, " << load.heapKb << " kB allocated";
}

#include "tests/soak/ProcessMeter.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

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

}  // namespace

ProcessLoad ProcessLoad::Now()
{
    // The listing of /proc/self/fd holds its own descriptor while it runs;
    // it is counted every time alike.
    return {EntriesOf("/proc/self/fd"), EntriesOf("/proc/self/task"), ResidentKb()};
}

std::ostream &operator<<(std::ostream &out, const ProcessLoad &load)
{
    return out << load.descriptors << " descriptors, " << load.threads << " threads, "
               << load.rssKb << " kB resident";
}

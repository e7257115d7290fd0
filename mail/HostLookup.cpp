// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/HostLookup.h"

#include <arpa/inet.h>

#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

std::atomic<int> gRunningHelpers{0};

// An IPv4 or IPv6 address, bare or in brackets, or brackets that hold no
// address at all: the resolver gives its answer without asking anyone.
bool NeedsNoResolver(const std::string &host)
{
    if (!host.empty() && host.front() == '[')
        return true;
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1
           || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace

std::shared_ptr<HostLookup> HostLookup::Start(const char *host, int32_t port, std::shared_ptr<void> hold)
{
    auto lookup = std::make_shared<HostLookup>();
    std::string text = host ? host : "";
    if (NeedsNoResolver(text)) {
        lookup->Finish(ResolveHost(text.c_str(), port));
        return lookup;
    }
    lookup->FHold = std::move(hold);
    ++gRunningHelpers;
    try {
        std::thread([lookup, text = std::move(text), port] {
            lookup->Finish(ResolveHost(text.c_str(), port));
            --gRunningHelpers;
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the lookup runs here, and cannot be given up.
        --gRunningHelpers;
        lookup->Finish(ResolveHost(text.c_str(), port));
    }
    return lookup;
}

void HostLookup::Finish(HostAddresses result)
{
    std::shared_ptr<void> hold;
    {
        std::lock_guard lock(FLock);
        FResult = std::move(result);
        hold = std::move(FHold);
        FChanged.notify_all();
    }
}

std::optional<HostAddresses> HostLookup::Wait()
{
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FResult || FAbandoned; });
    if (FAbandoned)
        return std::nullopt;
    return std::move(FResult);
}

void HostLookup::Abandon()
{
    std::lock_guard lock(FLock);
    FAbandoned = true;
    FChanged.notify_all();
}

int HostLookup::RunningHelpers()
{
    return gRunningHelpers;
}

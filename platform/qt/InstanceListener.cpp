// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/InstanceListener.h"

#include "platform/InstanceCall.h"
#include "platform/InstanceGuard.h"
#include "platform/LocalSocket.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Connections the kernel queues until the event loop takes them.
constexpr int kBacklog = 8;
// Connections served at one time; more are closed as soon as they are taken.
constexpr int kMaxConnections = 8;
// A connection the system cannot take now (out of descriptors) stays queued
// and keeps the socket readable: accepting pauses this long meanwhile, so the
// thread does not spin on it.
constexpr std::chrono::milliseconds kAcceptPause{1000};
// Room for a request and one byte more, so a longer message is seen as such.
constexpr size_t kReadSize = instancecall::kShowRequest.size() + 1;

}  // namespace

// One accepted connection: its descriptor, the notifier that says it can be
// read, and the timer that closes it when it stays silent.
class InstanceListener::Connection : public QObject {
public:
    Connection(int fd, QObject *parent)
        : QObject(parent), FFd(fd), FNotifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
          FSilence(new QTimer(this))
    {
        FSilence->setSingleShot(true);
    }
    ~Connection() override { close(FFd); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    int Fd() const { return FFd; }
    QSocketNotifier *Notifier() const { return FNotifier; }
    QTimer *Silence() const { return FSilence; }

private:
    const int FFd;
    QSocketNotifier *FNotifier;
    QTimer *FSilence;
};

InstanceListener::InstanceListener(std::chrono::milliseconds silentLimit, QObject *parent)
    : QObject(parent), FSilentLimit(silentLimit)
{
}

InstanceListener::~InstanceListener()
{
    // The connections are children and close their own descriptors.
    if (FFd >= 0)
        close(FFd);
}

bool InstanceListener::Listen(const InstanceGuard &guard)
{
    if (FFd >= 0 || !guard.Held())
        return false;
    const std::string path = InstanceGuard::SocketPath(guard.Name());
    const std::optional<sockaddr_un> address = localsocket::Address(path);
    if (!address)
        return false;

    // Whoever made a socket file here held the guard then, and has ended
    // since: the file is left over. Anything else is not ours to remove.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && (!S_ISSOCK(st.st_mode) || unlink(path.c_str()) != 0))
        return false;

    const int fd = localsocket::Open();
    if (fd < 0)
        return false;
    // Nobody can connect before listen(), so the file's mode is set in time.
    if (bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0 ||
        chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(fd, kBacklog) != 0) {
        close(fd);
        return false;
    }
    FFd = fd;
    FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &InstanceListener::Accept);
    return true;
}

void InstanceListener::Accept()
{
    for (;;) {
        const int fd = accept4(FFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                FNotifier->setEnabled(false);
                QTimer::singleShot(kAcceptPause, FNotifier, [notifier = FNotifier] { notifier->setEnabled(true); });
            }
            return;
        }
        if (FConnections >= kMaxConnections || !localsocket::PeerIsThisUser(fd)) {
            close(fd);
            continue;
        }
        auto *connection = new Connection(fd, this);
        ++FConnections;
        connect(connection->Notifier(), &QSocketNotifier::activated, connection,
                [this, connection] { Read(connection); });
        connect(connection->Silence(), &QTimer::timeout, connection, [this, connection] { Drop(connection); });
        connection->Silence()->start(FSilentLimit);
    }
}

void InstanceListener::Read(Connection *connection)
{
    char message[kReadSize];
    const ssize_t received = recv(connection->Fd(), message, sizeof message, MSG_DONTWAIT);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;  // nothing after all: wait for the next notice
    const bool shown =
        received > 0 && std::string_view(message, static_cast<size_t>(received)) == instancecall::kShowRequest;
    // Done with before the handler runs: whatever the handler does (a nested
    // event loop, such as an error box) the connection is not read again. Its
    // descriptor stays open until the connection is deleted, after this.
    Drop(connection);
    if (!shown)
        return;
    emit ShowRequested();
    send(connection->Fd(), instancecall::kShownAnswer.data(), instancecall::kShownAnswer.size(),
         MSG_NOSIGNAL | MSG_DONTWAIT);
}

void InstanceListener::Drop(Connection *connection)
{
    // Called from the connection's own notifier or timer: it goes once the
    // event loop has it back, and nothing of it fires meanwhile.
    connection->Notifier()->setEnabled(false);
    connection->Silence()->stop();
    connection->deleteLater();
    --FConnections;
}

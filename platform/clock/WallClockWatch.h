// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when the wall clock was set (by hand, or by a time service stepping
// it), and after a resume from suspend, when the kernel moves it on by the
// time asleep. One descriptor that turns readable only then: watching costs
// no wake-up. Where the system cannot tell, nothing ever comes.
class WallClockWatch : public QObject {
    Q_OBJECT
public:
    explicit WallClockWatch(QObject *parent = nullptr);
    ~WallClockWatch() override;
    // Whether the system tells this process of the clock's steps.
    bool Watching() const { return FNotifier != nullptr; }
    WallClockWatch(const WallClockWatch &) = delete;
    WallClockWatch &operator=(const WallClockWatch &) = delete;

signals:
    void Set();

private:
    bool Arm();
    void Readable();

    int FTimer = -1;
    QSocketNotifier *FNotifier = nullptr;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// The login manager's word that the machine is about to sleep or has woken:
// its PrepareForSleep signal on the system bus. Without a system bus or a
// login manager nothing ever comes, and nothing fails or is printed.
class SleepWatch : public QObject {
    Q_OBJECT
public:
    explicit SleepWatch(QObject *parent = nullptr);

signals:
    void SleepComing();
    void Resumed();

private slots:
    // QtDBus takes signal receivers by slot name only.
    void PrepareForSleep(bool start);
};

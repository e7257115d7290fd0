// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/TempDir.h"

#include <string>

// A certificate authority made for one test program with the openssl tool
// (Debian package openssl), in a temp folder of its own: P-256 keys, valid for
// two days. Nothing of it reaches the system's trusted certificates; a test
// trusts it by pointing SSL_CERT_FILE at CertificatePath().
class TestAuthority {
public:
    struct Issued {
        std::string certificatePath;  // PEM
        std::string keyPath;          // PEM, unencrypted
    };

    // Throws std::runtime_error when openssl fails.
    explicit TestAuthority(const std::string &name);

    const std::string &CertificatePath() const { return FCertificate; }
    // A server certificate whose only name is `name` (subject, and subject
    // alternative name: an IP address when name is a dotted IPv4 or an IPv6
    // address, else a DNS name), signed by this authority.
    Issued IssueServerCertificate(const std::string &name);

private:
    TempDir FDir;
    std::string FCertificate;
    std::string FKey;
    int FIssued = 0;
};

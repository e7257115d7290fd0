// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/TempDir.h"

#include <optional>
#include <string>

struct x509_st;
struct evp_pkey_st;

// A P-256 key and a certificate signed by itself, made in the process with
// OpenSSL, valid from an hour ago for two days, whose only name is one IP
// address (subject and subject alternative name). Its PEM file lives in a temp
// folder of its own; a test trusts it by pointing SSL_CERT_FILE at it
// (ScopedTrust).
class SelfSignedCertificate {
public:
    // Throws std::runtime_error when OpenSSL fails.
    explicit SelfSignedCertificate(const std::string &address);
    ~SelfSignedCertificate();
    SelfSignedCertificate(const SelfSignedCertificate &) = delete;
    SelfSignedCertificate &operator=(const SelfSignedCertificate &) = delete;

    x509_st *Certificate() const { return FCertificate; }
    evp_pkey_st *Key() const { return FKey; }
    const std::string &CertificatePath() const { return FPath; }

private:
    TempDir FDir;
    std::string FPath;
    evp_pkey_st *FKey = nullptr;
    x509_st *FCertificate = nullptr;
};

// Points SSL_CERT_FILE at a file for the object's life, then puts back what
// was there. A client reads it when it makes its TLS context, at its first TLS
// connect. Set only while no other thread of the process reads the environment.
class ScopedTrust {
public:
    explicit ScopedTrust(const std::string &path);
    ~ScopedTrust();
    ScopedTrust(const ScopedTrust &) = delete;
    ScopedTrust &operator=(const ScopedTrust &) = delete;

private:
    std::optional<std::string> FOld;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/SelfSignedCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

constexpr long kValidBeforeSeconds = 60L * 60;
// The certificate is valid from now minus 3600 seconds until now plus 172800 seconds (two days).
constexpr long kValidAfterSeconds = 2L * 24 * 60 * 60;
constexpr const char *kTrustVariable = "SSL_CERT_FILE";

void Require(bool done, const char *what)
{
    if (!done)
        throw std::runtime_error(std::string("SelfSignedCertificate: ") + what);
}

}  // namespace

// FDir is declared before FPath, so the folder exists before its file path is taken.
SelfSignedCertificate::SelfSignedCertificate(const std::string &address)
    : FPath(FDir.File("certificate.pem"))
{
    FKey = EVP_EC_gen("P-256");
    FCertificate = X509_new();
    // Either allocation above may return null. The check sits inside try, so the catch frees
    // whichever exists; both free functions accept null.
    try {
        Require(FKey && FCertificate, "no key or certificate");
        Require(X509_set_version(FCertificate, X509_VERSION_3) == 1, "version");
        Require(ASN1_INTEGER_set(X509_get_serialNumber(FCertificate), 1) == 1, "serial number");
        Require(X509_gmtime_adj(X509_getm_notBefore(FCertificate), -kValidBeforeSeconds)
                    && X509_gmtime_adj(X509_getm_notAfter(FCertificate), kValidAfterSeconds),
                "validity");
        Require(X509_set_pubkey(FCertificate, FKey) == 1, "public key");
        X509_NAME *name = X509_get_subject_name(FCertificate);
        // A length of -1 takes the address up to its terminator. Setting the issuer to the subject
        // name makes the certificate self-signed.
        Require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                           reinterpret_cast<const unsigned char *>(address.c_str()), -1, -1, 0)
                        == 1
                    && X509_set_issuer_name(FCertificate, name) == 1,
                "name");
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, FCertificate, FCertificate, nullptr, nullptr, 0);
        // The "IP:" form needs an IP literal; a host name makes the next call return null, so the
        // constructor throws.
        const std::string alternative = "IP:" + address;
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, alternative.c_str());
        Require(extension != nullptr, "subject alternative name");
        const int added = X509_add_ext(FCertificate, extension, -1);
        // X509_add_ext stores a copy, so this extension is freed whether or not the add succeeded.
        X509_EXTENSION_free(extension);
        Require(added == 1, "extension");
        // Signing comes after every field is set, because a change made after signing would not be
        // covered by the signature.
        Require(X509_sign(FCertificate, FKey, EVP_sha256()) > 0, "signature");
        // The file is closed on every path, including when Require throws.
        const std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(FPath.c_str(), "w"), std::fclose);
        Require(file && PEM_write_X509(file.get(), FCertificate) == 1, "PEM file");
    } catch (...) {
        // The destructor does not run when a constructor throws, so both objects are freed here
        // before rethrowing.
        X509_free(FCertificate);
        EVP_PKEY_free(FKey);
        throw;
    }
}

SelfSignedCertificate::~SelfSignedCertificate()
{
    X509_free(FCertificate);
    EVP_PKEY_free(FKey);
}

ScopedTrust::ScopedTrust(const std::string &path)
{
    // The old value is copied, because setenv may invalidate the pointer that getenv returned.
    if (const char *old = std::getenv(kTrustVariable))
        FOld = old;
    ::setenv(kTrustVariable, path.c_str(), 1);
}

ScopedTrust::~ScopedTrust()
{
    // If the variable was unset before, it is removed rather than left set.
    if (FOld)
        ::setenv(kTrustVariable, FOld->c_str(), 1);
    else
        ::unsetenv(kTrustVariable);
}

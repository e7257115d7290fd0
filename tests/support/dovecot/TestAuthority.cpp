// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/dovecot/TestAuthority.h"

#include "tests/support/dovecot/RunProgram.h"

#include <arpa/inet.h>

namespace {

// The -days value for the authority and for every certificate it issues.
const char kValidDays[] = "2";

// openssl req making a new P-256 key, with these further arguments.
std::vector<std::string> NewKeyRequest(const std::vector<std::string> &rest)
{
    // -nodes writes the new private key unencrypted, so Dovecot can load it without a passphrase.
    std::vector<std::string> args{"openssl", "req", "-newkey", "ec", "-pkeyopt",
                                  "ec_paramgen_curve:P-256",    "-nodes"};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

}  // namespace

TestAuthority::TestAuthority(const std::string &name)
    : FCertificate(FDir.File("authority.crt")), FKey(FDir.File("authority.key"))
{
    RunProgram(NewKeyRequest({"-x509", "-keyout", FKey, "-out", FCertificate, "-days", kValidDays, "-subj",
                              "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                              "keyUsage=critical,keyCertSign,cRLSign"}));
}

TestAuthority::Issued TestAuthority::IssueServerCertificate(const std::string &name)
{
    in6_addr address{};
    const bool isAddress = ::inet_pton(AF_INET, name.c_str(), &address) == 1
                           || ::inet_pton(AF_INET6, name.c_str(), &address) == 1;
    // Each issue gets its own stem: the first writes server1.crt, .key, .csr and .ext, the next
    // server2, so earlier files stay intact.
    const std::string stem = "server" + std::to_string(++FIssued);
    Issued issued{FDir.File(stem + ".crt"), FDir.File(stem + ".key")};
    const std::string request = FDir.File(stem + ".csr");
    FDir.Write(stem + ".ext",
               "subjectAltName = " + std::string(isAddress ? "IP:" : "DNS:") + name + "\n"
               "basicConstraints = CA:FALSE\n"
               "keyUsage = critical, digitalSignature\n"
               "extendedKeyUsage = serverAuth\n");
    // A new key and signing request come first, then the authority signs it with the extension
    // file; -CAcreateserial makes a serial file on the first signing.
    RunProgram(NewKeyRequest({"-keyout", issued.keyPath, "-out", request, "-subj", "/CN=" + name}));
    RunProgram({"openssl", "x509", "-req", "-in", request, "-CA", FCertificate, "-CAkey", FKey,
                "-CAcreateserial", "-days", kValidDays, "-extfile", FDir.File(stem + ".ext"), "-out",
                issued.certificatePath});
    return issued;
}

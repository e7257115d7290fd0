// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The result code of one check: 0 for success, the program's own codes below,
// or a Windows Sockets error number passed through from the socket (see
// mail/WsaError.h for those the program names).
namespace pop3code {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kUnknownReply = 100;      // neither "+OK" nor "-ER", or counts that are not numbers
inline constexpr int32_t kServerError = 101;       // "-ER" to the greeting or QUIT
inline constexpr int32_t kHostNotResolved = 102;   // the host gives no address (IPv4 or IPv6)
inline constexpr int32_t kConnectionClosed = 103;  // nothing received, no socket error recorded
inline constexpr int32_t kUserRefused = 1011;      // "-ER" to USER or STAT
inline constexpr int32_t kPassRefused = 1012;
inline constexpr int32_t kUidlRefused = 1014;
// On a TLS port: the server's certificate did not verify (unknown authority,
// expired, another host's), and any other TLS failure (the server does not
// speak TLS, the handshake broke).
inline constexpr int32_t kCertificateRejected = 1015;
inline constexpr int32_t kTlsFailed = 1016;
// A reply line longer than the longest taken (TClientSocks::kMaxReplyLength).
inline constexpr int32_t kReplyTooLong = 1017;
// The check did not end within its time limit (TClientSocks::kCheckTimeLimit).
inline constexpr int32_t kCheckTooLong = 1018;
// A mailbox that must turn its connection into TLS with STLS before the
// login: the server does not list STLS among its capabilities (or has none),
// refuses STLS, or sends bytes after its "+OK" to STLS, before the handshake.
// The login is never sent then.
inline constexpr int32_t kStlsNotOffered = 1019;
inline constexpr int32_t kStlsRefused = 1020;
inline constexpr int32_t kStlsExtraBytes = 1021;
// The mailbox's options file names a connection security the program does
// not know: the mailbox does not connect at all.
inline constexpr int32_t kSecurityUnknown = 1022;

// Not a check's result: what the window shows for a mailbox that has not
// reported yet.
inline constexpr int32_t kNotCheckedYet = 1009;

}  // namespace pop3code

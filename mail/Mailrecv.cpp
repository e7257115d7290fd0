// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Mailrecv.h"

#include "mail/NothingReceived.h"
#include "mail/ResultCodes.h"

#include <string_view>
#include <utility>

namespace {

// A reply's text ends at the first of these bytes: a server cannot slip a
// second line into a reply (a unique id holding "\r\nnamemail=..." would end
// up in the options file).
constexpr std::string_view kReplyEnd("\0\r\n", 3);

}  // namespace

// Only this call hands the security choice to FClient; changing FInfo by other means would not
// reach it.
void TMailPOP3::SetSettings(const mailInfo &info)
{
    FInfo = info;
    FClient.SetSecurity(info.security);
}

bool TMailPOP3::Connect()
{
    // FInfo.timeout is passed as the receive time-out in milliseconds.
    return FClient.Connect(FInfo.port, FInfo.host.c_str(), FInfo.timeout);
}

bool TMailPOP3::SendText(const std::string &text)
{
    return FClient.SendData(text.data(), static_cast<int32_t>(text.size()));
}

std::string TMailPOP3::ReceiveText()
{
    const std::optional<std::string_view> received = ReceiveLine();
    // A failed or empty receive yields kNothingReceived, never an empty text.
    if (!received)
        return kNothingReceived;
    // The text is cut at the first NUL, CR or LF; with none of them, find_first_of gives npos and
    // substr keeps the whole line.
    return std::string(received->substr(0, received->find_first_of(kReplyEnd)));
}

std::optional<std::string_view> TMailPOP3::ReceiveLine()
{
    const char *bytes = FClient.ReceiveData();
    const int32_t length = FClient.ReceivedLength();
    // A zero or negative length counts as nothing received, whatever ReceiveData returned.
    if (length <= 0)
        return std::nullopt;
    // The view does not own its bytes; it points at what ReceiveData returned.
    return std::string_view(bytes, static_cast<size_t>(length));
}

bool TMailPOP3::SkipLongLine()
{
    return FClient.SkipLongLine();
}

bool TMailPOP3::StartTls()
{
    return FClient.StartTls();
}

int32_t TMailPOP3::ErrorCode() const
{
    return FClient.ErrorCode();
}

int32_t TMailPOP3::FailureCode() const
{
    const int32_t error = FClient.ErrorCode();
    // A failure with no recorded error is reported as a closed connection, so callers get
    // kConnectionClosed in place of 0.
    return error != 0 ? error : pop3code::kConnectionClosed;
}

void TMailPOP3::Close()
{
    FClient.Close();
}

void TMailPOP3::Abort()
{
    FClient.Abort();
}

void TMailPOP3::AbandonLookup(bool inLine)
{
    FClient.AbandonLookup(inLine);
}

bool TMailPOP3::ConnectAbandoned() const
{
    return FClient.ConnectAbandoned();
}

void TMailPOP3::SetConnectionLimit(std::shared_ptr<ConnectionLimit> limit)
{
    FClient.SetConnectionLimit(std::move(limit));
}

void TMailPOP3::SetTlsPorts(std::vector<uint16_t> ports)
{
    FClient.SetTlsPorts(std::move(ports));
}

void TMailPOP3::SetCheckTimeLimit(std::chrono::milliseconds limit)
{
    FClient.SetCheckTimeLimit(limit);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/check/RecordingSink.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <ostream>
#include <utility>

// Each factory fills only the fields its kind uses and leaves the rest as a default SinkCall has
// them; operator== compares every field, so a recorded call matches an expected one only when both
// left the unused fields alone.
SinkCall SinkCall::State(uint32_t threadId, CheckState state)
{
    SinkCall call;
    call.kind = Kind::State;
    call.threadId = threadId;
    call.state = state;
    return call;
}

SinkCall SinkCall::Row(int32_t row, std::string status, int32_t newCount, int32_t count,
                       std::string namemail)
{
    SinkCall call;
    call.kind = Kind::Row;
    call.row = row;
    call.status = std::move(status);
    call.newCount = newCount;
    call.count = count;
    call.namemail = std::move(namemail);
    return call;
}

SinkCall SinkCall::Totals()
{
    SinkCall call;
    call.kind = Kind::Totals;
    return call;
}

SinkCall SinkCall::Marked(uint32_t threadId, std::string letter)
{
    SinkCall call;
    call.kind = Kind::Marked;
    call.threadId = threadId;
    call.letter = std::move(letter);
    return call;
}

// The thread a call ran on is checked on its own, not compared here.
bool SinkCall::operator==(const SinkCall &other) const
{
    return kind == other.kind && threadId == other.threadId && state == other.state
        && row == other.row && status == other.status && newCount == other.newCount
        && count == other.count && namemail == other.namemail && letter == other.letter;
}

// Lets the test framework print a mismatched call in a readable form: the state goes out as its
// integer value, status and name are turned from code page 1251 to UTF-8 before printing, and the
// letter is printed as it is.
void PrintTo(const SinkCall &call, std::ostream *out)
{
    switch (call.kind) {
    case SinkCall::Kind::State:
        *out << "SetThreadState(" << call.threadId << ", " << static_cast<int32_t>(call.state) << ")";
        break;
    case SinkCall::Kind::Row:
        *out << "SyncRow(" << call.row << ", \"" << codepage::Cp1251ToUtf8(call.status) << "\", "
             << call.newCount << ", " << call.count << ", \""
             << codepage::Cp1251ToUtf8(call.namemail) << "\")";
        break;
    case SinkCall::Kind::Totals:
        *out << "UpdateTotals()";
        break;
    case SinkCall::Kind::Marked:
        *out << "LetterMarked(" << call.threadId << ", \"" << call.letter << "\")";
        break;
    }
}

// Each sink method records its arguments through the same factory the tests use to build expected
// calls, so the two compare field by field.
void RecordingSink::SetThreadState(uint32_t threadId, CheckState state)
{
    Record(SinkCall::State(threadId, state));
}

void RecordingSink::SyncRow(int32_t row, const std::string &status, int32_t newCount,
                            int32_t count, const std::string &namemail)
{
    Record(SinkCall::Row(row, status, newCount, count, namemail));
}

void RecordingSink::UpdateTotals()
{
    Record(SinkCall::Totals());
}

void RecordingSink::LetterMarked(uint32_t threadId, const std::string &letter)
{
    Record(SinkCall::Marked(threadId, letter));
}

std::size_t RecordingSink::RowsWithStatus(const std::string &status) const
{
    // Only Row calls count; a call of another kind never matches, whatever its status field holds.
    return static_cast<std::size_t>(std::count_if(FCalls.begin(), FCalls.end(), [&](const SinkCall &call) {
        return call.kind == SinkCall::Kind::Row && call.status == status;
    }));
}

void RecordingSink::Record(SinkCall call)
{
    // Stamps the call with whether it ran on the thread stored in FMainThread, before it is
    // appended, so tests can check this apart from equality.
    call.onMainThread = std::this_thread::get_id() == FMainThread;
    FCalls.push_back(std::move(call));
}

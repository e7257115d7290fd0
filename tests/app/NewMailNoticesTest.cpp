// SPDX-License-Identifier: GPL-3.0-or-later
// The gathering of new-letter notifications, with the end of its time in
// the test's hand.

#include "app/NewMailNotices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Shown {
    uint64_t key;
    QString summary;
    QString body;

    bool operator==(const Shown &) const = default;
};

void PrintTo(const Shown &shown, std::ostream *out)
{
    *out << shown.key << " " << shown.summary.toStdString() << " / " << shown.body.toStdString();
}

// A rise of one mailbox: its key, its name and its new letters.
struct Rise {
    uint64_t key;
    const char *name;
    int32_t newLetters;
};

class NewMailNoticesTest : public testing::Test {
protected:
    // Ends the gathering under way, as the end of its time would.
    void EndGathering()
    {
        ASSERT_EQ(FDue.size(), 1u) << "one gathering under way";
        std::exchange(FDue, {}).front()();
    }
    void RiseAll(const std::vector<Rise> &rises)
    {
        for (const Rise &rise : rises)
            FNotices.Rise(rise.key, QString::fromUtf8(rise.name), rise.newLetters);
    }

    std::vector<Shown> FShown;
    std::vector<std::function<void()>> FDue;
    NewMailNotices FNotices{
        [this](uint64_t key, const QString &summary, const QString &body) { FShown.push_back({key, summary, body}); },
        [this](std::function<void()> due) { FDue.push_back(std::move(due)); }};
};

const QString kTitle = QStringLiteral("Новые письма");

// What one gathering shows: up to three mailboxes each their own, in the
// order they first rose, with their latest new letters; more, one sum under
// a key of its own.
TEST_F(NewMailNoticesTest, AFewMailboxesShowEachTheirOwnAndMoreOneSum)
{
    struct Case {
        const char *name;
        std::vector<Rise> rises;
        std::vector<Shown> shown;
    };
    const std::vector<Case> cases = {
        {"one", {{7, "Работа", 2}}, {{7, kTitle, QStringLiteral("Работа: 2")}}},
        {"one rising twice", {{7, "Работа", 2}, {7, "Работа", 5}}, {{7, kTitle, QStringLiteral("Работа: 5")}}},
        {"three",
         {{3, "c", 1}, {1, "a", 2}, {2, "b", 3}},
         {{3, kTitle, QStringLiteral("c: 1")}, {1, kTitle, QStringLiteral("a: 2")}, {2, kTitle, QStringLiteral("b: 3")}}},
        {"three, one of them twice",
         {{1, "a", 1}, {2, "b", 1}, {1, "a", 4}, {3, "c", 1}},
         {{1, kTitle, QStringLiteral("a: 4")}, {2, kTitle, QStringLiteral("b: 1")}, {3, kTitle, QStringLiteral("c: 1")}}},
        {"four",
         {{1, "a", 1}, {2, "b", 2}, {3, "c", 3}, {4, "d", 4}},
         {{NewMailNotices::kSummaryKey, kTitle, QStringLiteral("Ящиков: 4, новых писем: 10")}}},
        {"four, one of them twice",
         {{1, "a", 1}, {2, "b", 2}, {1, "a", 7}, {3, "c", 3}, {4, "d", 4}},
         {{NewMailNotices::kSummaryKey, kTitle, QStringLiteral("Ящиков: 4, новых писем: 16")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FShown.clear();
        RiseAll(c.rises);
        EXPECT_TRUE(FShown.empty()) << "shown before the gathering ended";
        ASSERT_NO_FATAL_FAILURE(EndGathering());
        EXPECT_EQ(FShown, c.shown);
        EXPECT_TRUE(FDue.empty());
    }
}

// A thousand mailboxes at once make one notification.
TEST_F(NewMailNoticesTest, AThousandMailboxesAtOnceMakeOne)
{
    for (uint64_t key = 1; key <= 1000; ++key)
        FNotices.Rise(key, QStringLiteral("m%1").arg(key), 1);
    ASSERT_NO_FATAL_FAILURE(EndGathering());
    ASSERT_EQ(FShown.size(), 1u);
    EXPECT_EQ(FShown[0], (Shown{NewMailNotices::kSummaryKey, kTitle, QStringLiteral("Ящиков: 1000, новых писем: 1000")}));
}

// A rise after a gathering has ended starts a gathering of its own.
TEST_F(NewMailNoticesTest, ARiseAfterTheEndStartsAnotherGathering)
{
    RiseAll({{1, "a", 1}, {2, "b", 1}, {3, "c", 1}, {4, "d", 1}});
    ASSERT_NO_FATAL_FAILURE(EndGathering());
    FShown.clear();

    RiseAll({{2, "b", 2}});
    ASSERT_NO_FATAL_FAILURE(EndGathering());
    EXPECT_EQ(FShown, (std::vector<Shown>{{2, kTitle, QStringLiteral("b: 2")}}));
}

}  // namespace

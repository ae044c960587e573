/*
 * Tests ReadingListLoader, which sends first-page, next-page and filtered-reload requests through
 * a Policy's fetch callback and applies each reply to a shared ReadingEntryLists. It moves a page
 * counter that the test owns, following the advance rule from the policy. LoadedList joins the
 * policy to a queue of pending requests, so that a test can answer or fail them in any order. It
 * also records each loaded result, each unanswered load and each call of the lists' change
 * handler. The tests cover paging by rule, filtered reloads by kind of reply, loads with no
 * address, replies that arrive out of order, and keeping the request's owner alive.
 */
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "models/Login.h"
#include "models/ReadingEntryLists.h"
#include "models/ReadingListLoader.h"

using kit::Value;
using tamsola::PageAdvance;
using tamsola::ReadingEntryLists;
using tamsola::ReadingListLoader;
using tamsola::RuleSet;
using Load = ReadingListLoader::Load;

namespace {

// A reply of `count` entries whose ids start at `first`.
Value entries(int count, int first = 1)
{
    // Each entry carries only an id, which is enough for ids() to follow the rows.
    auto reply = Value::array();
    for (int i = 0; i < count; ++i)
        reply.append(Value::dictionary({ { "id", first + i } }));
    return reply;
}

// A list with its loader, whose requests wait in `pending` until the test answers them, in any
// order, as a server's replies may come.
struct LoadedList {
    struct Request {
        Load load;
        int64_t page;
        ReadingListLoader::Reply reply;
        ReadingListLoader::NoReply failed;
    };

    // The callbacks capture `this`, so a LoadedList has to stay in place while the loader lives.
    // With hasAddress false, fetch refuses every load, which the loader reports as unanswered.
    explicit LoadedList(PageAdvance advance, bool hasAddress = true)
    {
        ReadingListLoader::Policy policy;
        policy.fetch = [this, hasAddress](Load load, int64_t page, ReadingListLoader::Reply reply, ReadingListLoader::NoReply failed) {
            if (!hasAddress)
                return false;
            pending.push_back({ load, page, std::move(reply), std::move(failed) });
            return true;
        };
        policy.advance = [advance] { return advance; };
        policy.loaded = [this](const ReadingListLoader::Loaded& loaded) { this->loaded.push_back(loaded); };
        policy.unanswered = [this](Load load) { unanswered.push_back(load); };
        lists->setChangeHandler([this] { ++changes; });
        // The loader is given the owner, the lists and the page counter, and writes the page back
        // into `page`, where the tests read it.
        loader = std::make_unique<ReadingListLoader>(owner, lists, page, std::move(policy));
    }

    // Answers the oldest request waiting.
    void answer(const Value& reply)
    {
        ASSERT_FALSE(pending.empty());
        // The request is popped before its callback runs, so that `pending` holds only requests
        // still waiting while the reply is applied.
        auto request = std::move(pending.front());
        pending.pop_front();
        request.reply(reply);
    }
    void fail()
    {
        ASSERT_FALSE(pending.empty());
        auto request = std::move(pending.front());
        pending.pop_front();
        request.failed();
    }
    std::vector<int64_t> ids() const
    {
        std::vector<int64_t> result;
        for (auto& rec : lists->reco_Arr())
            result.push_back(rec->idd.integerValue());
        return result;
    }

    // An owner the loader ties to each request; the owner test checks, through a weak_ptr, that it
    // stays alive until the reply.
    std::shared_ptr<int> owner { std::make_shared<int>(0) };
    std::shared_ptr<ReadingEntryLists> lists { std::make_shared<ReadingEntryLists>(RuleSet::R) };
    int64_t page { 0 };
    std::unique_ptr<ReadingListLoader> loader;
    std::deque<Request> pending;
    std::vector<ReadingListLoader::Loaded> loaded;
    std::vector<Load> unanswered;
    int changes { 0 };
};

}

// The advance rule of a next page, by role: "always" moves the page on after every reply, so
// the pull-up after an empty page asks for the page after it; "when entries" asks for the empty
// page again.
struct AdvanceCase {
    // pageSizes are the entry counts of successive next-page replies, pagesAsked are the pages
    // each of those requests should ask for, and pageAfter is the counter at the end.
    const char* name;
    PageAdvance advance;
    std::vector<int> pageSizes;
    std::vector<int64_t> pagesAsked;
    int64_t pageAfter;
};

class LoaderAdvance : public testing::TestWithParam<AdvanceCase> { };

TEST_P(LoaderAdvance, NextPagesAskAndMoveOnByTheListsRule)
{
    auto& c = GetParam();
    LoadedList list(c.advance);
    list.loader->firstPage();
    ASSERT_EQ(list.pending.size(), 1u);
    EXPECT_EQ(list.pending.front().load, Load::FirstPage);
    EXPECT_EQ(list.pending.front().page, 1);
    list.answer(entries(10));
    // A first page always asks for page 1 and leaves the counter at 2.
    EXPECT_EQ(list.page, 2);

    size_t rows = 10;
    std::vector<int64_t> asked;
    for (int size : c.pageSizes) {
        list.loader->nextPage();
        ASSERT_EQ(list.pending.size(), 1u);
        EXPECT_EQ(list.pending.front().load, Load::NextPage);
        asked.push_back(list.pending.front().page);
        // Next-page ids continue after the current rows, so the ids stay unique.
        list.answer(entries(size, static_cast<int>(rows) + 1));
        rows += static_cast<size_t>(size);
        EXPECT_EQ(list.lists->size(), rows) << "a next page appends";
        EXPECT_EQ(list.loaded.back().added, static_cast<size_t>(size));
    }
    EXPECT_EQ(asked, c.pagesAsked);
    EXPECT_EQ(list.page, c.pageAfter);

    list.loader->firstPage();
    list.answer(entries(3));
    EXPECT_EQ(list.page, 2) << "a first page starts the paging again";
    EXPECT_EQ(list.ids(), (std::vector<int64_t> { 1, 2, 3 })) << "and replaces the rows";
}

// With Always and sizes 10, 0, 0, 2, the pages asked are 2, 3, 4, 5 and the counter ends at 6.
// With WhenEntries, 10 entries move page 2 on to 3, the two empty replies stay on 3, and 2 entries
// move it to 4.
INSTANTIATE_TEST_SUITE_P(Rules, LoaderAdvance,
    testing::Values(AdvanceCase { "Always", PageAdvance::Always, { 10, 0, 0, 2 }, { 2, 3, 4, 5 }, 6 },
        AdvanceCase { "WhenEntries", PageAdvance::WhenEntries, { 10, 0, 0, 2 }, { 2, 3, 3, 3 }, 4 }),
    [](const testing::TestParamInfo<AdvanceCase>& info) { return std::string(info.param.name); });

// The filtered reload asks for the first page of the new filter; a list replaces the rows, any
// other reply leaves them, and both set the page to 2; a failure changes nothing.
struct FilteredCase {
    const char* name;
    // No reply means the request fails instead of being answered.
    std::optional<Value> reply;
    std::vector<int64_t> idsAfter;
    int64_t pageAfter;
    bool applied;
};

class LoaderFilteredReload : public testing::TestWithParam<FilteredCase> { };

TEST_P(LoaderFilteredReload, ReplacesTheRowsOnlyWithAList)
{
    auto& c = GetParam();
    LoadedList list(PageAdvance::Always);
    // Before the reload the rows are 1, 2, 3 and the page is 3.
    list.loader->firstPage();
    list.answer(entries(2));
    list.loader->nextPage();
    list.answer(entries(1, 3));
    ASSERT_EQ(list.page, 3);
    int changesBefore = list.changes;

    list.loader->filteredReload();
    ASSERT_EQ(list.pending.size(), 1u);
    EXPECT_EQ(list.pending.front().load, Load::FilteredReload);
    if (c.reply)
        list.answer(*c.reply);
    else
        list.fail();
    EXPECT_EQ(list.ids(), c.idsAfter);
    EXPECT_EQ(list.page, c.pageAfter);
    // Counts change-handler calls, which stand for table reloads.
    EXPECT_EQ(list.changes - changesBefore, c.applied ? 1 : 0) << "the table reloads only when the rows changed";
    if (c.reply) {
        ASSERT_FALSE(list.loaded.empty());
        EXPECT_EQ(list.loaded.back().load, Load::FilteredReload);
        EXPECT_EQ(list.loaded.back().applied, c.applied);
        EXPECT_TRUE(list.unanswered.empty());
    } else {
        EXPECT_EQ(list.unanswered, std::vector<Load> { Load::FilteredReload });
    }
}

// A list, even an empty one, replaces the rows and counts as applied. An object or a non-JSON
// reply leaves the rows, yet still sets the page to 2. A failure leaves the page at 3 and reports
// the load as unanswered.
INSTANTIATE_TEST_SUITE_P(Replies, LoaderFilteredReload,
    testing::Values(FilteredCase { "List", entries(2, 7), { 7, 8 }, 2, true }, FilteredCase { "EmptyList", Value::array(), {}, 2, true },
        FilteredCase { "Object", Value::dictionary({ { "error", "x" } }), { 1, 2, 3 }, 2, false }, FilteredCase { "NotJson", Value(), { 1, 2, 3 }, 2, false },
        FilteredCase { "Failure", std::nullopt, { 1, 2, 3 }, 3, false }),
    [](const testing::TestParamInfo<FilteredCase>& info) { return std::string(info.param.name); });

TEST(ReadingListLoader, ALoadWithNoAddressIsUnansweredAndChangesNothing)
{
    LoadedList list(PageAdvance::Always, false);
    list.page = 5;
    list.loader->firstPage();
    list.loader->nextPage();
    list.loader->filteredReload();
    // With no address each load is reported as unanswered in the order it was made, and the page
    // keeps its earlier value of 5.
    EXPECT_EQ(list.unanswered, (std::vector<Load> { Load::FirstPage, Load::NextPage, Load::FilteredReload }));
    EXPECT_TRUE(list.loaded.empty());
    EXPECT_EQ(list.page, 5);
    EXPECT_EQ(list.changes, 0);
}

TEST(ReadingListLoader, RepliesApplyInTheOrderTheyArriveAndOnlyChangesReload)
{
    LoadedList list(PageAdvance::WhenEntries);
    list.loader->firstPage();
    // The second first page's own callback sees the 4 entries of its reply.
    list.loader->firstPage([&](const ReadingListLoader::Loaded& loaded) { EXPECT_EQ(loaded.added, 4u); });
    ASSERT_EQ(list.pending.size(), 2u);
    // The later request's reply comes first; the earlier one's then replaces it.
    auto early = std::move(list.pending.front());
    list.pending.pop_front();
    list.answer(entries(4, 10));
    early.reply(entries(2));
    EXPECT_EQ(list.ids(), (std::vector<int64_t> { 1, 2 }));
    // Each applied first page counts one change, so the two out-of-order replies give two changes.
    EXPECT_EQ(list.changes, 2);

    list.loader->nextPage();
    list.answer(Value::array());
    EXPECT_EQ(list.changes, 2) << "an empty next page leaves the rows and the table as they were";
    list.loader->nextPage();
    list.answer(Value());
    EXPECT_EQ(list.changes, 2) << "so does a next page that is not JSON";
    // Under WhenEntries neither reply without entries moves the page on from 2.
    EXPECT_EQ(list.page, 2);
}

TEST(ReadingListLoader, ARequestInFlightKeepsItsOwnerAndAGoneOwnerAsksNothing)
{
    LoadedList list(PageAdvance::Always);
    std::weak_ptr<int> owner = list.owner;
    list.loader->nextPage();
    // Only the test's own reference is dropped; the waiting request still holds the owner.
    list.owner.reset();
    EXPECT_FALSE(owner.expired()) << "the request holds its owner until its reply";
    list.answer(entries(1));
    EXPECT_TRUE(owner.expired());
    EXPECT_EQ(list.lists->size(), 1u);

    // With the owner gone, neither load is sent nor reported as unanswered.
    list.loader->firstPage();
    list.loader->nextPage();
    EXPECT_TRUE(list.pending.empty());
    EXPECT_TRUE(list.unanswered.empty());
}

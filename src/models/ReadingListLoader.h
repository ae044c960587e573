#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "kit/core/Value.h"
#include "models/ReadingEntryLists.h"

namespace tamsola {

// When a next page moves the page counter on: after every reply, or only after one that brought
// entries (so that a page past the end is asked for again).
enum class PageAdvance {
    Always,
    WhenEntries,
};

// The paging of one reading list (a tab of the home screen, the readings overlay, the search
// results), written once for all of them: the first page replaces the entries and sets the page
// counter to 2, a next page appends and moves the counter on by the list's advance rule, a
// filtered reload clears and refills the entries when its reply is a list and sets the counter
// to 2. The entries' rule set (R or M) is the one their ReadingEntryLists was made with.
//
// The owner screen keeps the loader and the page counter it is given (the screen's own `page`,
// `page1` or `page2`) for its whole life, and says in a small policy how its requests are made
// and what its screen does around a load. A request in flight keeps the owner alive until its
// reply has been applied, so the counter and the entries are never used after the screen.
class ReadingListLoader {
public:
    enum class Load {
        FirstPage,
        NextPage,
        FilteredReload,
    };

    // What a request hands back: its parsed reply (nil when it was not JSON).
    using Reply = std::function<void(const kit::Value& reply)>;
    // The request failed and has no reply to hand back.
    using NoReply = std::function<void()>;
    // Starts the request of one load: the first page asks for page 1, a next page for the page
    // counter, a filtered reload for the first page of the new filter. False when there is
    // nothing to ask for (the user has no address for this list); neither callback runs then.
    using Fetch = std::function<bool(Load, int64_t page, Reply, NoReply)>;

    // A load whose reply was applied: how many entries it added, and whether it was applied to
    // the entries at all (a filtered reload whose reply is not a list leaves them as they were).
    struct Loaded {
        Load load;
        size_t added;
        bool applied;
    };

    struct Policy {
        Fetch fetch;
        // The advance rule of a next page, asked at each reply.
        std::function<PageAdvance()> advance;
        // After a reply was applied and the page counter set.
        std::function<void(const Loaded&)> loaded;
        // A load that gets no reply: nothing to ask for, or a failure with nothing to hand back.
        std::function<void(Load)> unanswered;
    };

    ReadingListLoader(std::weak_ptr<void> owner, std::shared_ptr<ReadingEntryLists> entries, int64_t& page, Policy);

    void firstPage(std::function<void(const Loaded&)> then = {});
    void nextPage();
    void filteredReload();

    ReadingEntryLists& entries() const { return *m_entries; }
    int64_t page() const { return m_page; }

private:
    void start(Load, int64_t page, std::function<void(const Loaded&)> then);
    void apply(Load, const kit::Value& reply, const std::function<void(const Loaded&)>& then);
    void unanswered(Load);

    std::weak_ptr<void> m_owner;
    std::shared_ptr<ReadingEntryLists> m_entries;
    int64_t& m_page;
    Policy m_policy;
};

}

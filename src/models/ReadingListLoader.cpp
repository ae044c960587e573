/*
 * Drives the paging of one reading list. Each public call goes through start(), which hands the
 * policy's fetch a reply callback and a failure callback. A reply goes through apply(), which
 * loads the entries, sets the shared page counter, and then calls the policy's loaded hook and the
 * caller's callback, in that order.
 */
#include "models/ReadingListLoader.h"

namespace tamsola {

ReadingListLoader::ReadingListLoader(std::weak_ptr<void> owner, std::shared_ptr<ReadingEntryLists> entries, int64_t& page, Policy policy)
    : m_owner(std::move(owner))
    , m_entries(std::move(entries))
    , m_page(page)
    , m_policy(std::move(policy))
{
}

void ReadingListLoader::firstPage(std::function<void(const Loaded&)> then)
{
    start(Load::FirstPage, 1, std::move(then));
}

void ReadingListLoader::nextPage()
{
    // Asks for the page the counter holds now; the counter moves only once the reply has been
    // applied.
    start(Load::NextPage, m_page, {});
}

void ReadingListLoader::filteredReload()
{
    start(Load::FilteredReload, 1, {});
}

void ReadingListLoader::start(Load load, int64_t page, std::function<void(const Loaded&)> then)
{
    auto owner = m_owner.lock();
    // If the owner is gone, nothing is fetched and the unanswered hook is not called.
    if (!owner)
        return;
    // Both callbacks hold the owner, which keeps the counter and the entries alive until one of
    // them runs.
    Reply reply = [this, owner, load, then = std::move(then)](const kit::Value& body) { apply(load, body, then); };
    NoReply failed = [this, owner, load] { unanswered(load); };
    // A missing fetch, or a fetch that returns false, is reported as unanswered straight away.
    if (!m_policy.fetch || !m_policy.fetch(load, page, std::move(reply), std::move(failed)))
        unanswered(load);
}

void ReadingListLoader::apply(Load load, const kit::Value& reply, const std::function<void(const Loaded&)>& then)
{
    Loaded loaded { load, 0, true };
    switch (load) {
    case Load::FirstPage:
        loaded.added = m_entries->load(reply, ListLoad::Replace);
        m_page = 2;
        break;
    case Load::NextPage: {
        loaded.added = m_entries->load(reply, ListLoad::Append);
        // With no advance rule set, the counter moves after every reply. Under WhenEntries, an
        // empty page 3 leaves the counter at 3 for the next request.
        auto rule = m_policy.advance ? m_policy.advance() : PageAdvance::Always;
        if (rule == PageAdvance::Always || loaded.added > 0)
            m_page += 1;
        break;
    }
    case Load::FilteredReload:
        // The applied flag matches load's own array check, under which a non-array reply adds 0
        // and leaves the entries as they were.
        loaded.applied = reply.isArray();
        loaded.added = m_entries->load(reply, ListLoad::ClearAndRefill);
        m_page = 2;
        break;
    }
    if (m_policy.loaded)
        m_policy.loaded(loaded);
    if (then)
        then(loaded);
}

void ReadingListLoader::unanswered(Load load)
{
    if (m_policy.unanswered)
        m_policy.unanswered(load);
}

}

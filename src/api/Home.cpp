/*
 * Fetches the articles tab's lists through PerfectNetworkHandler's GET and turns each reply into
 * Slider records. banners, grade and articles only build an address and hand it to getSliders. Its
 * success callback runs slidersFromReply on the body. articles first turns the grade id into
 * decimal text and starts nothing when that fails.
 */
#include "api/Home.h"

#include <utility>

#include "api/Endpoints.h"
#include "models/Slider.h"
#include "support/DecimalId.h"
#include "support/PerfectNetworkHandler.h"

namespace tamsola::api {

namespace {

void getSliders(const std::string& url, SlidersReply reply, NoReply nothing)
{
    // Only the success path is wrapped; the failure callback is passed on as given.
    PerfectNetworkHandler::getDataWithUrl(
        url, [reply = std::move(reply)](const kit::Value& body) { reply(slidersFromReply(body)); }, std::move(nothing));
}

}

Sliders slidersFromReply(const kit::Value& reply)
{
    Sliders records;
    auto items = reply.arrayItems();
    if (!items)
        return records;
    // Each entry leaves the reply as its record is built: a long list is never held twice.
    for (auto& item : *items) {
        // The slot is left nil and the entry is moved into the record, so each item is held once.
        kit::Value entry = std::exchange(item, kit::Value());
        // Entries that are not dictionaries are skipped, so there can be fewer records than array
        // entries.
        if (entry.isDictionary())
            records.push_back(Slider::initWithDic(std::move(entry)));
    }
    items->clear();
    return records;
}

void banners(SlidersReply reply, NoReply nothing)
{
    getSliders(address(endpoint::banners), std::move(reply), std::move(nothing));
}

void grade(SlidersReply reply, NoReply nothing)
{
    getSliders(address(endpoint::grade), std::move(reply), std::move(nothing));
}

bool articles(ArticleList list, const kit::Value& gradeId, int64_t page, SlidersReply reply, NoReply nothing)
{
    auto grade = DecimalId::text(gradeId);
    if (!grade)
        return false;
    // Only the home screen's own list adds student_id=1.
    const char* library = list == ArticleList::Home ? "library_id=1&student_id=1" : "library_id=1";
    // Example: GradePicked, grade id 3, page 2 gives "library_id=1&grade_id=3&page=2".
    getSliders(address(endpoint::articles, kit::format("%@&grade_id=%@&page=%ld", library, *grade, page)), std::move(reply), std::move(nothing));
    return true;
}

}

/*
 * Builds the addresses of the recommended list, the ranking, the user's readings and the search,
 * then starts their requests. Each address begins with roleQuery's teacher or student item. When
 * roleQuery gives none, the address function returns none and the request function starts nothing
 * and returns false. Paged loads go through PerfectNetworkHandler's cached GET. The filtered
 * reloads go through getPastCache, a raw RequestManager GET whose body is parsed here.
 */
#include "api/ReadingLists.h"

#include "api/Endpoints.h"
#include "kit/net/RequestManager.h"
#include "kit/net/Url.h"
#include "models/Login.h"
#include "support/DecimalId.h"
#include "support/Notifications.h"
#include "support/PerfectNetworkHandler.h"

namespace tamsola::api {

using kit::format;

namespace {

enum class RoleRule {
    // "true" asks as a teacher, anything else as a student.
    TeacherOrElseStudent,
    // "true" asks as a teacher, "false" as a student, anything else not at all.
    TeacherOrStudentOnly,
};

// "teacher_id=<id>" or "student_id=<id>".
std::optional<std::string> roleQuery(const Login* user, RoleRule rule)
{
    // With no user there is no address.
    if (!user)
        return std::nullopt;
    auto userId = DecimalId::text(user->idd);
    if (!userId)
        return std::nullopt;
    // is_teacher is compared by its "%@" text, not by its type.
    std::string role = format("%@", user->is_teacher);
    if (role == "true")
        return "teacher_id=" + *userId;
    // Example: for is_teacher "1", TeacherOrElseStudent gives "student_id=<id>", while
    // TeacherOrStudentOnly gives none.
    if (role == "false" || rule == RoleRule::TeacherOrElseStudent)
        return "student_id=" + *userId;
    return std::nullopt;
}

// A GET of a first page under a new filter: a plain request, its bytes parsed here as JSON
// (nil when they are not), with no reply cache.
void getPastCache(const std::string& address, ListReply reply, NoReply failed)
{
    kit::RequestManager manager;
    // Raw kind: the body arrives unparsed and is turned into JSON just below.
    manager.setResponseKind(kit::ResponseKind::Raw);
    manager.get(
        address,
        [reply = std::move(reply)](const kit::RequestManager::Reply& raw) {
            auto json = kit::RequestManager::parseJsonDocument(raw.body);
            // A body that is not JSON still reaches `reply`, as a nil value.
            reply(json ? *json : kit::Value());
        },
        [failed = std::move(failed)](const kit::URLError&) {
            // `failed` may be empty, so it is checked before the call.
            if (failed)
                failed();
        });
}

}

std::string ListFilter::query(const kit::Value& filter)
{
    namespace key = notification::filterKey;
    // The items come in the same order as ListFilter::none; team_class_id is read from the
    // teamClass key.
    return format("subject_id=%@&district_id=%@&school_id=%@&grade_id=%@&team_class_id=%@", filter[key::subject], filter[key::district], filter[key::school],
        filter[key::grade], filter[key::teamClass]);
}

std::optional<std::string> recommendAddress(const Login* user, const kit::Value* filter, std::optional<int64_t> page)
{
    auto role = roleQuery(user, RoleRule::TeacherOrElseStudent);
    if (!role)
        return std::nullopt;
    // Example: student 7, no filter, page 2 gives
    // "student_id=7&subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0&page=2".
    std::string query = *role + "&" + (filter ? ListFilter::query(*filter) : std::string(ListFilter::none));
    if (page)
        query += format("&page=%ld", *page);
    return address(endpoint::recommend, query);
}

bool recommend(const Login* user, const kit::Value* filter, int64_t page, ListReply reply)
{
    auto url = recommendAddress(user, filter, page);
    // The paged recommended list passes no failure callback.
    if (url)
        PerfectNetworkHandler::getDataWithUrl(*url, std::move(reply));
    return url.has_value();
}

bool recommendFiltered(const Login* user, const kit::Value& filter, ListReply reply, NoReply failed)
{
    // No page: the filtered reload's address has no page item.
    auto url = recommendAddress(user, &filter, std::nullopt);
    if (url)
        getPastCache(*url, std::move(reply), std::move(failed));
    return url.has_value();
}

std::optional<std::string> rankAddress(const Login* user, const kit::Value* filter, int64_t page)
{
    auto role = roleQuery(user, RoleRule::TeacherOrStudentOnly);
    if (!role)
        return std::nullopt;
    // Example: teacher 5, no filter, page 1 gives
    // "teacher_id=5&subject_id=0&…&team_class_id=0&page=1&rank_list=week". With a filter,
    // rank_list is the filter's "rank" value.
    return address(endpoint::rank,
        format("%@&%@&page=%ld&rank_list=%@", *role, filter ? ListFilter::query(*filter) : std::string(ListFilter::none), page,
            filter ? (*filter)[notification::filterKey::rank] : kit::Value("week")));
}

bool rank(const Login* user, const kit::Value* filter, int64_t page, ListReply reply, NoReply failed)
{
    auto url = rankAddress(user, filter, page);
    if (url)
        PerfectNetworkHandler::getDataWithUrl(*url, std::move(reply), std::move(failed));
    return url.has_value();
}

bool rankFiltered(const Login* user, const kit::Value& filter, ListReply reply, NoReply failed)
{
    // The filtered ranking reload always asks for page 1.
    auto url = rankAddress(user, &filter, 1);
    if (url)
        getPastCache(*url, std::move(reply), std::move(failed));
    return url.has_value();
}

std::optional<std::string> resultsAddress(const Login* user, int64_t page)
{
    auto role = roleQuery(user, RoleRule::TeacherOrStudentOnly);
    if (!role)
        return std::nullopt;
    return address(endpoint::results, format("%@&page=%ld", *role, page));
}

bool results(const Login* user, int64_t page, ListReply reply, NoReply failed)
{
    auto url = resultsAddress(user, page);
    if (url)
        PerfectNetworkHandler::getDataWithUrl(*url, std::move(reply), std::move(failed));
    return url.has_value();
}

std::optional<std::string> searchAddress(const Login* user, const std::string& keyword, int64_t page)
{
    auto role = roleQuery(user, RoleRule::TeacherOrElseStudent);
    if (!role)
        return std::nullopt;
    // Only the keyword is escaped. The role item and the page are plain digits or fixed text.
    return address(endpoint::search, format("%@&keyword=%@&page=%ld", *role, kit::net::escapeComponent(keyword), page));
}

bool search(const Login* user, const std::string& keyword, int64_t page, ListReply reply)
{
    auto url = searchAddress(user, keyword, page);
    if (url)
        PerfectNetworkHandler::getDataWithEscapedUrl(*url, std::move(reply));
    return url.has_value();
}

}

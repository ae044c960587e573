/*
 * Checks the endpoint table in three ways. Requests are looked up by method and path, including
 * numeric {id} segments. Each table entry must be found again from its own method and path. Full
 * addresses are built from the current Settings base URL.
 */
#include <gtest/gtest.h>

#include <string>

#include "api/Endpoints.h"
#include "support/Settings.h"

using tamsola::api::endpointFor;

TEST(Endpoints, ARequestGoesToTheEndpointOfItsMethodAndPath)
{
    struct Case {
        const char* method;
        const char* path;
        const char* endpoint; // null: none of the table
    };
    // Matching is exact. The method is case sensitive, and an {id} segment accepts only plain
    // digits such as 0 or 57. Signs, letters, extra segments or trailing characters make a path
    // unknown.
    const Case cases[] = {
        { "POST", "/api/login.json", "login" },
        { "GET", "/api/login.json", nullptr },
        { "GET", "/api/results.json", "results" },
        { "POST", "/api/results.json", "upload" },
        { "PUT", "/api/results.json", nullptr },
        { "PUT", "/api/results/57.json", "rate" },
        { "PUT", "/api/results/0.json", "rate" },
        { "PUT", "/api/results/.json", nullptr },
        { "PUT", "/api/results/5x.json", nullptr },
        { "PUT", "/api/results/-5.json", nullptr },
        { "PUT", "/api/results/5/6.json", nullptr },
        { "PUT", "/api/results/57.jsonx", nullptr },
        { "POST", "/api/results/57.json", nullptr },
        { "GET", "/api/recommend/search.json", "search" },
        { "GET", "/api/recommend/search.json/", nullptr },
        { "GET", "/api/schools/team_classes.json", "team_classes" },
        { "GET", "/api/grade/grades.json", "grades" },
        { "GET", "/api/grade.json", "grade" },
        { "GET", "/api/unknown.json", nullptr },
        { "GET", "/uploads/covers/1.png", nullptr },
        { "get", "/api/grade.json", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto* found = endpointFor(c.method, c.path);
        if (!c.endpoint) {
            // gtest evaluates the streamed message only when the expectation fails, so found->name
            // is read only when found is non-null.
            EXPECT_EQ(found, nullptr) << found->name;
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, c.endpoint);
    }
}

TEST(Endpoints, EveryEndpointOfTheTableIsFoundByItsOwnMethodAndPath)
{
    for (const auto& endpoint : tamsola::api::all) {
        std::string path(endpoint.path);
        // The first {id} placeholder becomes 12, so a templated path is looked up as a real
        // request would name it.
        if (auto at = path.find("{id}"); at != std::string::npos)
            path.replace(at, 4, "12");
        // Comparing pointers requires the lookup to return the table's own entry, not just one
        // with the same name.
        EXPECT_EQ(endpointFor(tamsola::api::methodName(endpoint.method), path), &endpoint) << endpoint.name;
    }
}

TEST(Endpoints, AnAddressIsTheBaseUrlThePathItsIdAndItsQuery)
{
    tamsola::Settings settings;
    settings.serverBaseUrl = "http://127.0.0.1:8080";
    tamsola::Settings::setCurrent(settings);
    using namespace tamsola::api;
    EXPECT_EQ(address(endpoint::login), "http://127.0.0.1:8080/api/login.json");
    EXPECT_EQ(address(endpoint::schools, "district_id=3"), "http://127.0.0.1:8080/api/schools.json?district_id=3");
    EXPECT_EQ(address(endpoint::rate, {}, "57"), "http://127.0.0.1:8080/api/results/57.json");
    // Restoring default Settings keeps this base URL from reaching later tests.
    tamsola::Settings::setCurrent({});
}

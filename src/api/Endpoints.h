#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tamsola::api {

enum class Method { Get,
    Post,
    Put };

// One address of the reading server that the application calls. `path` is the path below the
// server's base URL; a "{id}" in it stands for a record's decimal id.
struct Endpoint {
    std::string_view name;
    Method method;
    std::string_view path;
};

// Every endpoint the application calls, as the reading server serves them. The application's
// requests are built from these only, and the stand-in server is checked against the same table.
namespace endpoint {
inline constexpr Endpoint login { "login", Method::Post, "/api/login.json" };
inline constexpr Endpoint banners { "banners", Method::Get, "/api/banners.json" };
inline constexpr Endpoint grade { "grade", Method::Get, "/api/grade.json" };
inline constexpr Endpoint articles { "articles", Method::Get, "/api/articles.json" };
inline constexpr Endpoint recommend { "recommend", Method::Get, "/api/recommend.json" };
inline constexpr Endpoint rank { "rank", Method::Get, "/api/rank.json" };
inline constexpr Endpoint results { "results", Method::Get, "/api/results.json" };
inline constexpr Endpoint search { "search", Method::Get, "/api/recommend/search.json" };
inline constexpr Endpoint subjects { "subjects", Method::Get, "/api/subjects.json" };
inline constexpr Endpoint districts { "districts", Method::Get, "/api/districts.json" };
inline constexpr Endpoint schools { "schools", Method::Get, "/api/schools.json" };
inline constexpr Endpoint grades { "grades", Method::Get, "/api/grade/grades.json" };
inline constexpr Endpoint teamClasses { "team_classes", Method::Get, "/api/schools/team_classes.json" };
inline constexpr Endpoint photo { "photo", Method::Get, "/api/photo.json" };
inline constexpr Endpoint photoStyles { "photo_styles", Method::Get, "/api/photo_styles.json" };
inline constexpr Endpoint musics { "musics", Method::Get, "/api/musics.json" };
inline constexpr Endpoint musicStyles { "music_styles", Method::Get, "/api/music_styles.json" };
inline constexpr Endpoint readingRoles { "reading_roles", Method::Get, "/api/reading_roles.json" };
inline constexpr Endpoint upload { "upload", Method::Post, "/api/results.json" };
inline constexpr Endpoint comment { "article_rates", Method::Post, "/api/article_rates.json" };
inline constexpr Endpoint rate { "rate", Method::Put, "/api/results/{id}.json" };
inline constexpr Endpoint praise { "praise", Method::Post, "/api/praise.json" };
}

inline constexpr std::array all {
    endpoint::login,
    endpoint::banners,
    endpoint::grade,
    endpoint::articles,
    endpoint::recommend,
    endpoint::rank,
    endpoint::results,
    endpoint::search,
    endpoint::subjects,
    endpoint::districts,
    endpoint::schools,
    endpoint::grades,
    endpoint::teamClasses,
    endpoint::photo,
    endpoint::photoStyles,
    endpoint::musics,
    endpoint::musicStyles,
    endpoint::readingRoles,
    endpoint::upload,
    endpoint::comment,
    endpoint::rate,
    endpoint::praise,
};

// The endpoint's address on the configured server, "{id}" replaced by `id`, followed by `query`
// ("a=1&b=2", already built from escaped values; empty for none).
std::string address(const Endpoint& endpoint, std::string_view query = {}, std::string_view id = {});

// The endpoint of the table that a request with this method ("GET", "POST", "PUT") and path
// (without the base URL or the query) goes to; a "{id}" matches one or more decimal digits.
// Null when the request goes to no endpoint of the table.
const Endpoint* endpointFor(std::string_view method, std::string_view path);
std::string_view methodName(Method);

}

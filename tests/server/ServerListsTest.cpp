/*
 * Checks the seeded server's list endpoints against the unchanged sample data: the shapes and
 * sizes of content lists, filters, the field cases of the 30 sample readings, praise per viewer,
 * paging and ordering, and the district–school–grade–class chain. The helpers all go through
 * getJson. ids keeps only each item's id. allPages joins pages until an empty one comes back.
 * entry finds an item by id. utf16Length counts UTF-16 units the way the detail page measures
 * comments. Every test gets its own folder copy, so the expected ids hold no matter which tests
 * ran before.
 */
#include "ServerFixture.h"

#include <algorithm>
#include <map>
#include <set>

using nlohmann::json;

namespace {

class ServerListsTest : public ServerFixture {
protected:
    std::vector<int64_t> ids(const std::string& target) const
    {
        std::vector<int64_t> out;
        // If the request fails, getJson records the failure and returns null, and this yields an
        // empty vector.
        for (const auto& item : getJson(target))
            out.push_back(item.at("id").get<int64_t>());
        return out;
    }

    // Every page of a paged reading list, concatenated.
    json allPages(const std::string& targetWithoutPage) const
    {
        json all = json::array();
        // Nine pages at ten per page hold the 30 sample readings. The first empty page ends the
        // walk, so page 4 is the last one fetched here.
        for (int page = 1; page < 10; ++page) {
            // The target must already hold a query string, because "&page=" is appended to it.
            json items = getJson(targetWithoutPage + "&page=" + std::to_string(page));
            if (items.empty())
                break;
            for (auto& item : items)
                all.push_back(item);
        }
        return all;
    }

    static const json& entry(const json& list, int64_t id)
    {
        for (const auto& item : list) {
            if (item.at("id") == id)
                return item;
        }
        // A null value, so callers can still chain at(). at() on null throws, and gtest reports
        // the throw as a failure of that test.
        static const json none;
        ADD_FAILURE() << "no entry " << id;
        return none;
    }

    static size_t utf16Length(const std::string& text)
    {
        size_t units = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            auto byte = static_cast<unsigned char>(text[i]);
            // Continuation bytes (10xxxxxx) add nothing. A lead byte of 0xF0 or above starts a
            // four-byte sequence, which is a surrogate pair in UTF-16. For example, "a" followed
            // by one four-byte character counts 1 + 2 = 3.
            if ((byte & 0xC0) != 0x80)
                units += byte >= 0xF0 ? 2 : 1;
        }
        return units;
    }

    // Every filter is 0, and as ReadingEntriesCoverTheDataCases shows, this returns all 30
    // readings, seen by student 4.
    static constexpr const char* recommendAll
        = "/api/recommend.json?student_id=4&subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0";
};

// One endpoint with its expected item count and the type each listed key must have in every item.
struct ListCase {
    const char* target;
    size_t size;
    std::vector<std::pair<const char*, json::value_t>> keys;
};

TEST_F(ServerListsTest, ContentListsHaveTheirShapes)
{
    using T = json::value_t;
    const std::vector<std::pair<const char*, T>> idName { { "id", T::number_integer }, { "name", T::string } };
    const std::vector<std::pair<const char*, T>> article { { "id", T::number_integer }, { "title", T::string },
        { "name", T::string }, { "content", T::string }, { "count", T::number_integer }, { "img_url", T::string } };
    const ListCase cases[] = {
        { "/api/banners.json", 3, article },
        { "/api/grade.json", 6, idName },
        { "/api/grade/grades.json", 6, idName },
        { "/api/articles.json?library_id=1&student_id=1&grade_id=1&page=1", 6, article },
        { "/api/articles.json?library_id=1&student_id=1&grade_id=1&page=2", 1, article },
        { "/api/articles.json?library_id=1&student_id=1&grade_id=1&page=3", 0, article },
        { "/api/articles.json?library_id=1&grade_id=6&page=1", 2, article },
        { "/api/musics.json", 6, { { "id", T::number_integer }, { "name", T::string }, { "file_url", T::string } } },
        { "/api/musics.json?music_style_id=2", 2, idName },
        { "/api/musics.json?music_style_id=4", 0, idName },
        { "/api/music_styles.json", 4, idName },
        { "/api/photo.json?page=1", 12, { { "id", T::number_integer }, { "img_url", T::string } } },
        { "/api/photo.json?page=2", 8, { { "id", T::number_integer }, { "img_url", T::string } } },
        { "/api/photo.json?page=3", 0, {} },
        { "/api/photo.json?background_imgs_style_id=2&page=1", 6, { { "background_imgs_style_id", T::number_integer } } },
        { "/api/photo.json?background_imgs_style_id=2&page=2", 0, {} },
        { "/api/photo_styles.json", 3, idName },
        { "/api/reading_roles.json", 4, { { "id", T::number_integer }, { "name", T::string }, { "file_url", T::string } } },
        { "/api/subjects.json", 3, idName },
        { "/api/districts.json", 3, idName },
        { "/api/schools.json?district_id=1", 2, idName },
        { "/api/schools.json?district_id=3", 0, idName },
        { "/api/schools/team_classes.json?school_id=1&grade_id=3", 2, idName },
        { "/api/schools/team_classes.json?school_id=1&grade_id=6", 0, idName },
    };
    for (const auto& c : cases) {
        json list = getJson(c.target);
        // ASSERT ends the test here, since size and key checks would mean nothing on a non-array.
        ASSERT_TRUE(list.is_array()) << c.target;
        EXPECT_EQ(list.size(), c.size) << c.target;
        for (const auto& item : list) {
            for (const auto& [key, type] : c.keys) {
                // nlohmann parses non-negative integers as unsigned, so integer keys are matched
                // with is_number_integer, which accepts both signed and unsigned.
                bool matches = type == json::value_t::number_integer ? item.at(key).is_number_integer()
                                                                     : item.at(key).type() == type;
                EXPECT_TRUE(matches) << c.target << " " << key;
            }
        }
    }
}

TEST_F(ServerListsTest, FilteredListsHoldOnlyTheirStyleOrPlace)
{
    // Each filter is checked by the field it names: every returned item must carry the requested
    // id.
    for (const auto& piece : getJson("/api/musics.json?music_style_id=2"))
        EXPECT_EQ(piece.at("music_style_id"), 2);
    for (const auto& photo : getJson("/api/photo.json?background_imgs_style_id=3&page=1"))
        EXPECT_EQ(photo.at("background_imgs_style_id"), 3);
    for (const auto& school : getJson("/api/schools.json?district_id=1"))
        EXPECT_EQ(school.at("district_id"), 1);
    for (const auto& article : getJson("/api/articles.json?library_id=1&grade_id=2&page=1"))
        EXPECT_EQ(article.at("grade_id"), 2);
}

TEST_F(ServerListsTest, ArticlesIncludeLongTexts)
{
    // Counts articles over 500 and over 1500 UTF-16 units across grades 1–6 and their first two
    // pages.
    size_t over500 = 0, over1500 = 0;
    for (int grade = 1; grade <= 6; ++grade) {
        for (int page = 1; page <= 2; ++page) {
            for (const auto& article : getJson("/api/articles.json?library_id=1&grade_id=" + std::to_string(grade)
                     + "&page=" + std::to_string(page))) {
                auto units = utf16Length(article.at("content").get<std::string>());
                over500 += units > 500;
                over1500 += units > 1500;
            }
        }
    }
    EXPECT_GE(over500, 2u);
    EXPECT_GE(over1500, 1u);
}

TEST_F(ServerListsTest, ReadingEntriesCoverTheDataCases)
{
    json all = allPages(recommendAll);
    // All 30 sample readings arrive across the pages of the unfiltered recommended list.
    ASSERT_EQ(all.size(), 30u);

    std::set<int64_t> rates;
    for (const auto& item : all) {
        rates.insert(item.at("rate").get<int64_t>());
        EXPECT_TRUE(item.at("praise").is_number_integer());
        EXPECT_TRUE(item.at("created_at").is_string());
        EXPECT_TRUE(item.at("read_aloud_file").get<std::string>().starts_with("/uploads/readings/"));
        for (const char* key : { "article", "photo", "reading_role", "student" })
            EXPECT_TRUE(item.at(key).is_object()) << key;
        for (const char* key : { "title", "name", "img_url", "content" })
            EXPECT_TRUE(item.at("article").at(key).is_string()) << key;
        for (const char* key : { "name", "district", "school", "grade", "team_class" })
            EXPECT_TRUE(item.at("student").at(key).is_string()) << key;
        // An unrated reading (rate 0) carries a null checker.
        if (item.at("rate") == 0) {
            EXPECT_TRUE(item.at("checker").is_null());
        }
    }
    // Together, the readings cover every rate from 0 to 5.
    EXPECT_EQ(rates, (std::set<int64_t> { 0, 1, 2, 3, 4, 5 }));

    const json& noTeacher = entry(all, 5);
    EXPECT_TRUE(noTeacher.at("teacher").is_null());
    EXPECT_TRUE(noTeacher.at("checker").is_null());
    EXPECT_EQ(noTeacher.at("rate"), 0);
    EXPECT_EQ(noTeacher.at("comment").at("comment"), "桃花源真美");

    const json& noTeacherButRated = entry(all, 27);
    EXPECT_TRUE(noTeacherButRated.at("teacher").is_null());
    EXPECT_EQ(noTeacherButRated.at("checker").at("teacher_name"), "陈老师");

    // Reading 4 is rated 1 yet has no checker key at all, not a null one, so clients must handle
    // both forms.
    const json& noCheckerKey = entry(all, 4);
    EXPECT_FALSE(noCheckerKey.contains("checker"));
    EXPECT_EQ(noCheckerKey.at("rate"), 1);

    const json& noComment = entry(all, 2);
    EXPECT_TRUE(noComment.at("comment").is_null());
    EXPECT_TRUE(noComment.at("rate_time").is_null());

    const json& rated = entry(all, 1);
    EXPECT_EQ(rated.at("rate"), 5);
    EXPECT_EQ(rated.at("checker").at("teacher_name"), "李老师");
    EXPECT_EQ(rated.at("teacher"), (json { { "id", teacherLi }, { "name", "李老师" } }));
    EXPECT_TRUE(rated.at("rate_time").is_string());
    EXPECT_EQ(rated.at("praise"), 3);

    const json& ratedByAnother = entry(all, 18);
    EXPECT_EQ(ratedByAnother.at("teacher").at("name"), "李老师");
    EXPECT_EQ(ratedByAnother.at("checker").at("teacher_name"), "陈老师");

    EXPECT_TRUE(entry(all, 6).at("read_aloud_file").get<std::string>().ends_with(".amr"));
    EXPECT_EQ(entry(all, 17).at("article").at("title"), "山居秋暝 & 鸟鸣涧");
}

TEST_F(ServerListsTest, CommentsCoverEveryFontStepOfTheDetailPage)
{
    // The detail page steps its comment font at 20, 30 and 40 UTF-16 code units.
    std::map<int64_t, size_t> units;
    for (const auto& item : allPages(recommendAll)) {
        if (item.at("comment").is_object())
            units[item.at("id").get<int64_t>()] = utf16Length(item.at("comment").at("comment").get<std::string>());
    }
    // Pairs sit on each side of the 20, 30 and 40 steps (20/21, 30/31, 40/41), plus one at 50.
    const std::map<int64_t, size_t> expected { { 16, 20 }, { 15, 21 }, { 18, 30 }, { 19, 31 }, { 20, 40 }, { 21, 41 }, { 22, 50 } };
    for (const auto& [id, length] : expected)
        EXPECT_EQ(units[id], length) << "reading " << id;
    // Reading 15's comment is 20 characters, one of them outside the BMP: 21 code units.
    json fifteen = entry(allPages(recommendAll), 15);
    // The comment must contain these exact four bytes. utf16Length counts them as two units.
    EXPECT_NE(fifteen.at("comment").at("comment").get<std::string>().find("\xF0\x9F\xA7\xA3"), std::string::npos);
}

TEST_F(ServerListsTest, IsPraisedFollowsTheViewer)
{
    std::set<int64_t> praisedByWang;
    for (const auto& item : allPages(recommendAll)) {
        if (item.at("is_praised") == 1)
            praisedByWang.insert(item.at("id").get<int64_t>());
    }
    // These readings are the ones student 4, the viewer in recommendAll, has praised.
    EXPECT_EQ(praisedByWang, (std::set<int64_t> { 1, 3, 6, 10, 12, 17, 24 }));

    for (const auto& item : allPages(
             "/api/recommend.json?teacher_id=3&subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0"))
        EXPECT_EQ(item.at("is_praised"), 0);
    EXPECT_EQ(entry(allPages(recommendAll), 1).at("is_praised"), 1);
    // Reading 1 is marked praised for teacher 1 as well as for student 4.
    EXPECT_EQ(entry(allPages("/api/recommend.json?teacher_id=1&subject_id=0"), 1).at("is_praised"), 1);
}

TEST_F(ServerListsTest, ReadingListsPageFilterAndOrder)
{
    const std::string rank = "/api/rank.json?teacher_id=1&subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0";
    const std::string search = "/api/recommend/search.json?student_id=4&keyword=";
    struct Case {
        std::string target;
        std::vector<int64_t> expected;
    };
    // Each case names its exact ids in order. An empty list means the page or filter matches
    // nothing.
    const Case cases[] = {
        // Newest first, ten to a page.
        { std::string(recommendAll) + "&page=1", { 8, 17, 13, 1, 16, 2, 25, 5, 11, 6 } },
        { std::string(recommendAll) + "&page=2", { 29, 9, 15, 24, 12, 26, 3, 7, 18, 27 } },
        { std::string(recommendAll) + "&page=3", { 10, 19, 28, 20, 4, 14, 21, 22, 23, 30 } },
        { std::string(recommendAll) + "&page=4", {} },
        // The filtered reload of the recommended tab carries no page: it is page 1.
        { "/api/recommend.json?student_id=4&subject_id=0&district_id=2&school_id=0&grade_id=0&team_class_id=0", { 5, 12, 27 } },
        { "/api/recommend.json?student_id=4&subject_id=0&district_id=0&school_id=2&grade_id=0&team_class_id=0&page=1", { 11, 26, 7 } },
        { "/api/recommend.json?student_id=4&subject_id=0&district_id=0&school_id=0&grade_id=5&team_class_id=0&page=1", { 5, 12, 27 } },
        { "/api/recommend.json?student_id=4&subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=1&page=1",
            { 17, 13, 1, 16, 2, 6, 9, 15, 24, 3 } },
        { "/api/recommend.json?student_id=4&subject_id=2&district_id=0&school_id=0&grade_id=0&team_class_id=0&page=1",
            { 5, 9, 18, 10, 19, 4, 21 } },
        { "/api/recommend.json?student_id=4&subject_id=3&district_id=0&school_id=0&grade_id=0&team_class_id=0&page=1", {} },
        // By praise count, then rate, then the newer id.
        { rank + "&page=1&rank_list=week", { 17, 6, 1, 16, 29, 5, 13, 9, 11, 24 } },
        { rank + "&page=2&rank_list=week", { 15, 25, 8, 2 } },
        { rank + "&page=1&rank_list=month", { 17, 10, 6, 1, 16, 29, 5, 13, 9, 27 } },
        { rank + "&page=3&rank_list=month", { 8, 2 } },
        { rank + "&page=1&rank_list=all", { 17, 10, 6, 1, 16, 21, 29, 5, 13, 22 } },
        { rank + "&page=3&rank_list=all", { 18, 28, 20, 30, 14, 4, 25, 23, 8, 2 } },
        { "/api/rank.json?student_id=4&subject_id=0&district_id=1&school_id=1&grade_id=4&team_class_id=0&page=1&rank_list=all",
            { 10, 29, 4, 25 } },
        // A student's own readings; a teacher's classes' readings; a teacher without a class.
        { "/api/results.json?student_id=4&page=1", { 17, 1, 16, 2, 9, 15, 18, 19, 20, 21 } },
        { "/api/results.json?student_id=4&page=2", { 22, 23 } },
        { "/api/results.json?teacher_id=1&page=1", { 8, 17, 13, 1, 16, 2, 6, 9, 15, 24 } },
        { "/api/results.json?teacher_id=1&page=2", { 3, 18, 19, 28, 20, 14, 21, 22, 23, 30 } },
        { "/api/results.json?teacher_id=2&page=1", { 25, 11, 29, 26, 7, 10, 4 } },
        { "/api/results.json?teacher_id=3&page=1", {} },
        { "/api/results.json?page=1", {} },
        // Article title, author, student name or comment.
        { search + "%E6%9D%8E%E7%99%BD&page=1", { 13, 1, 6, 29, 12, 28 } },
        { "/api/recommend/search.json?teacher_id=1&keyword=%E7%8E%8B%E5%B0%8F%E6%98%8E&page=1", { 17, 1, 16, 2, 9, 15, 18, 19, 20, 21 } },
        { search + "%E7%8E%8B%E5%B0%8F%E6%98%8E&page=2", { 22, 23 } },
        { search + "%E7%A7%8B%E6%9A%9D%20%26%20%E9%B8%9F%E9%B8%A3&page=1", { 17, 24 } },
        { search + "%26&page=1", { 17, 24, 27 } },
        { search + "%E5%A4%96%E5%A9%86&page=1", { 15 } },
        { search + "%25&page=1", {} },
        { search + "&page=1", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(c.target), c.expected) << c.target;
}

TEST_F(ServerListsTest, EverySampleUserHasTheReadingsTheirListsNeed)
{
    // Student ids 4 to 9 are contiguous, so this covers every sample student.
    for (int64_t student = studentWang; student <= studentQian; ++student)
        EXPECT_FALSE(getJson("/api/results.json?student_id=" + std::to_string(student) + "&page=1").empty()) << student;
    for (int64_t teacher : { teacherLi, teacherZhang }) {
        json readings = allPages("/api/results.json?teacher_id=" + std::to_string(teacher));
        // Each of teachers 1 and 2 needs at least one unrated and one rated reading in their class
        // lists.
        EXPECT_TRUE(std::any_of(readings.begin(), readings.end(), [](const json& r) { return r.at("rate") == 0; })) << teacher;
        EXPECT_TRUE(std::any_of(readings.begin(), readings.end(), [](const json& r) { return r.at("rate") != 0; })) << teacher;
    }
}

TEST_F(ServerListsTest, ChoiceListsChainDistrictSchoolGradeClass)
{
    size_t classesFound = 0;
    // Walks every district, its schools, every grade, and the classes for each school and grade.
    for (const auto& district : getJson("/api/districts.json")) {
        auto districtId = std::to_string(district.at("id").get<int64_t>());
        for (const auto& school : getJson("/api/schools.json?district_id=" + districtId)) {
            EXPECT_EQ(school.at("district_id"), district.at("id"));
            auto schoolId = std::to_string(school.at("id").get<int64_t>());
            for (const auto& grade : getJson("/api/grade/grades.json")) {
                auto gradeId = std::to_string(grade.at("id").get<int64_t>());
                for (const auto& teamClass : getJson("/api/schools/team_classes.json?school_id=" + schoolId + "&grade_id=" + gradeId)) {
                    ++classesFound;
                    EXPECT_EQ(teamClass.at("school_id"), school.at("id"));
                    EXPECT_EQ(teamClass.at("grade_id"), grade.at("id"));
                    // The chain's ids narrow the recommended readings to that class's students.
                    auto classId = std::to_string(teamClass.at("id").get<int64_t>());
                    for (const auto& reading : getJson("/api/recommend.json?student_id=4&subject_id=0&district_id=" + districtId
                             + "&school_id=" + schoolId + "&grade_id=" + gradeId + "&team_class_id=" + classId + "&page=1")) {
                        const auto& student = reading.at("student");
                        EXPECT_EQ(student.at("district"), district.at("name"));
                        EXPECT_EQ(student.at("school"), school.at("name"));
                        EXPECT_EQ(student.at("grade"), grade.at("name"));
                        EXPECT_EQ(student.at("team_class"), teamClass.at("name"));
                    }
                }
            }
        }
    }
    // The whole chain reaches five classes in all.
    EXPECT_EQ(classesFound, 5u);
}

}

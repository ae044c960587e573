#include "HomeTest.h"

#include "home/MainViewController.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/CollectionView.h"
#include "models/Slider.h"
#include "support/Notifications.h"

// The grade of the article grid goes into its addresses as the decimal digits of a whole number;
// a grade id that is anything else asks for nothing and leaves the grid as it was.

namespace {
struct GradeIdCase {
    const char* name;
    kit::Value gradeId;
    // None: nothing is asked for.
    const char* grade;
};
}

class ArticleGradeId : public HomeTest, public testing::WithParamInterface<GradeIdCase> { };

TEST_P(ArticleGradeId, GoesIntoTheArticleAddressesAsADecimalInteger)
{
    auto& c = GetParam();
    showHomeAndSettle();
    auto articlesBefore = home->artArr;
    ASSERT_FALSE(articlesBefore.empty());
    server().clearReceivedRequests();

    kit::NotificationCenter::defaultCenter().post(tamsola::notification::reloadArticleGrid, c.gradeId);
    driver().settle();
    EXPECT_EQ(home->grade_id, c.gradeId);
    std::vector<std::string> expected;
    if (c.grade)
        expected.push_back(std::string("/api/articles.json?library_id=1&grade_id=") + c.grade + "&page=1");
    EXPECT_EQ(articleRequests(), expected);
    if (!c.grade) {
        EXPECT_EQ(home->artArr, articlesBefore) << "the grid stays as it was";
    }

    server().clearReceivedRequests();
    home->getArtDataRefresh();
    driver().settle();
    expected.clear();
    if (c.grade)
        expected.push_back(std::string("/api/articles.json?library_id=1&student_id=1&grade_id=") + c.grade + "&page=2");
    EXPECT_EQ(articleRequests(), expected) << "the next page of the same grade";
}

INSTANTIATE_TEST_SUITE_P(GradeIds, ArticleGradeId,
    testing::Values(GradeIdCase { "Text", kit::Value("3"), "3" }, GradeIdCase { "Integer", kit::Value(3), "3" }, GradeIdCase { "WholeDouble", kit::Value(3.0), "3" },
        GradeIdCase { "QueryInjection", kit::Value("3&library_id=2"), nullptr }, GradeIdCase { "Fraction", kit::Value(2.5), nullptr },
        GradeIdCase { "NullText", kit::Value("(null)"), nullptr }, GradeIdCase { "Nil", kit::Value(), nullptr }),
    [](const testing::TestParamInfo<GradeIdCase>& info) { return std::string(info.param.name); });

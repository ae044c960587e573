/*
 * Opens a reading's detail page from each of the home screen's three lists, once per role, and
 * checks what the page is handed. tapRow reaches each list in its own way, then taps one row's
 * cell. The test compares the page's fields with the entry the controller holds at that index and
 * with the signed-in login, so the page must receive the same records rather than copies.
 */
#include "HomeTest.h"

#include "home/MainViewController.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "models/Login.h"
#include "review/RecReadInViewController.h"
#include "support/Notifications.h"

using tamsola::ReadingList;
using tamsola::RecReadInViewController;

class OpenReadingTest : public HomeTest {
protected:
    std::shared_ptr<RecReadInViewController> detailPage() const
    {
        // Null when the top controller is not a detail page.
        return std::dynamic_pointer_cast<RecReadInViewController>(navigation()->topViewController());
    }
    // Shows the list and taps the view of its row `index`.
    void tapRow(ReadingList list, long index)
    {
        std::shared_ptr<kit::TableView> table;
        // The recommended and ranking lists are reached by tapping their tabs; the readings list
        // only by posting requestMyReadings.
        switch (list) {
        case ReadingList::Recommended:
            ASSERT_TRUE(driver().tap("推荐朗读"));
            driver().settle();
            table = home->recoTableView;
            break;
        case ReadingList::Ranking:
            ASSERT_TRUE(driver().tap("排行榜"));
            driver().settle();
            table = home->rankTableView;
            break;
        case ReadingList::Readings:
            kit::NotificationCenter::defaultCenter().post(tamsola::notification::requestMyReadings);
            driver().settle();
            table = home->STTableView;
            break;
        }
        ASSERT_NE(table, nullptr);
        auto cell = table->cellForRowAtIndexPath({ 0, index });
        ASSERT_NE(cell, nullptr);
        driver().tapView(*cell);
        driver().settle();
    }
};

namespace {

// One case: the list tapped, the role in the account file, the flag that must be "YES" on the
// page, whether the page gets the user's name, and the is_teacher value the page must hold.
struct OpenCase {
    ReadingList list;
    const char* isTeacher;
    const char* flag;
    bool handsOnName;
    const char* pageIsTeacher;
};

std::string nameOf(const OpenCase& c)
{
    // Names such as isReco_true or isReco_NoRole, so each case is named by its list flag and its
    // role.
    return std::string(c.flag) + "_" + (*c.isTeacher ? c.isTeacher : "NoRole");
}

void PrintTo(const OpenCase& c, std::ostream* out)
{
    *out << nameOf(c);
}

// Only the recommended list is tried without a role; the page then holds the string "(null)" as
// is_teacher.
const OpenCase openCases[] = {
    { ReadingList::Recommended, "true", "isReco", false, "true" },
    { ReadingList::Recommended, "false", "isReco", false, "false" },
    { ReadingList::Recommended, "", "isReco", false, "(null)" },
    { ReadingList::Ranking, "true", "isRank", true, "true" },
    { ReadingList::Ranking, "false", "isRank", true, "false" },
    { ReadingList::Readings, "true", "isMine", true, "true" },
    { ReadingList::Readings, "false", "isMine", true, "false" },
};

}

class OpenReadingFromListTest : public OpenReadingTest, public testing::WithParamInterface<OpenCase> { };

// A tap on a reading in any of the home screen's three lists opens its detail page with the
// entry's records (the same records the list holds), the signed-in user and the flag of the
// list it came from; the ranking and the readings overlay also hand on the user's name.
TEST_P(OpenReadingFromListTest, EveryListOpensTheDetailPageWithItsEntryAndItsFlag)
{
    const OpenCase& c = GetParam();
    showHomeAndSettle({ 375, 667 }, c.isTeacher);
    // Row 1 is the second row, so a page fed the first entry would fail the comparisons below.
    tapRow(c.list, 1);
    auto page = detailPage();
    ASSERT_NE(page, nullptr);
    auto entry = home->readingLists(c.list).entry(1);
    EXPECT_EQ(page->rec, entry.rec);
    EXPECT_EQ(page->article, entry.article);
    EXPECT_EQ(page->student, entry.student);
    EXPECT_EQ(page->comment, entry.comment);
    EXPECT_EQ(page->photo, entry.photo);
    EXPECT_EQ(page->checker, entry.checker);
    EXPECT_EQ(page->teacher, entry.teacher);
    EXPECT_EQ(page->idd, home->login->idd);
    EXPECT_EQ(page->is_teacher, kit::Value(c.pageIsTeacher));
    // Only the flag of the list that was tapped is "YES"; the other two flags and isSear stay nil.
    EXPECT_EQ(page->isReco, c.flag == std::string("isReco") ? kit::Value("YES") : kit::Value());
    EXPECT_EQ(page->isRank, c.flag == std::string("isRank") ? kit::Value("YES") : kit::Value());
    EXPECT_EQ(page->isMine, c.flag == std::string("isMine") ? kit::Value("YES") : kit::Value());
    EXPECT_TRUE(page->isSear.isNil());
    // The ranking list and the readings list hand on the signed-in user's name; the recommended
    // list leaves teacher_name nil.
    EXPECT_EQ(page->teacher_name, c.handsOnName ? home->login->name : kit::Value());
}

INSTANTIATE_TEST_SUITE_P(Lists, OpenReadingFromListTest, testing::ValuesIn(openCases),
    [](const testing::TestParamInfo<OpenCase>& info) { return nameOf(info.param); });

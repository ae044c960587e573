/*
 * Drives the reading page through its praise and share buttons against the test server and checks
 * what goes over the wire, what the page shows, what is logged and which notifications fire.
 * PraiseShareTest adds to the shared review fixture: observers for the four per-list praise
 * notifications, a reader of the praise requests the server recorded, and a helper that taps the
 * praise button and calls settle. Each test signs in, opens an entry, acts, then inspects page
 * state, server requests and log lines. Notifications are only recorded after
 * observePraiseNotifications runs, and TearDown drops the observer tokens before the base fixture
 * tears down.
 */
#include "ReviewTest.h"

#include <httplib.h>

#include "api/Review.h"
#include "app/AppDelegate.h"
#include "kit/core/NotificationCenter.h"
#include "kit/net/Url.h"
#include "kit/share/ShareClient.h"
#include "kit/share/ShareSheet.h"
#include "kit/testing/RecordingShareHandoff.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "models/Login.h"
#include "review/RecReadInViewController.h"
#include "support/ImageButtonView.h"
#include "support/Notifications.h"
#include "support/Settings.h"

using tamsola::RecReadInViewController;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Entry overrides for a reading that already has a rate but no praise; the tests expect such a
// page to open with the praise label on its button.
kit::Value ratedNotPraised()
{
    return kit::Value::dictionary({ { "rate", 4 }, { "is_praised", 0 } });
}

// True when any captured line contains text as a substring; an empty list of lines gives false.
bool logged(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}

class PraiseShareTest : public ReviewTest {
protected:
    // Subscribes once to each of the four per-origin praise notifications and appends the
    // notification's name to posted on every delivery, so tests can check both which names fired
    // and how often. Calling it twice in one test would record each post twice.
    void observePraiseNotifications()
    {
        using namespace tamsola::notification;
        for (const char* name : { praisedFromRecommended, praisedFromMyReadings, praisedFromRanking, praisedFromSearch }) {
            // Each token goes into m_tokens, which TearDown clears; the lambda captures this, so
            // it must not outlive the fixture.
            m_tokens.push_back(kit::NotificationCenter::defaultCenter().observe(name, [this, name](const kit::Notification&) {
                posted.push_back(name);
            }));
        }
    }
    void TearDown() override
    {
        // Releasing the tokens first ends the subscriptions whose lambdas capture this before the
        // base fixture tears down.
        m_tokens.clear();
        ReviewTest::TearDown();
    }
    // Returns the form fields of every request the server got at the praise endpoint, each sorted
    // by key and then by value so comparisons do not depend on the order the client wrote them. A
    // non-POST request fails the test but is still returned.
    std::vector<Fields> praisesSent() const
    {
        std::vector<Fields> sent;
        for (auto& request : server().receivedRequests("/api/praise.json")) {
            EXPECT_EQ(request.method, "POST");
            auto fields = request.fields;
            std::sort(fields.begin(), fields.end());
            sent.push_back(fields);
        }
        return sent;
    }
    // Taps the praise button, then settles so the request and its reply have been handled before
    // the caller asserts.
    void praise()
    {
        tapView(*page->praiseButton);
        settle();
    }

    // Names of observed praise notifications in delivery order; tests clear it before each action
    // whose notifications they check.
    std::vector<std::string> posted;

private:
    std::vector<kit::ObserverToken> m_tokens;
};

namespace {

// A role, the reading it praises and the fields the praise must carry.
struct PraiseCase {
    // Passed to signIn as the role flag, either "true" for a teacher or "false" for a student.
    const char* isTeacher;
    int64_t entryId;
    // Already in sorted order, so it can be compared directly with what praisesSent returns.
    Fields fields;
};

// Lets googletest print a case by its role flag in failure messages.
void PrintTo(const PraiseCase& c, std::ostream* out)
{
    *out << "is_teacher " << c.isTeacher;
}

// A teacher's praise names the user as teacher_id and a student's as student_id, and both carry
// the reading's id as read_aloud_id; 1 and 4 are the user ids these expectations require for the
// signed-in teacher and student.
const PraiseCase praiseCases[] = {
    { "true", 3, { { "read_aloud_id", "3" }, { "teacher_id", "1" } } },
    { "false", 7, { { "read_aloud_id", "7" }, { "student_id", "4" } } },
};

}

class PraiseByRoleTest : public PraiseShareTest, public testing::WithParamInterface<PraiseCase> { };

TEST_P(PraiseByRoleTest, PraiseNamesTheUserByRoleAndTurnsTheButtonIntoPraised)
{
    const PraiseCase& c = GetParam();
    signIn({ 375, 667 }, c.isTeacher);
    open(entryWith(c.entryId, ratedNotPraised()));
    EXPECT_EQ(page->praiseButton->myLabel->text(), "点赞");
    // The first praise sends exactly the role's fields, logs success, relabels the button as
    // praised and disables it.
    praise();
    EXPECT_EQ(praisesSent(), std::vector<Fields> { c.fields });
    EXPECT_TRUE(logged(logLines(), "点赞成功"));
    EXPECT_EQ(page->praiseButton->myLabel->text(), "已赞");
    EXPECT_FALSE(page->praiseButton->isUserInteractionEnabled());
    // The second tap hits a disabled button, so the server still counts one praise.
    praise();
    EXPECT_EQ(praisesSent().size(), 1u);
    // The page's record keeps is_praised at 0; only the button reflects the praise.
    EXPECT_EQ(page->rec->is_praised, kit::Value(0));
    writeScreenshot(std::string("praised-") + c.isTeacher + ".png");
}

// Names the instances Teacher and Student from the role flag so the generated test names stay
// readable.
INSTANTIATE_TEST_SUITE_P(Roles, PraiseByRoleTest, testing::ValuesIn(praiseCases), [](const testing::TestParamInfo<PraiseCase>& info) {
    return std::string(std::string(info.param.isTeacher) == "true" ? "Teacher" : "Student");
});

TEST_F(PraiseShareTest, PraiseAsksTheListThePageCameFromToReload)
{
    struct Case {
        Origin origin;
        std::vector<std::string> names;
    };
    // Each origin maps to exactly one notification, so a praise from one list must not also tell
    // the other lists to reload.
    const Case cases[] = {
        { Origin::Recommended, { tamsola::notification::praisedFromRecommended } },
        { Origin::Mine, { tamsola::notification::praisedFromMyReadings } },
        { Origin::Rank, { tamsola::notification::praisedFromRanking } },
        { Origin::Search, { tamsola::notification::praisedFromSearch } },
    };
    signIn({ 320, 480 }, "false");
    observePraiseNotifications();
    for (auto& c : cases) {
        SCOPED_TRACE(c.names.front());
        posted.clear();
        open(entryWith(11, ratedNotPraised()), c.origin);
        praise();
        EXPECT_EQ(posted, c.names);
        // Leaves the page so the next case opens it fresh with its own origin.
        leave();
    }
    // A page that no list named posts nothing.
    posted.clear();
    open(entryWith(11, ratedNotPraised()));
    // Clearing isReco after opening removes the origin; the praise still succeeds, but no list is
    // told to reload.
    page->isReco = kit::Value();
    praise();
    EXPECT_EQ(page->praiseButton->myLabel->text(), "已赞");
    EXPECT_TRUE(posted.empty());
}

TEST_F(PraiseShareTest, PraiseInFlightOrFailedCountsOnce)
{
    signIn({ 375, 667 }, "true");
    observePraiseNotifications();
    open(entryWith(9, ratedNotPraised()));

    // The first praise gets one server error: failure is logged, the button goes back to an
    // enabled praise label and nothing is posted.
    standin::Fault failing { standin::Fault::Kind::ServerError };
    failing.times = 1;
    server().setFault("/api/praise.json", failing);
    praise();
    EXPECT_TRUE(logged(logLines(), "点赞失败"));
    EXPECT_EQ(page->praiseButton->myLabel->text(), "点赞");
    EXPECT_TRUE(page->praiseButton->isUserInteractionEnabled());
    EXPECT_TRUE(posted.empty());

    // While the next praise is on its way the button takes no second tap.
    standin::Fault slow { standin::Fault::Kind::Delay };
    // The delay keeps the request outstanding across both taps, so the second tap meets a disabled
    // button and sends nothing.
    slow.delaySeconds = 0.3;
    slow.times = 1;
    server().setFault("/api/praise.json", slow);
    tapView(*page->praiseButton);
    EXPECT_FALSE(page->praiseButton->isUserInteractionEnabled());
    tapView(*page->praiseButton);
    settle();
    // Two requests in total: the failed one and the delayed one that succeeded.
    EXPECT_EQ(praisesSent().size(), 2u);
    EXPECT_EQ(page->praiseButton->myLabel->text(), "已赞");
    // Only the successful praise notifies; a page opened without an origin posts the Recommended
    // notification here.
    EXPECT_EQ(posted, std::vector<std::string> { tamsola::notification::praisedFromRecommended });
}

TEST_F(PraiseShareTest, PraiseOfNobodyIsNotSent)
{
    struct Case {
        kit::Value isTeacher, userId, entryId;
        std::optional<kit::Value> fields;
    };
    // "true" yields teacher_id and "false" student_id. A missing reading id only drops
    // read_aloud_id, while any other role, a missing role or a missing user id yields no fields at
    // all.
    const Case cases[] = {
        { "true", 9, 57, kit::Value::dictionary({ { "teacher_id", 9 }, { "read_aloud_id", 57 } }) },
        { "false", 9, 57, kit::Value::dictionary({ { "student_id", 9 }, { "read_aloud_id", 57 } }) },
        { "true", 9, kit::Value(), kit::Value::dictionary({ { "teacher_id", 9 } }) },
        { "admin", 9, 57, std::nullopt },
        { kit::Value(), 9, 57, std::nullopt },
        { "false", kit::Value(), 57, std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.isTeacher.description() + " " + c.userId.description() + " " + c.entryId.description());
        auto fields = tamsola::api::praiseFields(c.isTeacher, c.userId, c.entryId);
        ASSERT_EQ(fields.has_value(), c.fields.has_value());
        if (fields) {
            EXPECT_EQ(*fields, *c.fields);
        }
    }

    // With an unrecognised role the page sends nothing, logs that the praise was not sent, and
    // leaves the button enabled with its praise label.
    signIn({ 414, 736 }, "admin");
    open(entryWith(2, ratedNotPraised()));
    praise();
    EXPECT_TRUE(praisesSent().empty());
    EXPECT_TRUE(logged(logLines(), "点赞未发送"));
    EXPECT_EQ(page->praiseButton->myLabel->text(), "点赞");
    EXPECT_TRUE(page->praiseButton->isUserInteractionEnabled());
}

TEST_F(PraiseShareTest, ShareOffersTheReadingsPageWithTheReadersNameAndReportsTheOutcome)
{
    // Registers a weibo web share template with {url}, {title} and {text} placeholders; qq_friend
    // gets none, which the third case relies on.
    auto settings = tamsola::Settings::current();
    settings.share.shareUrls["weibo"] = "https://share.test/weibo?url={url}&title={title}&text={text}";
    tamsola::Settings::setCurrent(settings);
    signIn({ 375, 667 }, "false");
    // Records each address the share client hands off and can be told to fail with a given
    // message.
    auto handoff = std::make_shared<kit::RecordingShareHandoff>();
    kit::ShareClient::shared().setHandoff(handoff);

    auto sample = entry(10);
    open(sample);
    std::string address = serverUrl() + "/welcome/share?result_id=10";
    auto student = sample["student"];
    // Expected text: the student's district, school, grade, class and name run together with no
    // separators, then a newline, then the address.
    std::string text = student["district"].text() + student["school"].text() + student["grade"].text() + student["team_class"].text()
        + student["name"].text() + "\n" + address;
    EXPECT_EQ(RecReadInViewController::shareText(page->student.get(), address), text);
    // Fetches the share page straight from the test server to check that the address in the text
    // resolves.
    httplib::Client web("127.0.0.1", server().port());
    auto sharedPage = web.Get("/welcome/share?result_id=10");
    ASSERT_TRUE(sharedPage);
    EXPECT_EQ(sharedPage->status, 200);

    struct Case {
        kit::ShareTarget target;
        std::string failure;
        std::string alert;
        std::string logLine;
    };
    // Success shows the success alert; a handoff failure shows no alert but logs its message; a
    // target with no template shows nothing and logs the missing address.
    const Case cases[] = {
        { kit::ShareTarget::Weibo, "", "分享成功||确定", "" },
        { kit::ShareTarget::Weibo, "the browser did not start", "", "the browser did not start" },
        { kit::ShareTarget::QQFriend, "", "", "no web share address for qq_friend" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(kit::shareTargetKey(c.target) + " " + c.failure);
        handoff->setFailure(c.failure);
        tapView(*page->shareButton);
        auto sheets = driver().viewsOfType<kit::ShareSheet>();
        ASSERT_EQ(sheets.size(), 1u);
        // The sheet sits on the window itself, covers its whole bounds and offers five targets.
        EXPECT_EQ(sheets.front()->superview(), app().window.get());
        EXPECT_EQ(sheets.front()->frame(), app().window->bounds());
        EXPECT_EQ(sheets.front()->targets().size(), 5u);
        writeScreenshot("share-sheet-375x667.png");
        tap(kit::shareTargetTitle(c.target));
        settle();
        EXPECT_EQ(visibleAlertText(), c.alert);
        if (!c.logLine.empty()) {
            EXPECT_TRUE(logged(logLines(), c.logLine));
        }
        if (!c.alert.empty())
            tapAlertButton("确定");
        // The sheet is gone after every outcome, so the next case's tap opens a fresh one.
        EXPECT_TRUE(driver().viewsOfType<kit::ShareSheet>().empty());
    }
    using kit::net::escapeComponent;
    // Each placeholder gets its percent-escaped value. Both weibo cases, including the failed one,
    // reached the handoff with this address, while qq_friend added nothing.
    std::string expected = "https://share.test/weibo?url=" + escapeComponent(address) + "&title=" + escapeComponent(sample["article"]["title"].text())
        + "&text=" + escapeComponent(text);
    EXPECT_EQ(handoff->addresses(), (std::vector<std::string> { expected, expected }));

    // Cancelling shares nothing and says nothing.
    tapView(*page->shareButton);
    tap("取消");
    settle();
    EXPECT_EQ(visibleAlertText(), "");
    // The count stays at the two addresses from the weibo cases.
    EXPECT_EQ(handoff->addresses().size(), 2u);
}

// The share sheet is modal over the whole window: the bar's share and back buttons under it are
// out of reach (a tap there lands on the dimmed cover, which cancels), keys reach nobody, and a
// second sheet can only come from a tap after the first is gone.
TEST_F(PraiseShareTest, ShareSheetIsModalOverTheWholeWindow)
{
    signIn({ 375, 667 }, "false");
    auto handoff = std::make_shared<kit::RecordingShareHandoff>();
    kit::ShareClient::shared().setHandoff(handoff);
    open(entry(10));
    auto back = navigation()->navigationBar()->backButton();
    ASSERT_TRUE(back);
    size_t depth = navigation()->viewControllers().size();
    // With the sheet up, taps the share button itself and then the back button; each tap must only
    // dismiss the sheet, leaving navigation depth and top controller unchanged.
    for (const kit::View* under : { static_cast<const kit::View*>(page->shareButton.get()), static_cast<const kit::View*>(back.get()) }) {
        tapView(*page->shareButton);
        ASSERT_EQ(driver().viewsOfType<kit::ShareSheet>().size(), 1u);
        tapView(*under);
        settle();
        EXPECT_TRUE(driver().viewsOfType<kit::ShareSheet>().empty());
        EXPECT_EQ(navigation()->viewControllers().size(), depth);
        EXPECT_EQ(topController(), page);
    }
    // No target was chosen, so nothing reached the handoff and no alert is showing.
    EXPECT_TRUE(handoff->addresses().empty());
    EXPECT_EQ(visibleAlertText(), "");
}

TEST_F(PraiseShareTest, ShareTextLeavesOutWhatTheReaderLacks)
{
    tamsola::Login reader;
    reader.name = "周杰";
    reader.grade = "三年级";
    // Parts the reader lacks are skipped with no separators: only grade and name are set, so the
    // text is grade followed by name.
    EXPECT_EQ(RecReadInViewController::shareText(&reader, "http://x/welcome/share?result_id=3"), "三年级周杰\nhttp://x/welcome/share?result_id=3");
    // A null reader still yields the newline before the address.
    EXPECT_EQ(RecReadInViewController::shareText(nullptr, "a"), "\na");
    // shareAddress takes numeric or string ids and percent-escapes the id, so "&" and "=" in it
    // cannot add query parameters.
    EXPECT_EQ(RecReadInViewController::shareAddress(57), tamsola::Settings::serverUrl() + "/welcome/share?result_id=57");
    EXPECT_EQ(RecReadInViewController::shareAddress("57"), tamsola::Settings::serverUrl() + "/welcome/share?result_id=57");
    EXPECT_EQ(RecReadInViewController::shareAddress("5&x=1"), tamsola::Settings::serverUrl() + "/welcome/share?result_id=5%26x%3D1");
}

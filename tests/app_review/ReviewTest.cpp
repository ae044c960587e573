/*
 * Drives the reading detail page end to end against the test server. SetUp installs a null audio
 * device, resets the shared audio session and ties wall time to the manual clock. TearDown drops
 * the page and alerts and undoes each of those settings. signIn must run before entry or open,
 * because both read the role it records. entry pages through the server's rank list to find a
 * reading, and open pushes a page built from it. The remaining helpers tap, wait for playback and
 * measure the page's progress timer on the manual run loop.
 */
#include "ReviewTest.h"

#include <httplib.h>

#include "kit/core/DateFormat.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioDevice.h"
#include "kit/media/AudioSession.h"
#include "kit/media/NullAudioDevice.h"
#include "kit/media/StreamPlayer.h"
#include "kit/share/ShareClient.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Slider.h"
#include "kit/ui/View.h"
#include "models/ReadingEntryLists.h"
#include "review/RecReadInViewController.h"

using tamsola::RecReadInViewController;

void ReviewTest::SetUp()
{
    AppFixture::SetUp();
    device = std::make_shared<kit::NullAudioDevice>();
    kit::AudioDevice::setShared(device);
    kit::AudioSession::sharedInstance().reset();
    // The lambda captures the clock reading at SetUp as origin, so wall time starts at startTime
    // and moves exactly as the manual clock does; for example, after advancing 5 s it reads
    // startTime + 5.
    kit::setWallTimeSource([this, origin = clock->now()] { return startTime + clock->now() - origin; });
}

void ReviewTest::TearDown()
{
    // The page and alerts are cleared before the base TearDown runs; the share client, audio
    // device and wall-time source are reset after it.
    page.reset();
    kit::AlertView::removeAll();
    AppFixture::TearDown();
    kit::ShareClient::shared().reset();
    kit::AudioDevice::setShared(nullptr);
    device.reset();
    kit::setWallTimeSource(nullptr);
}

void ReviewTest::signIn(kit::Size screen, const std::string& isTeacher)
{
    screenSize = screen;
    role = isTeacher;
    writeSampleAccount(isTeacher);
    // Assertion failures inside writeSampleAccount only return from that helper, so this check is
    // what stops signIn before launching.
    ASSERT_FALSE(HasFatalFailure());
    launch(screen);
    // Two controllers on the navigation stack means the launch got past sign-in.
    ASSERT_EQ(navigation()->viewControllers().size(), 2u) << "not signed in";
}

kit::Value ReviewTest::entry(int64_t id)
{
    httplib::Client client("127.0.0.1", server().port());
    // Only the exact text "true" selects the teacher query; any other role text queries as the
    // student.
    std::string user = role == "true" ? "teacher_id=1" : "student_id=4";
    // At most three pages are scanned. A failed request or an unparsable body ends the search
    // early and falls through to the failure below.
    for (int pageNumber = 1; pageNumber <= 3; ++pageNumber) {
        auto reply = client.Get("/api/rank.json?" + user
            + "&subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0&rank_list=all&page=" + std::to_string(pageNumber));
        if (!reply || reply->status != 200)
            break;
        auto entries = kit::Value::parseJson(reply->body);
        if (!entries)
            break;
        for (size_t i = 0; i < entries->count(); ++i) {
            if ((*entries)[i]["id"].integerValue() == id)
                return (*entries)[i];
        }
    }
    // ADD_FAILURE is nonfatal, so the caller gets an empty dictionary and keeps running.
    ADD_FAILURE() << "the server has no reading " << id;
    return kit::Value::dictionary();
}

kit::Value ReviewTest::entryWith(int64_t id, const kit::Value& changes)
{
    auto changed = entry(id).copy();
    // Each key of changes overwrites or adds that key; keys not in changes keep the server's
    // value.
    for (auto& key : changes.keys())
        changed.set(key, changes[key]);
    return changed;
}

std::shared_ptr<RecReadInViewController> ReviewTest::open(const kit::Value& entry, Origin origin)
{
    // Mine and Rank entries are parsed with RuleSet M and also get a teacher_name. Recommended and
    // Search entries use RuleSet R and leave the name unset.
    bool listsOfM = origin == Origin::Mine || origin == Origin::Rank;
    page = kit::make<RecReadInViewController>();
    page->setEntry(tamsola::ReadingEntryLists::parseEntry(entry, listsOfM ? tamsola::RuleSet::M : tamsola::RuleSet::R));
    bool teacher = role == "true";
    // idd follows the role: 1 for the teacher and 4 for the student, the same ids entry queried
    // with.
    page->idd = teacher ? 1 : 4;
    page->is_teacher = role;
    switch (origin) {
    case Origin::Recommended: page->isReco = "YES"; break;
    case Origin::Mine: page->isMine = "YES"; break;
    case Origin::Rank: page->isRank = "YES"; break;
    case Origin::Search: page->isSear = "YES"; break;
    }
    if (listsOfM)
        page->teacher_name = teacher ? "李老师" : "王小明";

    navigation()->pushViewController(page, kit::Animated::Yes);
    settle();
    // This is EXPECT rather than ASSERT, so the page is still returned when it is not on top.
    EXPECT_EQ(topController(), page);
    return page;
}

void ReviewTest::leave()
{
    auto back = navigation()->navigationBar()->backButton();
    // A missing or hidden back button fails fatally and returns before any tap.
    ASSERT_TRUE(back && back->isVisibleOnScreen());
    tapView(*back);
    settle();
}

void ReviewTest::tapView(const kit::View& view)
{
    driver().tapView(view);
    driver().layout();
}

void ReviewTest::tapAlertButton(const std::string& title)
{
    ASSERT_NE(kit::AlertView::visibleAlert(), nullptr) << "no alert for " << title;
    tap(title);
    settle();
}

bool ReviewTest::waitForRecording()
{
    // Waits until the player exists and has left Loading. settle runs either way, and the result
    // lets callers tell a timeout from an arrival.
    bool arrived = runUntil([this] { return page->player && page->player->status() != kit::StreamPlayer::Status::Loading; });
    settle();
    return arrived;
}

double ReviewTest::tickPeriod()
{
    auto& loop = kit::RunLoop::main();
    // Steps the main loop in 1 ms increments from since, up to 200 steps. It returns the first
    // time the slider value differs, or by if it never moves within 0.2 s.
    auto moved = [&](double since, double by) {
        double before = page->timeSlider->value();
        for (int ms = 1; ms <= 200; ++ms) {
            loop.advanceTo(since + ms * 0.001);
            if (page->timeSlider->value() != before)
                return since + ms * 0.001;
        }
        return by;
    };
    // Measuring between two moves removes the unknown phase of the timer; for example, moves at
    // now+0.03 and now+0.13 give a period of 0.1.
    double first = moved(loop.now(), -1);
    if (first < 0)
        return 0;
    double second = moved(first, -1);
    return second < 0 ? 0 : second - first;
}

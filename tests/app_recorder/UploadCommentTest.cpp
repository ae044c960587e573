/*
 * Tests the recorder screen's upload of a recorded take and the comment editor that opens after a
 * successful upload. Tests drive the screen through RecorderTest's helpers (tap, type, settle,
 * advance) and then check the log, the visible alert and the multipart requests the test server
 * received. UploadTest remembers where the log stood when the screen opened, so logged() only sees
 * this test's lines. It also bundles the confirm-and-upload steps, and openEditor() needs open()
 * to have run first. Parameterized suites drop upload values, inject one-shot server faults or
 * vary the screen size.
 */
#include "RecorderTest.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <ctime>

#include "api/Studio.h"
#include "kit/core/DateFormat.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"
#include "studio/SoundReadViewController.h"
#include "support/ImageButtonView.h"
#include "support/ParamName.h"

using kit::Rect;
using tamsola::SoundReadViewController;

namespace {

// Reads the whole file in binary mode so the uploaded part can be compared byte for byte with the
// take on disk.
std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Keeps the parts in the order they arrived and prefixes file parts with "[file] ", because
// "file_url" is sent both as a text field and as a file part and must stay distinguishable.
std::vector<std::string> partNames(const standin::ReceivedRequest& request)
{
    std::vector<std::string> names;
    for (auto& part : request.parts)
        names.push_back(part.isFile ? "[file] " + part.name : part.name);
    return names;
}

// Counts pieces, not bytes: repeat("好", 50) is 50 characters but 150 UTF-8 bytes.
std::string repeat(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

}

class UploadTest : public RecorderTest {
protected:
    // Records the log length before the screen opens so that logged() ignores lines written by
    // earlier tests or setup.
    void open(kit::Size size = { 375, 667 })
    {
        logStart = logLines().size();
        RecorderTest::open(size);
    }
    // Index of this test's first log line; it stays 0 if open() is never called, and then logged()
    // searches the whole log.
    size_t logStart { 0 };
    // A take of 2.5 s over fed samples, then "上传" and its confirmation.
    void recordAndUpload()
    {
        feedRamp(22050);
        recordTake(2.5);
        upload();
    }
    // Alert texts are compared as title, message and button titles joined by '|'. settle() lets
    // the request and its reply run, and the extra fade keeps a HUD still fading out from failing
    // hudShown().
    void upload()
    {
        tapView(*screen->uploadButton);
        ASSERT_EQ(visibleAlertText(), "提示|是否确认上传作品|上传|取消");
        tapAlertButton("上传");
        driver->settle();
        letOverlaysFade();
    }
    // Overlays and the keyboard finish their 0.25-0.3 s transitions.
    void letOverlaysFade() { driver->advance(0.35); }
    std::vector<standin::ReceivedRequest> uploads() const { return server().receivedRequests("/api/results.json"); }
    std::vector<standin::ReceivedRequest> comments() const { return server().receivedRequests("/api/article_rates.json"); }
    // Matches lines that start with prefix (rfind at position 0). The start index is clamped with
    // std::min so a log shorter than logStart gives no lines instead of an iterator past the end.
    bool logged(const std::string& prefix) const
    {
        auto lines = logLines();
        for (auto& line : std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(logStart, lines.size())), lines.end()))
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    bool hudShown() const { return kit::ProgressHUD::hudForView(*screen->view()) != nullptr; }
    void tapPublish()
    {
        tapView(*screen->comButton);
        driver->settle();
    }
    // Needs an opened screen and an upload that succeeds. The editor (comTextView) only exists
    // after the success alert's button is tapped.
    void openEditor()
    {
        recordAndUpload();
        ASSERT_EQ(visibleAlertText(), "提示|上传成功,请发布你的朗读感言吧|确定");
        tapAlertButton("确定");
        ASSERT_NE(screen->comTextView, nullptr);
    }
};

TEST_F(UploadTest, FullUploadSendsTheFieldsInNameOrderThenTheTake)
{
    open();
    feedRamp(22050);
    recordTake(2.5);
    tapView(*screen->uploadButton);
    tapAlertButton("上传");
    // isupload is already set when the confirmation is tapped, before the request has settled.
    EXPECT_TRUE(screen->isupload);
    driver->settle();
    letOverlaysFade();

    auto received = uploads();
    ASSERT_EQ(received.size(), 1u);
    auto& r = received[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.status, 200);
    // Text fields arrive sorted by name, and the file part comes last.
    EXPECT_EQ(partNames(r), (std::vector<std::string> { "article_id", "background_img_id", "file_url", "music_id", "reading_role_id", "student_id", "[file] file_url" }));
    EXPECT_EQ(r.fields, (standin::ReceivedRequest::Pairs { { "article_id", "1" }, { "background_img_id", "1" }, { "file_url", screen->recFilePath }, { "music_id", "2" }, { "reading_role_id", "3" }, { "student_id", "4" } }));
    auto* file = r.file("file_url");
    ASSERT_NE(file, nullptr);
    // The file name is the upload time in UTC, with the seconds left free because recording and
    // settling take time.
    EXPECT_TRUE(std::regex_match(file->filename, std::regex(R"(2024-12-30 12:00:\d\d \+0000\.wav)"))) << file->filename;
    EXPECT_EQ(file->contentType, "application/octet-stream");
    EXPECT_EQ(file->content, fileBytes(screen->recFilePath));

    EXPECT_TRUE(logged("上传成功"));
    EXPECT_FALSE(hudShown());
    EXPECT_TRUE(screen->isupload);
    EXPECT_GT(screen->read_aloud_id.integerValue(), 0);
    auto alert = kit::AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(visibleAlertText(), "提示|上传成功,请发布你的朗读感言吧|确定");
    EXPECT_EQ(alert->tag(), SoundReadViewController::uploadedAlertTag);

    // A second confirmation after a success sends nothing.
    tapAlertButton("确定");
    // Calls the action directly instead of tapping the button, then confirms again. The screen
    // answers with an already-submitted alert and no second request.
    screen->uploadButtonAction(nullptr);
    tapAlertButton("上传");
    EXPECT_EQ(visibleAlertText(), "提示|您已经提交了作品,请等候|ok");
    driver->settle();
    EXPECT_EQ(uploads().size(), 1u);
}

namespace {

// A value left out of the upload dictionary and the parts the upload then carries.
struct MissingFieldCase {
    const char* missing;
    std::vector<std::string> parts;
};

void PrintTo(const MissingFieldCase& c, std::ostream* out)
{
    *out << "without " << c.missing;
}

// Each row lists the parts left when one value is removed. Read together, the rows fit collecting
// music_id, student_id, article_id, background_img_id, reading_role_id, file_url in that order,
// stopping at the first absent value and sending the survivors in name order. Without article_id,
// only music_id and student_id survive, plus the file part.
const MissingFieldCase missingFieldCases[] = {
    { "reading_role_id", { "article_id", "background_img_id", "music_id", "student_id", "[file] file_url" } },
    { "article_id", { "music_id", "student_id", "[file] file_url" } },
    { "music_id", { "[file] file_url" } },
};

struct FailedUploadCase {
    const char* name;
    standin::Fault::Kind fault;
};

void PrintTo(const FailedUploadCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each fault is set for one request only, so the retry in the test reaches the normal reply.
const FailedUploadCase failedUploadCases[] = {
    { "server error", standin::Fault::Kind::ServerError },
    { "html page", standin::Fault::Kind::HtmlBody },
};

}

class UploadFieldsTest : public UploadTest, public testing::WithParamInterface<MissingFieldCase> { };

TEST_P(UploadFieldsTest, FieldsEndAtTheFirstAbsentValue)
{
    const MissingFieldCase& c = GetParam();
    // The key is removed before open(), so the screen is opened with the trimmed dictionary.
    uploadDic.remove(c.missing);
    open();
    recordAndUpload();
    auto received = uploads();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(partNames(received[0]), c.parts);
}

INSTANTIATE_TEST_SUITE_P(MissingValues, UploadFieldsTest, testing::ValuesIn(missingFieldCases),
    [](const testing::TestParamInfo<MissingFieldCase>& info) { return tamsola::test::paramName(std::string("without ") + info.param.missing); });

TEST_F(UploadTest, CommentFieldsLeaveOutAnAbsentReadingId)
{
    auto dic = kit::Value::dictionary();
    dic.set("article_id", 1);
    dic.set("student_id", 4);
    // With a nil reading id, the keys stop before it: "comment" is dropped as well, even though a
    // comment was given.
    EXPECT_EQ(tamsola::api::commentFields(dic, kit::Value(), "好").keys(), (std::vector<std::string> { "article_id", "student_id" }));
    EXPECT_EQ(tamsola::api::commentFields(dic, kit::Value(9), "好").keys(), (std::vector<std::string> { "article_id", "comment", "read_aloud_id", "student_id" }));
}

class FailedUploadTest : public UploadTest, public testing::WithParamInterface<FailedUploadCase> { };

TEST_P(FailedUploadTest, FailedUploadsLeaveThePanelAndTheSameTakeGoesAgain)
{
    const FailedUploadCase& c = GetParam();
    open();
    standin::Fault fault { c.fault };
    // times = 1 makes only the first upload fail, so the second upload() below succeeds with the
    // same take.
    fault.times = 1;
    server().setFault("/api/results.json", fault);
    recordAndUpload();
    EXPECT_TRUE(logged("上传失败, 原因"));
    EXPECT_FALSE(logged("上传成功"));
    EXPECT_FALSE(screen->isupload);
    EXPECT_FALSE(hudShown());
    EXPECT_EQ(visibleAlertText(), "");
    EXPECT_TRUE(screen->read_aloud_id.isNil());
    // The footer stays at three quarters of the 667-point height (500.25), so the recording panel
    // is still showing.
    EXPECT_EQ(screen->footerImageView->frame().origin.y, 3 * 667.0 / 4);

    upload();
    auto received = uploads();
    ASSERT_EQ(received.size(), 2u);
    // The retry re-reads the same file, so both requests carry identical bytes, and those bytes
    // match the file still on disk.
    EXPECT_EQ(received[1].file("file_url")->content, received[0].file("file_url")->content);
    EXPECT_EQ(received[1].file("file_url")->content, fileBytes(screen->recFilePath));
    EXPECT_TRUE(logged("上传成功"));
    EXPECT_EQ(visibleAlertText(), "提示|上传成功,请发布你的朗读感言吧|确定");
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedUploadTest, testing::ValuesIn(failedUploadCases),
    [](const testing::TestParamInfo<FailedUploadCase>& info) { return tamsola::test::paramName(info.param.name); });

// A JSON object without a usable "read_aloud_id": the object without the key (nothing stored),
// and the stored reading's reply with every value null.
class UploadWithoutIdTest : public UploadTest, public testing::WithParamInterface<standin::Fault::Kind> { };

INSTANTIATE_TEST_SUITE_P(Replies, UploadWithoutIdTest, testing::Values(standin::Fault::Kind::ObjectForArray, standin::Fault::Kind::Nulls),
    [](const testing::TestParamInfo<standin::Fault::Kind>& info) { return info.param == standin::Fault::Kind::Nulls ? "NullId" : "NoIdKey"; });

// A reply with no usable id still counts as a success, but read_aloud_id stays nil. The later
// comment then carries only the fields before the id, the same cut shown by
// CommentFieldsLeaveOutAnAbsentReadingId.
TEST_P(UploadWithoutIdTest, IsASuccessAndTheCommentCarriesTheFieldsBeforeTheId)
{
    open();
    standin::Fault fault { GetParam() };
    fault.times = 1;
    server().setFault("/api/results.json", fault);
    recordAndUpload();
    EXPECT_TRUE(logged("上传成功"));
    EXPECT_FALSE(logged("上传失败"));
    EXPECT_FALSE(hudShown());
    EXPECT_TRUE(screen->isupload);
    EXPECT_TRUE(screen->read_aloud_id.isNil());
    EXPECT_EQ(visibleAlertText(), "提示|上传成功,请发布你的朗读感言吧|确定");

    tapAlertButton("确定");
    ASSERT_NE(screen->comTextView, nullptr);
    type("读得很开心");
    tapPublish();
    auto received = comments();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].fields, (standin::ReceivedRequest::Pairs { { "article_id", "1" }, { "student_id", "4" } }));
    EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(UploadTest, ATakeThatCannotBeReadIsNotUploaded)
{
    open();
    recordTake(2.5);
    // Deleting the take before confirming makes the read fail. The error text is logged, nothing
    // is sent and isupload stays false.
    std::filesystem::remove(screen->recFilePath);
    upload();
    EXPECT_TRUE(uploads().empty());
    EXPECT_TRUE(logged("上传失败, 原因The file could not be read."));
    EXPECT_FALSE(screen->isupload);
    EXPECT_FALSE(hudShown());
    EXPECT_EQ(visibleAlertText(), "");
}

TEST_F(UploadTest, CancelSendsNothing)
{
    open();
    recordTake(2.5);
    tapView(*screen->uploadButton);
    tapAlertButton("取消");
    driver->settle();
    EXPECT_TRUE(uploads().empty());
    EXPECT_FALSE(screen->isupload);
    EXPECT_EQ(visibleAlertText(), "");
}

TEST_F(UploadTest, CommentEditorLimitsTheTextToFiftyUnits)
{
    open();
    openEditor();
    double W = 375, H = 667;
    auto editor = screen->comTextView;
    EXPECT_TRUE(editor->isFirstResponder());
    type("读得很开心");
    letOverlaysFade();
    writeScreenshot("recorder-comment-375x667.png");
    // On 375x667 the editor is 300 x 222.33 points, and the publish button fills its bottom 40
    // points.
    EXPECT_EQ(editor->frame().size, (kit::Size { W / 1.25, H / 3 }));
    EXPECT_EQ(editor->cornerRadius(), 8);
    EXPECT_EQ(screen->comButton->frame(), (Rect { 0, H / 3 - 40, W / 1.25, 40 }));
    EXPECT_EQ(screen->comButton->title(), "发布");
    // While the editor is open, the upload and replay buttons ignore touches.
    EXPECT_FALSE(screen->uploadButton->isUserInteractionEnabled());
    EXPECT_FALSE(screen->replayButton->isUserInteractionEnabled());

    struct Case {
        std::string typed;
        std::string next;
        std::string kept;
        bool notice;
    };
    const std::string fifty = repeat("好", 50);
    // The limit counts UTF-16 units. 😀 is a surrogate pair: 49 好 plus the pair would be 51, so the
    // pair is refused. 48 "a" plus the pair is exactly 50 and is kept without a notice.
    const Case cases[] = {
        { repeat("好", 49), "好", fifty, false },
        { fifty, "好", fifty, true },
        { repeat("好", 49), "😀", repeat("好", 49), true }, // the pair at the cut is dropped whole
        { repeat("a", 48), "😀", repeat("a", 48) + "😀", false },
    };
    for (auto& c : cases) {
        // Traces the byte length of the typed text to tell the cases apart.
        SCOPED_TRACE(c.typed.size());
        // Each case starts from an empty editor, so the text left by an earlier case does not
        // count toward the limit.
        editor->setText("");
        type(c.typed);
        ASSERT_EQ(visibleAlertText(), "");
        type(c.next);
        EXPECT_EQ(editor->text(), c.kept);
        EXPECT_EQ(visibleAlertText(), c.notice ? "提示|字符个数不能大于50|确定" : "");
        if (!c.notice)
            continue;
        // The alert is modal: further keys reach nobody, so they neither edit the text behind
        // it nor stack more alerts.
        type("好好好好好");
        kit::Window::keyWindow()->sendBackspace();
        kit::Window::keyWindow()->sendReturn();
        EXPECT_EQ(kit::AlertView::pendingAlerts().size(), 1u);
        EXPECT_EQ(editor->text(), c.kept);
        tapAlertButton("确定");
        EXPECT_TRUE(editor->isFirstResponder());
    }
    // The last case left 48 "a" and 😀. One backspace removes the whole pair, not half of it.
    kit::Window::keyWindow()->sendBackspace();
    EXPECT_EQ(editor->text(), repeat("a", 48));
}

TEST_F(UploadTest, CommentIsPostedWithItsReadingAndTheScreenGoesHome)
{
    open();
    openEditor();
    auto readAloudId = screen->read_aloud_id.description();

    tapPublish();
    // An empty comment is refused locally with an alert, and no request is made.
    EXPECT_EQ(visibleAlertText(), "提示|评论内容不能为空|确定");
    tapAlertButton("确定");
    EXPECT_TRUE(comments().empty());

    // With the keyboard closed, play still works while the editor is open.
    driver->tapAt({ 10, 80 });
    letOverlaysFade();
    tapView(*screen->playButton);
    EXPECT_TRUE(screen->isplay);

    standin::Fault fault { standin::Fault::Kind::ServerError };
    fault.times = 1;
    server().setFault("/api/article_rates.json", fault);
    tapView(*screen->comTextView);
    // Two spaces count as a non-empty comment and are sent unchanged.
    type("  ");
    tapPublish();
    driver->settle();
    // After a failed post the screen stays, and the editor keeps both its text and its place in
    // the view tree, so the same text can be sent again.
    EXPECT_EQ(visibleAlertText(), "提示|提交失败, 请检测网络|确定");
    EXPECT_TRUE(logged("提交失败"));
    tapAlertButton("确定");
    EXPECT_FALSE(isHome());
    EXPECT_EQ(screen->comTextView->text(), "  ");
    EXPECT_NE(screen->comTextView->superview(), nullptr);

    tapPublish();
    driver->settle();
    auto received = comments();
    ASSERT_EQ(received.size(), 2u);
    // The retry carries all four fields, including the id from the upload reply as text.
    EXPECT_EQ(received[1].fields, (standin::ReceivedRequest::Pairs { { "article_id", "1" }, { "comment", "  " }, { "read_aloud_id", readAloudId }, { "student_id", "4" } }));
    EXPECT_TRUE(logged("提交成功"));
    EXPECT_EQ(visibleAlertText(), "提示|提交成功|确定");
    EXPECT_EQ(screen->comTextView->superview(), nullptr);
    EXPECT_TRUE(isHome());
}

TEST_F(UploadTest, KeyboardMovesTheEditorAndATouchOutsideClosesIt)
{
    open();
    openEditor();
    letOverlaysFade();
    EXPECT_TRUE(logged("键盘出现"));
    // With the keyboard up, the editor moves to y = 100. A tap outside puts it back at the centre
    // of the view.
    EXPECT_EQ(screen->comTextView->frame().origin.y, 100);

    driver->tapAt({ 10, 80 });
    letOverlaysFade();
    EXPECT_TRUE(logged("键盘消失"));
    EXPECT_FALSE(screen->comTextView->isFirstResponder());
    EXPECT_EQ(screen->comTextView->center(), screen->view()->bounds().center());
}

TEST_F(UploadTest, UploadFileNameIsInUtcWhileTakeNamesAreLocal)
{
    // POSIX "CST-8" means eight hours ahead of UTC. The upload name keeps the UTC time, 12:00,
    // while the local take path shows 20:00, eight hours later. TZ is set back to UTC so later
    // tests are not affected.
    setenv("TZ", "CST-8", 1);
    tzset();
    EXPECT_EQ(SoundReadViewController::uploadFileNameAt(startTime), "2024-12-30 12:00:00 +0000.wav");
    EXPECT_EQ(SoundReadViewController::takePathAt(startTime), home() + "/Library/Caches/Rec/20241230200000.wav");
    setenv("TZ", "UTC", 1);
    tzset();
}

class CommentEditorTest : public UploadTest, public ::testing::WithParamInterface<kit::Size> { };

INSTANTIATE_TEST_SUITE_P(Sizes, CommentEditorTest, ::testing::ValuesIn(kit::Screen::phoneSizes),
    [](const auto& info) { return std::to_string(int(info.param.width)) + "x" + std::to_string(int(info.param.height)); });

TEST_P(CommentEditorTest, CaretFollowsTheLastOfThreeLines)
{
    open(GetParam());
    openEditor();
    auto editor = screen->comTextView;
    type("今天读了静夜思和春晓\n好\n读得很开心");
    letOverlaysFade();
    writeScreenshot("comment-three-lines-" + std::to_string(int(GetParam().width)) + "x" + std::to_string(int(GetParam().height)) + ".png");
    const kit::Font font = kit::Font::systemFont(17);
    const double line = kit::TextLayout::lineHeight(font);
    kit::Rect caret = editor->caretRect();
    // Three lines were typed, so the caret sits after the last line: the 5-point inset plus that
    // line's width, and the 8-point inset plus two line heights. Vertical rounding is allowed up
    // to 3 points.
    EXPECT_NEAR(caret.minX(), 5 + kit::TextLayout::measure("读得很开心", font, { 1000, 1000 }).width, 0.5);
    EXPECT_NEAR(caret.minY(), 8 + 2 * line, 3);
}

/*
 * Builds and runs the detail page of one submitted reading. viewDidLoad takes the view's size
 * once, then lays out the background picture, the article table and one of two footers chosen by
 * the entry's rate, and addValue fills whichever footer is current. Play starts a stream player
 * and a repeating timer that moves the slider. The rate button opens the star sheet, whose confirm
 * sends the rating, and a successful rating rebuilds the footer in its rated form.
 */
#include "review/RecReadInViewController.h"

#include "api/Review.h"
#include "kit/core/DateFormat.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioSession.h"
#include "kit/media/StreamPlayer.h"
#include "kit/net/Url.h"
#include "kit/render/Image.h"
#include "kit/share/ShareClient.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/InterfaceFile.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TableView.h"
#include "kit/ui/WebImage.h"
#include "models/Login.h"
#include "models/Slider.h"
#include "review/TeacherVoteView.h"
#include "studio/ArticleRowsDataSource.h"
#include "support/AddColor.h"
#include "support/ChangeFrame.h"
#include "support/DecimalId.h"
#include "support/ImageButtonView.h"
#include "support/Notifications.h"
#include "support/Screen.h"
#include "support/Settings.h"
#include "support/StarRatingView.h"

namespace tamsola {

using kit::f32;

namespace {

// Size of the footer's small labels, and of a comment of at most 20 UTF-16 units on any screen.
constexpr double footerFontSize = 13;

// What "%@" prints for a value, with an absent value as empty text.
std::string textOf(const kit::Value& value)
{
    return value.isNil() ? std::string() : value.description();
}

// A null record reads as nil for every field, so an entry lacking one of its records still fills
// the page.
kit::Value fieldOf(const std::shared_ptr<Login>& record, kit::Value Login::*field)
{
    return record ? (*record).*field : kit::Value();
}

bool saysText(const kit::Value& value, std::string_view text)
{
    return !value.isNil() && value.description() == text;
}

}

RecReadInViewController::RecReadInViewController() = default;

// Out of line for the player's incomplete type; the timer handle stops itself.
RecReadInViewController::~RecReadInViewController() = default;

// Must run before the view loads: the records are read in viewDidLoad and again whenever addValue
// refills a footer.
void RecReadInViewController::setEntry(const ReadingEntry& entry)
{
    rec = entry.rec;
    article = entry.article;
    photo = entry.photo;
    teacher = entry.teacher;
    checker = entry.checker;
    student = entry.student;
    comment = entry.comment;
}

std::optional<std::string> RecReadInViewController::entryIdText(const kit::Value& id)
{
    return DecimalId::text(id);
}

std::string RecReadInViewController::shareAddress(const kit::Value& entryId)
{
    // A numeric id goes in as its decimal text; any other id falls back to its printed text,
    // escaped as one URL component.
    auto decimal = entryIdText(entryId);
    return Settings::serverUrl() + shareAddressPath + (decimal ? *decimal : kit::net::escapeComponent(entryId.description()));
}

std::string RecReadInViewController::shareText(const Login* reader, const std::string& address)
{
    // Nil parts add nothing: district "A", school "B" and the rest nil give "AB", a line break,
    // then the address.
    std::string text;
    if (reader) {
        for (auto* part : { &reader->district, &reader->school, &reader->grade, &reader->team_class, &reader->name })
            text += textOf(*part);
    }
    return text + "\n" + address;
}

namespace {

// The comment's font sizes for 21 to 30, 31 to 40 and more UTF-16 units, by screen.
struct CommentFontSizes {
    double upTo30 { 11 };
    double upTo40 { 10 };
    double longer { 8 };
};
// Only 320x480 differs, one point smaller in each band.
constexpr PerScreen<CommentFontSizes> commentFontSizes {
    .size320x480 = { 10, 9, 7 },
    .size320x568 = { 11, 10, 8 },
    .size375x667 = { 11, 10, 8 },
    .size414x736 = { 11, 10, 8 },
    .other = { 11, 10, 8 },
};

}

double RecReadInViewController::feelFontSize(size_t length, Screen screen)
{
    // Example: 25 units gives 11, or 10 on 320x480; 45 units gives 8, or 7 there; 20 or fewer
    // gives 13 everywhere.
    const auto& sizes = commentFontSizes.at(screen);
    if (length <= 20)
        return footerFontSize;
    if (length <= 30)
        return sizes.upTo30;
    if (length <= 40)
        return sizes.upTo40;
    return sizes.longer;
}

std::string RecReadInViewController::getCurrentTime()
{
    // Shown as the rating date once this page has rated the entry itself.
    return kit::formatDate(kit::wallTime(), "yyyy-MM-dd", kit::TimeZone::Local);
}

void RecReadInViewController::viewDidLoad()
{
    // Read once: every later frame, the rebuilt footer's included, comes from m_W and m_H.
    auto bounds = view()->bounds();
    m_W = bounds.width();
    m_H = bounds.height();

    view()->setBackgroundColor(AddColor::navGreen());
    setAutomaticallyAdjustsScrollViewInsets(false);

    shareButton = kit::make<kit::Button>(kit::Rect { 0, 0, 24, 24 });
    shareButton->setBackgroundImage(kit::Image::named("icon_share"));
    shareButton->addTarget(weakSelf<RecReadInViewController>(), &RecReadInViewController::shareBtnClick, kit::ControlEvent::TouchUpInside);
    navigationItem().setRightBarButtonItem(std::make_shared<kit::BarButtonItem>(shareButton));

    // initData must come before createTableView, which hands read and content to the rows data
    // source.
    initData();
    createbg();
    createTableView();
    // Only a rate printing "0" gets the unrated footer with the rate button; any other rate, nil
    // included, gets the rated one.
    if (textOf(fieldOf(rec, &Login::rate)) == "0")
        createTeacherFooter();
    else
        createFooter();
}

void RecReadInViewController::viewWillAppear(kit::Animated)
{
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, kit::Animated::No);
        navigation->navigationBar()->setBarTintColor(AddColor::navGreen());
        navigation->navigationBar()->setTintColor(kit::Color::white());
    }
}

void RecReadInViewController::viewWillDisappear(kit::Animated)
{
    // The player is paused, not released.
    timer.stop();
    if (player)
        player->pause();
}

void RecReadInViewController::initData()
{
    // read carries title, name and count, and content carries the text: the two items the article
    // table shows.
    read = std::make_shared<Slider>();
    read->title = fieldOf(article, &Login::title);
    read->name = fieldOf(article, &Login::name);
    read->count = fieldOf(article, &Login::count);
    content = std::make_shared<Slider>();
    content->content = fieldOf(article, &Login::content);
}

void RecReadInViewController::createbg()
{
    // Top three quarters from y 20: on 375x667, 375 wide and 3 * 667 / 4 = 500.25 high.
    bgImageView = kit::make<kit::ImageView>(kit::Rect { 0, 20, m_W, 3 * m_H / 4 });
    bgImageView->setContentMode(kit::ContentMode::ScaleAspectFill);
    bgImageView->setClipsToBounds(true);
    auto picture = fieldOf(photo, &Login::img_url);
    if (!picture.isNil())
        kit::setImageWithURL(bgImageView, Settings::serverAddress(kit::format("%@", picture)));
    auto shade = kit::make<kit::View>(bgImageView->bounds());
    shade->setBackgroundColor(kit::Color::black().withAlpha(0.5));
    bgImageView->addSubview(shade);
    view()->addSubview(bgImageView);
}

void RecReadInViewController::createTableView()
{
    // From y 64 to the footer's top at 3H/4: on 667 high, 667 - 64 - 166.75 = 436.25 tall. The
    // clear background lets the picture show.
    tableView = kit::make<kit::TableView>(kit::Rect { 0, 64, m_W, m_H - 64 - m_H / 4 }, kit::TableViewStyle::Plain);
    tableView->setBackgroundColor(kit::Color::clear());
    tableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    articleRows = ArticleRowsDataSource::attach(*tableView, read, content,
        { ArticleRowsDataSource::Look::OverPicture, textRowFontSize, textRowExtraHeight });
    view()->addSubview(tableView);
}

std::shared_ptr<kit::View> RecReadInViewController::makeFooter()
{
    auto made = kit::make<kit::View>(kit::Rect { 0, 3 * m_H / 4, m_W, m_H / 4 });
    made->setBackgroundColor(AddColor::navGreen());
    // On the rebuild after a rating, the new footer goes just above the old one before that one
    // leaves, so it takes its place in the stacking order.
    if (footer && footer->superview() == view().get()) {
        view()->insertSubviewAbove(made, footer.get());
        footer->removeFromSuperview();
    } else {
        view()->addSubview(made);
    }
    footer = made;
    return made;
}

std::shared_ptr<kit::Label> RecReadInViewController::makeFooterLabel(const kit::Rect& frame, double fontSize)
{
    auto label = kit::make<kit::Label>(frame);
    label->setTextColor(kit::Color::white());
    // 0 or less keeps the label's own font.
    if (fontSize > 0)
        label->setFont(kit::Font::systemFont(fontSize));
    footer->addSubview(label);
    return label;
}

void RecReadInViewController::addPlayerControls(const kit::Rect& buttonFrame, const kit::Rect& sliderFrame)
{
    // Both controls are new on each call. A rebuild drops the old ones with the old footer while
    // player and timer carry on, and the timer then moves the new slider.
    auto weak = weakSelf<RecReadInViewController>();
    startButton = kit::make<kit::Button>(buttonFrame);
    startButton->setBackgroundImage(kit::Image::named("icon_start"));
    startButton->addTarget(weak, &RecReadInViewController::startButtonAction, kit::ControlEvent::TouchUpInside);
    footer->addSubview(startButton);

    timeSlider = kit::make<kit::Slider>(sliderFrame);
    timeSlider->addTarget(weak, &RecReadInViewController::timeSliderAcrtion, kit::ControlEvent::ValueChanged);
    footer->addSubview(timeSlider);
}

namespace {

// What each size of the page's view changes in the unrated footer after its base layout: the
// rate button (its y set first, then moved), the progress slider and the upload time.
struct TeacherFooterAdjustment {
    std::optional<double> rateButtonY {};
    FrameDelta rateButton {};
    FrameDelta timeSlider {};
    FrameDelta uploadTime {};
};
// Only 320x480 sets rateButtonY, so only there is the rate button's y replaced before its delta.
constexpr PerScreen<TeacherFooterAdjustment> teacherFooterAdjustments {
    .size320x480 = { .rateButtonY = 0, .rateButton = { -5, 0 }, .timeSlider = { 0, 1, -20, 0 } },
    .size320x568 = { .rateButton = { -3, 0 }, .timeSlider = { 0, 0, -15, 0 } },
    .size375x667 = { .timeSlider = { 0, -1, -10, 0 }, .uploadTime = { 27, -3 } },
    .size414x736 = { .rateButton = { 0, 15 }, .timeSlider = { 0, -2 }, .uploadTime = { 45, -5 } },
    .other = {},
};

// What each screen changes in the rated footer after its base layout.
struct RatedFooterAdjustment {
    FrameDelta startButton {};
    FrameDelta stars {};
};
constexpr PerScreen<RatedFooterAdjustment> ratedFooterAdjustments {
    .size320x480 = { .startButton = { 0, -4 }, .stars = { -7, 0 } },
    .size320x568 = { .startButton = { 0, -1 }, .stars = { -7, 0 } },
    .size375x667 = {},
    .size414x736 = {},
    .other = {},
};

}

void RecReadInViewController::createTeacherFooter()
{
    double W = m_W;
    double H = m_H;
    // F is the footer's height, and the bottom frames count up from it: on 667 high, F = 166.75,
    // the play button sits at y 124.75 and the slider at 133.25.
    double F = H / 4;
    makeFooter();

    // Ratios follow the view's height: on 667 high, H / 66.7 = 10 and H / 33.35 = 20.
    userLabel = makeFooterLabel({ 0, H / f32(66.7), W / 2, H / f32(33.35) });
    feelLabel = makeFooterLabel({ 10, H / f32(16.675), W / f32(2.9), 20 }, footerFontSize);
    uploadTimeLabel = makeFooterLabel({ 130, F - 72, W / 2, H / f32(33.35) }, footerFontSize);

    praiseButton = kit::make<ImageButtonView>(kit::Rect { W / f32(1.36), H / f32(36.9), 40, 40 });
    praiseButton->myImageView->setImageNamed("iconfont-shixinxingxing");
    praiseButton->myLabel->setText("未评分");
    praiseButton->setTarget(weakSelf<RecReadInViewController>(), &RecReadInViewController::pingfen);
    footer->addSubview(praiseButton);

    addPlayerControls({ 15, F - 42, 32, 32 }, { 57, F - 33.5, W / f32(1.17), H / f32(33.35) });

    // Two pairs of half-point lines, black beside white: a rule above the player and a divider at
    // x (W - 1) / 1.8, which is 207.8 on 375 wide.
    const kit::Rect lines[] = {
        { 10, F - 52, W - 20, 0.5 },
        { 10, F - 51.5, W - 20, 0.5 },
        { (W - 1) / f32(1.8), 10, 0.5, F - 72 },
        { (W - 1) / f32(1.8) + 0.5, 10, 0.5, F - 72 },
    };
    for (size_t i = 0; i < 4; ++i) {
        auto line = kit::make<kit::View>(lines[i]);
        line->setBackgroundColor(i % 2 == 0 ? kit::Color::black() : kit::Color::white());
        footer->addSubview(line);
    }

    // Only an entry with a numeric id can be rated: its id goes into the rating's address.
    bool rateable = entryIdText(fieldOf(rec, &Login::idd)).has_value();
    // Only is_teacher "true" on a rateable entry changes the label. "false" or a non-numeric id
    // disables the button, and any other is_teacher leaves it enabled with its first label.
    if (saysText(is_teacher, "true") && rateable)
        praiseButton->myLabel->setText("评分");
    if (saysText(is_teacher, "false") || !rateable)
        praiseButton->setUserInteractionEnabled(false);

    // This footer follows the size of the page's view, the rated one the main screen's.
    const auto& adjustment = teacherFooterAdjustments.at(screenPreset({ W, H }));
    if (adjustment.rateButtonY)
        ChangeFrame::changeFrameY(*praiseButton, *adjustment.rateButtonY);
    ChangeFrame::changeFrameBy(*praiseButton, adjustment.rateButton);
    ChangeFrame::changeFrameBy(*timeSlider, adjustment.timeSlider);
    ChangeFrame::changeFrameBy(*uploadTimeLabel, adjustment.uploadTime);

    addValue();
}

void RecReadInViewController::createFooter()
{
    double W = m_W;
    double H = m_H;
    // Also called by ratingDidSucceed to replace the unrated footer. starView, teacherNameLabel
    // and doRateTimeLabel exist only once this has run, which is why addValue checks them.
    makeFooter();

    userLabel = makeFooterLabel({ 0, H / f32(66.7), W / 2, H / f32(33.35) });
    feelLabel = makeFooterLabel({ 10, H / f32(16.675), W / f32(2.9), H / f32(33.35) }, footerFontSize);
    uploadTimeLabel = makeFooterLabel({ 0, H / f32(7.4), W / 2, H / f32(33.35) }, footerFontSize);

    starView = kit::make<StarRatingView>(kit::Rect { W / 2, H / f32(66.7), 100, 20 });
    footer->addSubview(starView);
    teacherNameLabel = makeFooterLabel({ W / 2, H / f32(7.41), W / f32(3.75), H / f32(33.35) });
    teacherNameLabel->setTextAlignment(kit::TextAlignment::Center);
    doRateTimeLabel = makeFooterLabel({ W / 2, H / f32(13.34), W / f32(3.75), H / f32(33.35) }, footerFontSize);
    doRateTimeLabel->setTextAlignment(kit::TextAlignment::Center);

    praiseButton = kit::make<ImageButtonView>(kit::Rect { W / f32(1.29), 5, W / f32(4.68), H / f32(8.33) });
    praiseButton->myImageView->setImageNamed("iconfont-zan-2");
    praiseButton->setTarget(weakSelf<RecReadInViewController>(), &RecReadInViewController::praiseButtonAction);
    footer->addSubview(praiseButton);
    // Only is_praised "1" disables praising; anything else, nil included, leaves the button open.
    if (saysText(fieldOf(rec, &Login::is_praised), "1")) {
        praiseButton->myLabel->setText("已赞");
        praiseButton->setUserInteractionEnabled(false);
    } else {
        praiseButton->myLabel->setText("点赞");
    }

    addPlayerControls({ W / 75 + 10, H / f32(5.44), 32, 32 }, { W / f32(7.9) + 10, H / f32(5.13), W / f32(1.17) - 10, H / f32(33.35) });

    const auto& adjustment = ratedFooterAdjustments.current();
    ChangeFrame::changeFrameBy(*startButton, adjustment.startButton);
    ChangeFrame::changeFrameBy(*starView, adjustment.stars);

    addValue();
}

void RecReadInViewController::addValue()
{
    userLabel->setText("  " + textOf(fieldOf(student, &Login::name)));

    std::string said = textOf(fieldOf(comment, &Login::comment));
    feelLabel->setText(said);
    // Sized from the comment's UTF-16 length on the main screen; zero lines and sizeToFit let the
    // label wrap and grow to fit.
    feelLabel->setFont(kit::Font::systemFont(feelFontSize(kit::utf16Length(said), currentScreenPreset())));
    feelLabel->setNumberOfLines(0);
    feelLabel->sizeToFit();

    uploadTimeLabel->setText("  " + textOf(fieldOf(rec, &Login::created_at)));

    // After this page rates, rate holds the score as text and wins over the entry's rate, as
    // teacher_name_hou does over the checker's name.
    if (starView)
        starView->setStarNumber((rate.isNil() ? fieldOf(rec, &Login::rate) : rate).integerValue());
    if (teacherNameLabel)
        teacherNameLabel->setText(textOf(teacher_name_hou.isNil() ? fieldOf(checker, &Login::teacher_name) : teacher_name_hou));
    // isRate turns true only on a successful rating, and then today's date replaces the entry's
    // rate_time.
    if (doRateTimeLabel)
        doRateTimeLabel->setText(isRate ? getCurrentTime() : textOf(fieldOf(rec, &Login::rate_time)));
}

void RecReadInViewController::startButtonAction()
{
    // A tap while playing only pauses and restores the play image; the timer keeps running.
    if (isPlay) {
        if (player)
            player->pause();
        isPlay = false;
        startButton->setBackgroundImage(kit::Image::named("icon_start"));
        return;
    }
    isPlay = true;
    startButton->setBackgroundImage(kit::Image::named("icon_stop"));

    auto file = fieldOf(rec, &Login::read_aloud_file);
    std::string address = Settings::serverAddress(kit::format("%@", file));
    kit::log("%@", address);
    // An address ending in "amr" is switched to "mp3": "a.amr" becomes "a.mp3".
    if (address.size() >= 3 && address.compare(address.size() - 3, 3, "amr") == 0) {
        address.replace(address.size() - 3, 3, "mp3");
        isSort = true;
    }
    kit::AudioSession::sharedInstance().setCategory(kit::AudioSession::Category::Playback);
    // Each play drops any previous player and makes a new one, so a tap after pausing does not
    // resume the paused player.
    player.reset();
    // Otherwise no player is made, yet the button shows stop and the timer ticks with nothing to
    // read.
    if (file.isText() && kit::net::isValidUrl(address)) {
        player = std::make_unique<kit::StreamPlayer>(address);
        player->play();
    }

    // The timer holds the page weakly, so ticks after the page is gone do nothing.
    timer = kit::RunLoop::main().scheduleRepeating(progressInterval, [weak = weakSelf<RecReadInViewController>()](kit::Timer&) {
        if (auto page = weak.lock())
            page->changeTimerValue();
    });
}

void RecReadInViewController::changeTimerValue()
{
    if (!player)
        return;
    auto duration = player->duration();
    // The slider holds still until the stream reports a positive duration; 30 s played of 120 s
    // sets it to 0.25.
    if (!duration || *duration <= 0)
        return;
    timeSlider->setValue(double(float(player->currentTime() / *duration)));
}

void RecReadInViewController::timeSliderAcrtion()
{
    if (!player)
        return;
    auto duration = player->duration();
    if (!duration)
        return;
    // The slider value is the fraction played, as changeTimerValue writes it: 0.5 of 120 s seeks
    // to 60 s.
    player->seek(timeSlider->value() * *duration);
}

void RecReadInViewController::pingfen(kit::View*)
{
    // The sheet is loaded once and later taps only unhide it. If loading yields no
    // TeacherVoteView, nothing shows and the next tap tries again.
    if (blockView) {
        blockView->setHidden(false);
        return;
    }
    TeacherVoteView::registerInterfaceFile();
    blockView = std::dynamic_pointer_cast<TeacherVoteView>(kit::InterfaceFile::lastObject(TeacherVoteView::interfaceFileName));
    if (!blockView)
        return;
    auto screen = kit::Screen::main().size();
    blockView->setBackgroundColor(kit::Color::white());
    // Centered vertically, 12 points in from each side: 351 wide on a 375-wide screen, the width
    // the sheet is built with.
    blockView->setFrame({ 12, (screen.height - TeacherVoteView::sheetHeight) / 2, screen.width - 24, TeacherVoteView::sheetHeight });
    blockView->setCornerRadius(15);
    view()->addSubview(blockView);
    // Weak links only: the cancel block lives in the sheet, so capturing the sheet strongly would
    // keep it alive.
    blockView->delegate = std::weak_ptr<TeacherVoteViewDelegate>(self<RecReadInViewController>());
    blockView->cancelButtonBlock = [sheet = std::weak_ptr<TeacherVoteView>(blockView)] {
        if (auto shown = sheet.lock())
            shown->setHidden(true);
    };
}

void RecReadInViewController::certainButtonClickWithScore(const kit::Value& score)
{
    if (score.isNil()) {
        showNotice("提示", "请选择评分");
        return;
    }
    auto page = self<RecReadInViewController>();
    // Both answers hold the page strongly until they run; when nothing is sent, a log line is all
    // that happens.
    bool sent = api::rate(
        fieldOf(rec, &Login::idd), score, idd,
        [page, score] { page->ratingDidSucceed(score); },
        [page] { page->showNotice("提示", "评分失败, 请检查网络"); });
    if (!sent)
        kit::log("评分未发送: 作品编号不是整数");
}

void RecReadInViewController::ratingDidSucceed(const kit::Value& score)
{
    if (blockView)
        blockView->setHidden(true);
    showNotice("提示", "评分成功");
    kit::NotificationCenter::defaultCenter().post(notification::rated);
    // These must be set before createFooter, whose addValue reads them to show the score, the
    // signed-in teacher as rater and today's date.
    teacher_name_hou = teacher_name;
    isRate = true;
    rate = kit::format("%@", score);
    createFooter();
}

void RecReadInViewController::praiseButtonAction(kit::View*)
{
    // No fields means nothing is sent and the button stays enabled.
    auto fields = api::praiseFields(is_teacher, idd, fieldOf(rec, &Login::idd));
    if (!fields) {
        kit::log("点赞未发送: 没有用户编号或角色不明");
        return;
    }
    // One praise at a time: a second tap while this one is on its way would count twice.
    auto button = praiseButton;
    button->setUserInteractionEnabled(false);
    auto page = self<RecReadInViewController>();
    // Failure re-enables the tapped button itself, even if the footer was rebuilt meanwhile;
    // success goes through whatever praiseButton is then.
    api::praise(
        *fields,
        [page] {
            kit::log("点赞成功");
            page->praiseDidSucceed();
        },
        [button] {
            kit::log("点赞失败");
            button->setUserInteractionEnabled(true);
        });
}

void RecReadInViewController::praiseDidSucceed()
{
    praiseButton->myLabel->setText("已赞");
    praiseButton->setUserInteractionEnabled(false);
    // Each flag printing "YES" posts its notification, so the list the page came from hears of the
    // praise.
    const std::pair<const kit::Value*, const char*> origins[] = {
        { &isRank, notification::praisedFromRanking },
        { &isMine, notification::praisedFromMyReadings },
        { &isReco, notification::praisedFromRecommended },
        { &isSear, notification::praisedFromSearch },
    };
    for (auto& [flag, name] : origins) {
        if (saysText(*flag, "YES"))
            kit::NotificationCenter::defaultCenter().post(name);
    }
}

void RecReadInViewController::shareBtnClick()
{
    std::string address = shareAddress(fieldOf(rec, &Login::idd));
    kit::ShareParameters parameters;
    parameters.text = shareText(student.get(), address);
    parameters.imageName = "app";
    parameters.url = address;
    parameters.title = textOf(fieldOf(article, &Login::title));
    parameters.type = kit::ShareContentType::Auto;
    auto page = self<RecReadInViewController>();
    // The page is held until the sheet answers. Success shows an alert, failure logs the error,
    // and every state ends editing.
    kit::ShareClient::shared().showShareSheet(view(), parameters, [page](kit::ShareState state, std::optional<kit::ShareTarget>, const std::string& error) {
        if (state == kit::ShareState::Success)
            kit::make<kit::AlertView>("分享成功", "", std::weak_ptr<kit::AlertViewDelegate>(), "确定")->show();
        else if (state == kit::ShareState::Fail)
            kit::log("%@", error);
        page->view()->endEditing(true);
    });
}

void RecReadInViewController::showNotice(const std::string& title, const std::string& message)
{
    kit::make<kit::AlertView>(title, message, std::weak_ptr<kit::AlertViewDelegate>(), "确定")->show();
}

}

/*
 * Runs the recording screen: a darkened picture under the article table, a footer of three
 * controls, and a consent alert shown on load. Each tap on the speak control restarts the
 * background music, then either starts a take (startTake) or stops one (stopTake). The first stop
 * builds the review panel and later stops slide it back in. The panel plays back recFilePath while
 * a repeating timer drives the progress slider; re-recording slides the panel out, and uploading
 * asks for confirmation, sends the take and then opens the comment editor, whose send goes home.
 * Every alert reports to clickedButtonAtIndex, which tells them apart by pointer or tag.
 */
#include "studio/SoundReadViewController.h"

#include <filesystem>
#include <optional>

#include "api/Studio.h"
#include "kit/core/DateFormat.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioPlayer.h"
#include "kit/media/AudioRecorder.h"
#include "kit/media/AudioSession.h"
#include "kit/net/Url.h"
#include "kit/render/Image.h"
#include "kit/store/Paths.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TextView.h"
#include "kit/ui/WebImage.h"
#include "models/Slider.h"
#include "studio/ArticleRowsDataSource.h"
#include "support/AddColor.h"
#include "support/ChangeFrame.h"
#include "support/ImageButtonView.h"
#include "support/Screen.h"
#include "support/TouchView.h"

namespace tamsola {

using kit::f32;

namespace {

constexpr double contentFontSize = 20;

}

std::string SoundReadViewController::takeFolder()
{
    return kit::Paths::library() + takeFolderSuffix;
}

size_t SoundReadViewController::removeEmptyTakes()
{
    size_t removed = 0;
    std::error_code error;
    // Stops at the first iteration error, including a missing folder, and returns the count
    // reached so far. Symlinks, non-regular entries and files without a .wav extension are never
    // removed.
    for (std::filesystem::directory_iterator it(takeFolder(), error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (it->is_symlink(statusError) || !it->is_regular_file(statusError) || it->path().extension() != ".wav")
            continue;
        auto size = it->file_size(statusError);
        // Removes files under 46 bytes, that is a 44-byte header plus one 2-byte frame. A file
        // whose size cannot be read is kept.
        if (!statusError && size < takeHeaderBytes + takeFrameBytes && std::filesystem::remove(it->path(), statusError))
            ++removed;
    }
    return removed;
}

std::string SoundReadViewController::takePathAt(double unixSeconds)
{
    // The name has a resolution of one second, so takes started within the same second get the
    // same path.
    return takeFolder() + "/" + kit::formatDate(unixSeconds, "yyyyMMddHHmmss", kit::TimeZone::Local) + ".wav";
}

std::string SoundReadViewController::uploadFileNameAt(double unixSeconds)
{
    // Uses UTC, which is why the fixed "+0000" suffix matches the time shown.
    return kit::formatDate(unixSeconds, "yyyy-MM-dd HH:mm:ss +0000", kit::TimeZone::Utc) + ".wav";
}

void SoundReadViewController::viewDidLoad()
{
    auto bounds = view()->bounds();
    m_W = bounds.width();
    m_H = bounds.height();

    view()->setBackgroundColor(AddColor::navGreen());

    // Both objects are built from the same finallDic and are handed separately to the article
    // rows.
    finallRead = Slider::initWithDic(finallDic);
    content = Slider::initWithDic(finallDic);

    // Placed below the 20-point top strip and darkened by a half-transparent black shade so the
    // white article stays readable.
    bgImageView = kit::make<kit::ImageView>(kit::Rect { 0, 20, m_W, m_H - 69 });
    bgImageView->setContentMode(kit::ContentMode::ScaleAspectFill);
    bgImageView->setClipsToBounds(true);
    kit::setImageWithURL(bgImageView, kit::net::escapeAddressOnce(finallDic["img_url"].text()));
    auto shade = kit::make<kit::View>(bgImageView->bounds());
    shade->setBackgroundColor(kit::Color::black());
    shade->setAlpha(0.5);
    bgImageView->addSubview(shade);
    view()->addSubview(bgImageView);

    createMainTableView();
    createFooter();
    tipCostom();
}

void SoundReadViewController::createMainTableView()
{
    // Spans from y 64 down to m_H - 60, where the footer begins.
    tableView = kit::make<kit::TableView>(kit::Rect { 0, 64, m_W, m_H - 124 }, kit::TableViewStyle::Plain);
    tableView->setBackgroundColor(kit::Color::clear());
    tableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    articleRows = ArticleRowsDataSource::attach(*tableView, finallRead, content, { ArticleRowsDataSource::Look::OverPicture, contentFontSize, 0 });
    view()->addSubview(tableView);
}

void SoundReadViewController::createFooter()
{
    auto weak = weakSelf<SoundReadViewController>();
    footer = kit::make<kit::ImageView>(kit::Rect { 0, m_H - 60, m_W, 60 });
    footer->setBackgroundColor(AddColor::navGreen());
    footer->setUserInteractionEnabled(true);
    view()->addSubview(footer);

    struct Item {
        std::shared_ptr<TouchView>* property;
        const char* icon;
        void (SoundReadViewController::*action)(kit::View*);
    };
    // Three equal thirds from left to right: the back-home control, the speak control and the
    // music control. Each control is stored through its member pointer so that later code can
    // change the speak icon.
    const Item items[] = {
        { &volume, "index", &SoundReadViewController::volumeButtonAction },
        { &speak, "icon_microphone_2", &SoundReadViewController::speakButtonAction },
        { &music, "icon_music", &SoundReadViewController::musicButtonAction },
    };
    double x = 0;
    for (auto& item : items) {
        auto control = kit::make<TouchView>(kit::Rect { x, 0, m_W / 3, 60 });
        control->myImageView->setImageNamed(item.icon);
        control->setTarget(weak, item.action);
        footer->addSubview(control);
        *item.property = control;
        x += m_W / 3;
    }
}

void SoundReadViewController::tipCostom()
{
    // In clickedButtonAtIndex, any button of this alert other than index 0 leads home.
    tipAlert = kit::make<kit::AlertView>("提示", "您的录音可能会被收集并显示到排行榜, 对此您是否同意",
        weakSelf<SoundReadViewController>(), "同意", std::vector<std::string> { "不同意" });
    tipAlert->show();
}

void SoundReadViewController::viewWillAppear(kit::Animated)
{
    // Keyboard observers are registered on the first appearance only. Their tokens live in
    // members, and the closures hold the controller weakly.
    if (m_appearedOnce)
        return;
    m_appearedOnce = true;
    setAutomaticallyAdjustsScrollViewInsets(false);
    auto weak = weakSelf<SoundReadViewController>();
    auto& center = kit::NotificationCenter::defaultCenter();
    m_keyboardDidShow = center.observe(kit::Keyboard::didShowNotification, [weak](const kit::Notification& note) {
        if (auto self = weak.lock())
            self->handleKeyboardDidShow(note);
    });
    m_keyboardDidHide = center.observe(kit::Keyboard::didHideNotification, [weak](const kit::Notification&) {
        if (auto self = weak.lock())
            self->handleKeyboardDidHidden();
    });
}

void SoundReadViewController::viewWillDisappear(kit::Animated)
{
    // Only the progress timer stops here. istimer stays true, so playButtonAction does not
    // schedule a new timer.
    timer.stop();
}

void SoundReadViewController::volumeButtonAction(kit::View*)
{
    backAlert = kit::make<kit::AlertView>("提示", "是否返回主页", weakSelf<SoundReadViewController>(), "是", std::vector<std::string> { "否" });
    backAlert->show();
}

void SoundReadViewController::musicButtonAction(kit::View*)
{
    // Shows finallDic["musicName"] as given, and the alert's taps reach clickedButtonAtIndex.
    kit::make<kit::AlertView>("提示", kit::format("音乐名称:%@", finallDic["musicName"]), weakSelf<SoundReadViewController>(), "确定")->show();
}

bool SoundReadViewController::isHeadphone() const
{
    // Returns false when there is no current route name.
    auto route = kit::AudioSession::sharedInstance().currentRouteName();
    return route && (*route == "Headphone" || *route == "HeadsetInOut");
}

void SoundReadViewController::speakButtonAction(kit::View*)
{
    // Every tap restarts the music from its beginning; a stop silences it again at once.
    bgAudio = kit::AudioPlayer::create(musicPath);
    // When create fails, for example because musicPath cannot be played, recording goes on without
    // music.
    if (bgAudio)
        bgAudio->play();
    auto& session = kit::AudioSession::sharedInstance();
    // Set to plain playback first; a start then switches the session to PlayAndRecord in
    // startTake.
    session.setCategory(kit::AudioSession::Category::Playback);
    // A folder that is there already is no failure.
    std::error_code folderError;
    // The folder is created on every tap, including taps that stop a take.
    std::filesystem::create_directory(takeFolder(), folderError);
    if (folderError)
        kit::log("创建录音文件夹失败 : %@, 原因%@", takeFolder(), folderError.message());
    std::string takePath = takePathAt(kit::wallTime());

    // recFlag is true while a take runs. A failed start returns before the flip, so the next tap
    // tries to start again.
    if (recFlag) {
        stopTake();
    } else {
        // A folder error counts as NoFile, and in that case no recorder is made.
        auto failure = folderError ? std::optional(TakeFailure::NoFile) : startTake(takePath);
        if (failure) {
            takeDidNotStart(*failure);
            return;
        }
    }
    recFlag = !recFlag;
}

std::optional<SoundReadViewController::TakeFailure> SoundReadViewController::startTake(const std::string& takePath)
{
    kit::AudioRecorderSettings settings;
    // These settings give 22050 Hz, stereo, 8-bit little-endian integer samples, which makes 2
    // bytes per frame, the same as takeFrameBytes.
    settings.sampleRate = 22050.0;
    settings.channels = 2;
    settings.bitDepth = 8;
    settings.isBigEndian = false;
    settings.isFloat = false;
    recorder = std::make_shared<kit::AudioRecorder>(takePath, settings);
    if (!recorder->prepareToRecord()) {
        kit::log("录音文件无法创建 : %@", takePath);
        return TakeFailure::NoFile;
    }
    auto& session = kit::AudioSession::sharedInstance();
    session.setCategory(kit::AudioSession::Category::PlayAndRecord);
    // Without headphones, output goes to the loudspeaker so the music is heard while the
    // microphone is open.
    if (!isHeadphone())
        session.overrideOutputToSpeaker(true);
    if (!recorder->record()) {
        kit::log("录音无法开始 : %@", takePath);
        return TakeFailure::NoMicrophone;
    }
    showStartOverlay();
    // recFilePath changes only on a successful start, so the review always plays the last take
    // that actually began.
    recFilePath = takePath;
    speak->myImageView->setImageNamed("iconfont-tingzhi-2");
    return std::nullopt;
}

void SoundReadViewController::takeDidNotStart(TakeFailure failure)
{
    // Nothing is being recorded: the screen stays ready for another try, without the music.
    if (bgAudio) {
        bgAudio->stop();
        bgAudio->setVolume(0);
    }
    // NoFile selects the file notice; every other failure selects the microphone notice.
    showNotice(failure == TakeFailure::NoFile ? takeFileFailedMessage : takeMicrophoneFailedMessage);
}

void SoundReadViewController::stopTake()
{
    speak->myImageView->setImageNamed("icon_microphone_2");
    if (bgAudio) {
        bgAudio->stop();
        bgAudio->setVolume(0);
    }
    if (recorder)
        recorder->stop();
    // The panel is built on the first stop, and createReviewPanel slides it in itself. Later stops
    // only slide the existing panel back in.
    if (!footerImageView) {
        createReviewPanel();
        return;
    }
    slideReviewPanel(true);
}

namespace {

// How far below the view's centre the start overlay sits, beyond H / 3.335, by screen.
constexpr PerScreen<double> startOverlayExtraOffset { .size320x480 = 10, .size320x568 = 20, .size375x667 = 40, .size414x736 = 40, .other = 40 };

}

void SoundReadViewController::showStartOverlay()
{
    auto hud = kit::ProgressHUD::showHUDAddedTo(*view(), kit::Animated::Yes);
    hud->setMode(kit::ProgressHUD::Mode::Text);
    hud->setLabelText("开始录音");
    hud->setMargin(8);
    // The offset is H / 3.335 plus a per-screen extra. For example, H = 667 on a 375×667 screen
    // gives 200 + 40 = 240.
    hud->setYOffset(m_H / f32(3.335) + startOverlayExtraOffset.current());
    hud->hide(kit::Animated::Yes, startOverlaySeconds);
}

kit::Rect SoundReadViewController::panelFrame(bool shown) const
{
    // The panel is a quarter of the height. Shown, it sits at 3H/4; hidden, it sits just below the
    // bottom edge. For H = 667 it appears at y 500.25 and is 166.75 tall.
    return { 0, shown ? 3 * m_H / 4 : m_H, m_W, m_H / 4 };
}

void SoundReadViewController::slideReviewPanel(bool in)
{
    auto panel = footerImageView;
    // The target frame is captured when this is called. The dimming view is shown or hidden at
    // once, without animation.
    kit::View::animate(panelSlideSeconds, [panel, frame = panelFrame(in)] { panel->setFrame(frame); });
    blockView->setHidden(!in);
}

void SoundReadViewController::createReviewPanel()
{
    double W = m_W;
    double H = m_H;
    auto weak = weakSelf<SoundReadViewController>();

    // Dims everything below the top strip and covers the footer while the panel is shown.
    blockView = kit::make<kit::View>(kit::Rect { 0, 20, W, H - 20 });
    blockView->setBackgroundColor(kit::Color::black());
    blockView->setAlpha(0.5);
    view()->addSubview(blockView);

    footerImageView = kit::make<kit::ImageView>(panelFrame(false));
    footerImageView->setBackgroundColor(AddColor::navGreen());
    footerImageView->setUserInteractionEnabled(true);
    view()->addSubview(footerImageView);

    // Positions are fractions of the screen size. For example, with W = 375 the volume icon starts
    // at x 25.
    volumeImageView = kit::make<kit::ImageView>(kit::Rect { W / 15, H / f32(16.675), W / f32(23.43), H / f32(41.68) });
    volumeImageView->setImageNamed("icon_volume");
    footerImageView->addSubview(volumeImageView);

    volumeSlider = kit::make<kit::Slider>(kit::Rect { W / f32(5.35) - 15, H / f32(16.675) - 2, W / 3, 20 });
    volumeSlider->setMinimumValue(0);
    volumeSlider->setMaximumValue(1);
    volumeSlider->setValue(1);
    volumeSlider->addTarget(weak, &SoundReadViewController::volumeSliderAction, kit::ControlEvent::ValueChanged);
    footerImageView->addSubview(volumeSlider);

    uploadButton = kit::make<ImageButtonView>(kit::Rect { W / f32(1.82) + 15, H / 66.7 + 5, W / 4.6875, H / f32(8.33) });
    uploadButton->myImageView->setImageNamed("icon_upload");
    uploadButton->myLabel->setText("上传");
    uploadButton->setTarget(weak, &SoundReadViewController::uploadButtonAction);
    footerImageView->addSubview(uploadButton);

    replayButton = kit::make<ImageButtonView>(kit::Rect { W / f32(1.31), H / f32(66.7) + 5, W / f32(4.68), H / f32(8.33) });
    replayButton->myImageView->setImageNamed("icon_re_recording");
    replayButton->myLabel->setText("重录");
    replayButton->setTarget(weak, &SoundReadViewController::replayButtonAction);
    footerImageView->addSubview(replayButton);

    playButton = kit::make<kit::Button>(kit::Rect { W / 18.75, H / f32(6.06) + 5, 32, 32 });
    playButton->setBackgroundImage(kit::Image::named("icon_start"));
    playButton->addTarget(weak, &SoundReadViewController::playButtonAction, kit::ControlEvent::TouchUpInside);
    footerImageView->addSubview(playButton);

    playSlider = kit::make<kit::Slider>(kit::Rect { W / f32(5.43), H / f32(5.7) + 5, W / 1.5, 20 });
    playSlider->addTarget(weak, &SoundReadViewController::playSliderAction, kit::ControlEvent::ValueChanged);
    footerImageView->addSubview(playSlider);

    double w = W;
    double h = H / 4;
    // Two horizontal lines meet at the middle of the panel height, and a vertical pair separates
    // the sliders from the buttons. Within each pair, the even index is black and the odd index is
    // white.
    const kit::Rect lineFrames[] = {
        { 10, h / 2 - 0.5 + 10, w - 20, 0.5 },
        { 10, h / 2 + 10, w - 20, 0.5 },
        { (W - 1) / 1.8, 10, 0.5, h - 92 },
        { (W - 1) / 1.8 + 0.5, 10, 0.5, h - 92 },
    };
    // hairlines has four slots, one for each entry of lineFrames.
    for (size_t i = 0; i < hairlines.size(); ++i) {
        hairlines[i] = kit::make<kit::View>(lineFrames[i]);
        hairlines[i]->setBackgroundColor(i % 2 == 0 ? kit::Color::black() : kit::Color::white());
        footerImageView->addSubview(hairlines[i]);
    }

    // Per-screen changes are applied after the base layout and before the first slide-in.
    adjustReviewPanelForScreen();
    slideReviewPanel(true);
}

namespace {

// What each screen changes in the review panel after its base layout: the volume slider, the
// two vertical hairlines, the upload and re-record buttons, and the play button's y, set that
// far above the progress slider's.
struct ReviewPanelAdjustment {
    FrameDelta volumeSlider {};
    FrameDelta verticalLines {};
    FrameDelta buttons {};
    std::optional<double> playButtonAboveSlider {};
};
// The 375×667 screen and unlisted sizes keep the base layout unchanged.
constexpr PerScreen<ReviewPanelAdjustment> reviewPanelAdjustments {
    .size320x480 = { .volumeSlider = { 0, -2 }, .verticalLines = { 0, 0, 0, 10 }, .buttons = { 0, -5 }, .playButtonAboveSlider = 7 },
    .size320x568 = { .verticalLines = { 0, 0, 0, 10 }, .buttons = { 0, -3 } },
    .size375x667 = {},
    .size414x736 = { .verticalLines = { 0, 0, 0, -10 } },
    .other = {},
};

}

void SoundReadViewController::adjustReviewPanelForScreen()
{
    const auto& adjustment = reviewPanelAdjustments.current();
    ChangeFrame::changeFrameBy(*volumeSlider, adjustment.volumeSlider);
    // Indices 2 and 3 are the vertical lines; the horizontal ones are never moved.
    for (size_t i = 2; i < 4; ++i)
        ChangeFrame::changeFrameBy(*hairlines[i], adjustment.verticalLines);
    ChangeFrame::changeFrameBy(*uploadButton, adjustment.buttons);
    ChangeFrame::changeFrameBy(*replayButton, adjustment.buttons);
    // Only the 320×480 layout moves the play button, to 7 above the progress slider's y.
    if (adjustment.playButtonAboveSlider)
        ChangeFrame::changeFrameY(*playButton, ChangeFrame::frameY(*playSlider) - *adjustment.playButtonAboveSlider);
}

void SoundReadViewController::playButtonAction()
{
    // The button toggles between pausing and playing. Each play after a pause builds a new player
    // from recFilePath in place of the paused one.
    if (isplay) {
        isplay = false;
        if (audio)
            audio->pause();
        playButton->setBackgroundImage(kit::Image::named("icon_start"));
        return;
    }
    isplay = true;
    playButton->setBackgroundImage(kit::Image::named("icon_stop"));
    kit::AudioSession::sharedInstance().setCategory(kit::AudioSession::Category::Playback);
    // The result is null if recFilePath cannot be played, yet the button still shows the stop
    // icon.
    audio = kit::AudioPlayer::create(recFilePath);
    if (audio) {
        // A new player starts at full volume whatever the volume slider shows.
        audio->setVolume(1.0f);
        auto weak = weakSelf<SoundReadViewController>();
        audio->setFinishHandler([weak](kit::AudioPlayer& player, bool successfully) {
            if (auto self = weak.lock())
                self->audioPlayerDidFinishPlaying(player, successfully);
        });
        audio->play();
    }
    if (!istimer) {
        auto weak = weakSelf<SoundReadViewController>();
        // Ticks every 0.05 s. The controller is held weakly, so the timer does not keep it alive.
        timer = kit::RunLoop::main().scheduleRepeating(progressInterval, [weak](kit::Timer&) {
            if (auto self = weak.lock())
                self->timerAction();
        });
    }
}

void SoundReadViewController::timerAction()
{
    // The range is refreshed on every tick because the player can change between presses. With no
    // player, both the range and the value are 0.
    playSlider->setMaximumValue(audio ? audio->duration() : 0);
    playSlider->setValue(audio ? audio->currentTime() : 0);
    istimer = true;
}

void SoundReadViewController::playSliderAction()
{
    // Seeks to the slider's position in seconds, since the slider's range is the duration.
    if (audio)
        audio->setCurrentTime(playSlider->value());
}

void SoundReadViewController::volumeSliderAction()
{
    // Affects only the current player.
    if (audio)
        audio->setVolume(static_cast<float>(volumeSlider->value()));
}

void SoundReadViewController::audioPlayerDidFinishPlaying(kit::AudioPlayer&, bool)
{
    // audio is kept, so the progress slider can still seek in it after the end.
    playSlider->setValue(0);
    isplay = false;
    playButton->setBackgroundImage(kit::Image::named("icon_start"));
}

void SoundReadViewController::replayButtonAction(kit::View*)
{
    if (audio)
        audio->pause();
    // The next tap on speak records a new take, which replaces recFilePath only if it starts.
    slideReviewPanel(false);
}

void SoundReadViewController::uploadButtonAction(kit::View*)
{
    alert = kit::make<kit::AlertView>("提示", "是否确认上传作品", weakSelf<SoundReadViewController>(), "上传", std::vector<std::string> { "取消" });
    alert->show();
}

void SoundReadViewController::clickedButtonAtIndex(kit::AlertView& alertView, long buttonIndex)
{
    // The checks are independent, and each alert matches at most one of them by pointer or by
    // uploadedAlertTag.
    if (&alertView == tipAlert.get() && buttonIndex != 0)
        goHome();
    if (alertView.tag() == uploadedAlertTag && buttonIndex == 0)
        openCommentEditor();
    if (&alertView == alert.get()) {
        if (buttonIndex != 0)
            return;
        // isupload blocks a second upload while one runs or after one has succeeded; uploadDidFail
        // clears it so a retry is possible.
        if (!isupload)
            startUpload();
        else
            showNotice("您已经提交了作品,请等候", "ok");
    }
    if (&alertView == backAlert.get() && buttonIndex == 0)
        goHome();
}

void SoundReadViewController::startUpload()
{
    uploadHud = kit::ProgressHUD::showHUDAddedTo(*view(), kit::Animated::Yes);
    uploadHud->setMode(kit::ProgressHUD::Mode::Indeterminate);
    uploadHud->setLabelText("作品可能较大,请耐心等待");
    isupload = true;

    // Holds the controller strongly, so it stays alive until the request answers.
    auto me = self<SoundReadViewController>();
    api::upload(
        uploadDic, recFilePath, uploadFileNameAt(kit::wallTime()),
        [me](const kit::Value& readAloudId) { me->uploadDidSucceed(readAloudId); },
        [me](const std::string& reason) { me->uploadDidFail(reason); });
}

void SoundReadViewController::uploadDidSucceed(const kit::Value& readAloudId)
{
    // Without the reading's id the comment goes with the fields before it.
    kit::log("上传成功");
    if (uploadHud)
        uploadHud->hide(kit::Animated::Yes);
    // Kept for api::comment in comButtonAction.
    read_aloud_id = readAloudId;
    auto uploaded = kit::make<kit::AlertView>("提示", "上传成功,请发布你的朗读感言吧", weakSelf<SoundReadViewController>(), "确定");
    uploaded->setTag(uploadedAlertTag);
    uploaded->show();
}

void SoundReadViewController::uploadDidFail(const std::string& reason)
{
    kit::log("上传失败, 原因%@", reason);
    if (uploadHud)
        uploadHud->hide(kit::Animated::Yes);
    // A failure is only logged, with no notice shown; the upload button can be used again.
    isupload = false;
}

void SoundReadViewController::openCommentEditor()
{
    auto weak = weakSelf<SoundReadViewController>();
    // The editor is 80% of the width and a third of the height, centred, with a 40-high send
    // button along its bottom inside it.
    comTextView = kit::make<kit::TextView>(kit::Rect { 0, 0, m_W / 1.25, m_H / 3 });
    comTextView->setCornerRadius(8);
    comTextView->setBackgroundColor(kit::Color::white());
    comTextView->setFont(kit::Font::systemFont(17));
    comTextView->setCenter(view()->bounds().center());
    comTextView->setDelegate(std::weak_ptr<kit::TextViewDelegate>(weak));
    view()->addSubview(comTextView);
    comTextView->becomeFirstResponder();

    double w = comTextView->frame().width();
    double h = comTextView->frame().height();
    comButton = kit::make<kit::Button>(kit::Rect { 0, h - 40, w, 40 }, kit::ButtonType::System);
    comButton->setTitle("发布");
    comButton->addTarget(weak, &SoundReadViewController::comButtonAction, kit::ControlEvent::TouchUpInside);
    comTextView->addSubview(comButton);

    // Disabled so the take cannot be uploaded again or re-recorded while the comment is being
    // written.
    uploadButton->setUserInteractionEnabled(false);
    replayButton->setUserInteractionEnabled(false);
}

void SoundReadViewController::handleKeyboardDidShow(const kit::Notification&)
{
    kit::log("键盘出现");
    // Moves the editor up to y 100 while the keyboard shows; hiding the keyboard centres it again.
    if (comTextView)
        ChangeFrame::changeFrameY(*comTextView, 100);
}

void SoundReadViewController::handleKeyboardDidHidden()
{
    kit::log("键盘消失");
    if (comTextView)
        comTextView->setCenter(view()->bounds().center());
}

void SoundReadViewController::textViewDidChange(kit::TextView& textView)
{
    // Counts UTF-16 units. Text longer than 50 is cut to its first 50 after the notice.
    if (kit::utf16Length(textView.text()) <= commentLimit)
        return;
    showNotice("字符个数不能大于50");
    textView.setText(kit::utf16Prefix(textView.text(), commentLimit));
}

void SoundReadViewController::comButtonAction()
{
    std::string text = comTextView ? comTextView->text() : std::string();
    // Only empty text is refused; text made of spaces still goes out.
    if (text.empty()) {
        showNotice("评论内容不能为空");
        return;
    }
    auto me = self<SoundReadViewController>();
    api::comment(
        uploadDic, read_aloud_id, text,
        [me] {
            kit::log("提交成功");
            me->showNotice("提交成功");
            if (me->comTextView) {
                me->comTextView->resignFirstResponder();
                me->comTextView->removeFromSuperview();
            }
            // Goes home only after the comment is accepted. On failure the editor stays open so
            // the user can send again.
            me->goHome();
        },
        [me] {
            kit::log("提交失败");
            me->showNotice("提交失败, 请检测网络");
        });
}

void SoundReadViewController::touchesBegan(const kit::Touch&)
{
    view()->endEditing(true);
}

void SoundReadViewController::goHome()
{
    // Pops to the second controller on the stack. Without a navigation controller nothing happens.
    if (auto* navigation = navigationController())
        navigation->popToIndex(1, kit::Animated::Yes);
}

void SoundReadViewController::showNotice(const std::string& message, const std::string& button)
{
    // Notices also report to clickedButtonAtIndex.
    kit::make<kit::AlertView>("提示", message, weakSelf<SoundReadViewController>(), button)->show();
}

}

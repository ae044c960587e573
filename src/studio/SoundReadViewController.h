#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/ObserverToken.h"
#include "kit/core/Timer.h"
#include "kit/core/Value.h"
#include "kit/ui/AlertViewDelegate.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextViewDelegate.h"
#include "kit/ui/ViewController.h"

namespace kit {
class AlertView;
class AudioPlayer;
class AudioRecorder;
class Button;
class ImageView;
class ProgressHUD;
class Slider;
class TextView;
class Timer;
class URLError;
class View;
struct Notification;
}

namespace tamsola {

class ArticleRowsDataSource;
class ImageButtonView;
class Slider;
class TouchView;

// The recording screen of the reading flow: the article over the chosen picture, takes of the
// student's reading recorded to WAV files while the background music plays, the review panel
// (play back, record again, upload) and, after the upload, the comment editor. The mode picker
// creates it, sets musicPath, finallDic and uploadDic and pushes it; it goes home by popping the
// navigation stack to index 1. Requests it sends keep it alive until they answer.
class SoundReadViewController : public kit::ViewController,
                                public kit::AlertViewDelegate,
                                public kit::TextViewDelegate {
public:
    static constexpr const char* takeFolderSuffix = "/Caches/Rec";
    static constexpr double progressInterval = 0.05;
    static constexpr double startOverlaySeconds = 2;
    static constexpr double panelSlideSeconds = 0.2;
    static constexpr size_t commentLimit = 50;
    static constexpr int uploadedAlertTag = 100;
    // The notices of a take that cannot start: its file cannot be made (nor the take folder), or
    // the microphone cannot be opened.
    static constexpr const char* takeFileFailedMessage = "录音失败, 无法创建录音文件";
    static constexpr const char* takeMicrophoneFailedMessage = "录音失败, 请检查麦克风";

    void setMusicPath(std::string path) { musicPath = std::move(path); }
    void setFinallDic(kit::Value dic) { finallDic = std::move(dic); }
    void setUploadDic(kit::Value dic) { uploadDic = std::move(dic); }

    // The folder of the takes, and a take's path for a start at unixSeconds (local time,
    // "yyyyMMddHHmmss.wav").
    static std::string takeFolder();
    static std::string takePathAt(double unixSeconds);
    // Removes the takes that hold no sound: shorter than a WAV header and one frame (a take cut
    // off as it began). Run at start, before any take is recorded. Returns how many went.
    static size_t removeEmptyTakes();
    // A take's WAV header, and one frame of its 8-bit stereo sound.
    static constexpr uintmax_t takeHeaderBytes = 44;
    static constexpr uintmax_t takeFrameBytes = 2;
    // The file name of an upload made at unixSeconds: "yyyy-MM-dd HH:mm:ss +0000.wav" in UTC.
    static std::string uploadFileNameAt(double unixSeconds);

    // Recording.
    void volumeButtonAction(kit::View* sender);
    void speakButtonAction(kit::View* sender);
    void musicButtonAction(kit::View* sender);
    bool isHeadphone() const;
    void tipCostom();

    // Review panel.
    void playButtonAction();
    void playSliderAction();
    void volumeSliderAction();
    void replayButtonAction(kit::View* sender);
    void uploadButtonAction(kit::View* sender);
    void timerAction();
    void audioPlayerDidFinishPlaying(kit::AudioPlayer&, bool successfully);

    // Comment.
    void comButtonAction();
    void handleKeyboardDidShow(const kit::Notification&);
    void handleKeyboardDidHidden();
    void textViewDidChange(kit::TextView&) override;

    void clickedButtonAtIndex(kit::AlertView&, long buttonIndex) override;
    void touchesBegan(const kit::Touch&) override;

    std::string musicPath;
    kit::Value finallDic;
    kit::Value uploadDic;

    std::shared_ptr<Slider> finallRead;
    std::shared_ptr<Slider> content;
    bool recFlag { false };
    std::string recFilePath;
    std::shared_ptr<kit::AudioPlayer> bgAudio;
    std::shared_ptr<kit::AudioRecorder> recorder;
    std::shared_ptr<kit::AudioPlayer> audio;
    bool isplay { false };
    bool istimer { false };
    kit::TimerHandle timer;
    std::shared_ptr<kit::AlertView> tipAlert;
    std::shared_ptr<kit::AlertView> backAlert;

    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<kit::TableView> tableView;
    // The article's title and text rows of tableView, white over the picture.
    std::shared_ptr<ArticleRowsDataSource> articleRows;
    std::shared_ptr<kit::ImageView> footer;
    std::shared_ptr<TouchView> volume;
    std::shared_ptr<TouchView> speak;
    std::shared_ptr<TouchView> music;
    std::shared_ptr<kit::View> blockView;
    std::shared_ptr<kit::ImageView> footerImageView;
    std::shared_ptr<kit::ImageView> volumeImageView;
    std::shared_ptr<kit::Slider> volumeSlider;
    std::shared_ptr<ImageButtonView> uploadButton;
    std::shared_ptr<ImageButtonView> replayButton;
    std::shared_ptr<kit::Button> playButton;
    std::shared_ptr<kit::Slider> playSlider;
    std::array<std::shared_ptr<kit::View>, 4> hairlines;

    bool isupload { false };
    kit::Value read_aloud_id;
    std::shared_ptr<kit::AlertView> alert;
    std::shared_ptr<kit::ProgressHUD> uploadHud;
    std::shared_ptr<kit::TextView> comTextView;
    std::shared_ptr<kit::Button> comButton;

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;
    void viewWillDisappear(kit::Animated) override;

private:
    void createMainTableView();
    void createFooter();
    void createReviewPanel();
    void adjustReviewPanelForScreen();
    enum class TakeFailure {
        NoFile,
        NoMicrophone,
    };
    // Starts recording a take; none when it started.
    std::optional<TakeFailure> startTake(const std::string& takePath);
    void takeDidNotStart(TakeFailure);
    void stopTake();
    void showStartOverlay();
    void slideReviewPanel(bool in);
    void startUpload();
    void uploadDidSucceed(const kit::Value& readAloudId);
    void uploadDidFail(const std::string& reason);
    void openCommentEditor();
    void goHome();
    void showNotice(const std::string& message, const std::string& button = "确定");
    kit::Rect panelFrame(bool shown) const;

    double m_W { 0 };
    double m_H { 0 };
    bool m_appearedOnce { false };
    kit::ObserverToken m_keyboardDidShow;
    kit::ObserverToken m_keyboardDidHide;
};

}

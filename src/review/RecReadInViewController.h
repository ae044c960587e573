#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/core/Geometry.h"
#include "kit/core/Timer.h"
#include "kit/core/Value.h"
#include "kit/ui/ViewController.h"
#include "models/ReadingEntryLists.h"
#include "review/TeacherVoteViewDelegate.h"
#include "support/Screen.h"

namespace kit {
class Button;
class ImageView;
class Label;
class Slider;
class StreamPlayer;
class TableView;
class Timer;
class View;
}

namespace tamsola {

class ArticleRowsDataSource;
class ImageButtonView;
class Login;
class Slider;
class StarRatingView;
class TeacherVoteView;

// The detail page of one submitted reading: the article in white over the reader's picture, and
// a green footer with the reader's name, comment and upload time, a play button and a slider that
// stream the recording from the server. An unrated reading's footer carries the rate button (a
// teacher rates in the star sheet); a rated one shows the stars, the rater and the rating date and
// the praise button. The share button sits in the navigation bar.
//
// A reading list creates the page with kit::make, sets the inputs below from one reading entry
// and the signed-in user, sets the one origin flag naming the list to "YES" and pushes it,
// animated. Requests it sends keep it alive until they answer; the progress timer never outlives
// it.
class RecReadInViewController : public kit::ViewController, public TeacherVoteViewDelegate {
public:
    static constexpr double progressInterval = 0.05;
    static constexpr double textRowFontSize = 18;
    static constexpr double textRowExtraHeight = 100;
    static constexpr const char* shareAddressPath = "/welcome/share?result_id=";

    RecReadInViewController();
    ~RecReadInViewController() override;

    // Inputs from the reading entry.
    std::shared_ptr<Login> rec;
    std::shared_ptr<Login> article;
    std::shared_ptr<Login> student;
    std::shared_ptr<Login> comment;
    std::shared_ptr<Login> photo;
    std::shared_ptr<Login> checker;
    // Handed over with the entry and not read here.
    TeacherRecord teacher;
    // Inputs from the signed-in user and the list the page came from.
    kit::Value idd;
    kit::Value is_teacher;
    kit::Value teacher_name;
    kit::Value isReco;
    kit::Value isMine;
    kit::Value isRank;
    kit::Value isSear;

    // Sets the seven records above from one entry of a reading list (its reading role is not
    // shown here).
    void setEntry(const ReadingEntry&);

    // The entry id in decimal, as it goes into the rating and share addresses; none when the
    // entry has no numeric id.
    static std::optional<std::string> entryIdText(const kit::Value& idd);
    // The share page of an entry: server base URL + "/welcome/share?result_id=" + the entry id.
    static std::string shareAddress(const kit::Value& entryId);
    // District, school, grade, class and name run together, a line break, the share address.
    static std::string shareText(const Login* student, const std::string& address);
    // The comment's font size for its length in UTF-16 units, on a screen.
    static double feelFontSize(size_t length, Screen);

    void initData();
    void createbg();
    void createTableView();
    void createTeacherFooter();
    void createFooter();
    void addValue();
    static std::string getCurrentTime();

    void startButtonAction();
    void changeTimerValue();
    void timeSliderAcrtion();

    void pingfen(kit::View* sender);
    void certainButtonClickWithScore(const kit::Value& score) override;
    void praiseButtonAction(kit::View* sender);
    void shareBtnClick();

    std::shared_ptr<Slider> read;
    std::shared_ptr<Slider> content;
    std::shared_ptr<kit::TableView> tableView;
    std::shared_ptr<ArticleRowsDataSource> articleRows;
    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<kit::View> footer;
    std::shared_ptr<kit::Label> userLabel;
    std::shared_ptr<kit::Label> feelLabel;
    std::shared_ptr<kit::Label> uploadTimeLabel;
    std::shared_ptr<kit::Button> startButton;
    std::shared_ptr<kit::Slider> timeSlider;
    std::shared_ptr<ImageButtonView> praiseButton;
    std::shared_ptr<StarRatingView> starView;
    std::shared_ptr<kit::Label> teacherNameLabel;
    std::shared_ptr<kit::Label> doRateTimeLabel;
    std::shared_ptr<kit::Button> shareButton;
    std::unique_ptr<kit::StreamPlayer> player;
    kit::TimerHandle timer;
    bool isPlay { false };
    bool isSort { false };

    std::shared_ptr<TeacherVoteView> blockView;
    kit::Value rate;
    kit::Value teacher_name_hou;
    bool isRate { false };

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;
    void viewWillDisappear(kit::Animated) override;

private:
    std::shared_ptr<kit::View> makeFooter();
    std::shared_ptr<kit::Label> makeFooterLabel(const kit::Rect&, double fontSize = 0);
    void addPlayerControls(const kit::Rect& buttonFrame, const kit::Rect& sliderFrame);
    void ratingDidSucceed(const kit::Value& score);
    void praiseDidSucceed();
    void showNotice(const std::string& title, const std::string& message);

    double m_W { 0 };
    double m_H { 0 };
};

}

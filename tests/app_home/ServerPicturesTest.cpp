#include "HomeTest.h"

#include <functional>

#include "home/ReadBookCollectionViewCell.h"
#include "home/StudentReadTableViewCell.h"
#include "kit/ui/ImageView.h"
#include "lists/RecoReadTableViewCell.h"
#include "models/Login.h"
#include "models/Slider.h"

using tamsola::Login;

namespace {

// A picture by a server path on each kind of list: the home grid's tile, the recommended and
// search lists' row, the readings overlay's row. Each gives the image view it shows it in.
struct Place {
    const char* name;
    std::function<std::shared_ptr<kit::View>(const std::string& path, std::shared_ptr<kit::ImageView>& picture)> show;
};

std::shared_ptr<Login> articleAt(const std::string& path)
{
    auto article = std::make_shared<Login>();
    article->title = "春晓";
    article->img_url = path;
    return article;
}

const Place places[] = {
    { "home grid",
        [](const std::string& path, std::shared_ptr<kit::ImageView>& picture) {
            auto tile = kit::make<tamsola::ReadBookCollectionViewCell>(kit::Rect { 0, 0, 187, 166 });
            auto article = std::make_shared<tamsola::Slider>();
            article->img_url = path;
            tile->setArt(article);
            picture = tile->cover;
            return std::static_pointer_cast<kit::View>(tile);
        } },
    { "recommended and search lists",
        [](const std::string& path, std::shared_ptr<kit::ImageView>& picture) {
            auto row = kit::make<tamsola::RecoReadTableViewCell>(kit::TableViewCellStyle::Subtitle, tamsola::RecoReadTableViewCell::reuseIdentifier);
            row->setArticle(articleAt(path));
            row->layoutIfNeeded();
            picture = row->headerImage;
            return std::static_pointer_cast<kit::View>(row);
        } },
    { "readings overlay",
        [](const std::string& path, std::shared_ptr<kit::ImageView>& picture) {
            auto row = kit::make<tamsola::StudentReadTableViewCell>(kit::TableViewCellStyle::Subtitle, tamsola::StudentReadTableViewCell::reuseIdentifier);
            row->article = articleAt(path);
            row->addValue();
            picture = row->headerImage;
            return std::static_pointer_cast<kit::View>(row);
        } },
};

}

// The sample cover of 春晓 has a space and Chinese in its path; a server may also send the path
// already escaped. Either way every list shows the picture.
TEST_F(HomeTest, PicturesWithSpacesAndChineseInTheirPathAreShownOnEveryList)
{
    showHomeAndSettle();
    const char* paths[] = {
        "/uploads/covers/春晓 封面.png",
        "/uploads/covers/%E6%98%A5%E6%99%93%20%E5%B0%81%E9%9D%A2.png",
        "/uploads/covers/%E6%98%A5%E6%99%93 封面.png",
    };
    for (auto& place : places) {
        for (const char* path : paths) {
            SCOPED_TRACE(std::string(place.name) + " " + path);
            std::shared_ptr<kit::ImageView> picture;
            auto view = place.show(path, picture);
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(runUntil([&] { return picture->image() != nullptr; }, 10));
        }
    }
}

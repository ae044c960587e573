#pragma once

// The names of the notifications that screens post to screens they did not create, on the
// default notification centre, and the keys of what they carry. The texts are the application's
// own and must not change: every poster and observer uses these constants.
namespace tamsola::notification {

// The status strip was tapped: the ranking list goes back to its top.
inline constexpr const char* tableViewToTop = "tableview返回顶部";

// The home screen's menu button, to the side menu: show yourself, with the captions for the
// role (object: the user's is_teacher) and the user's name (object: the name).
inline constexpr const char* showSideMenu = "显示侧边栏";
inline constexpr const char* changeSideMenuTexts = "改变侧边栏文字";
inline constexpr const char* changeSideMenuName = "改变侧边栏上名字";

// The side menu's first item: hide the readings overlay, and the home screen's title and pager
// back to the tabs.
inline constexpr const char* hideMyReadings = "隐藏我的阅读/学生阅读";
inline constexpr const char* changeTitleToTabs = "改变导航栏文字1";
// The side menu's second item: load the readings overlay, and the title for it.
inline constexpr const char* requestMyReadings = "请求我的阅读数据";
inline constexpr const char* changeTitleToReadings = "改变导航栏文字2";
// Logout: back to the sign-in screen.
inline constexpr const char* backToSignIn = "返回登陆页";

// The articles header: a banner was tapped (object: its index as text), a grade was tapped
// (object: the grade's id as text).
inline constexpr const char* openArticleFromBanner = "从幻灯片推出阅读页";
inline constexpr const char* reloadArticleGrid = "刷新art集合视图";

// The filter screens confirmed a filter (user information: the filter keys below).
inline constexpr const char* recommendFilterChosen = "推荐朗读刷新";
inline constexpr const char* rankFilterChosen = "排行榜刷新";

// The detail page of a reading saved a praise, told to the list it was opened from, or a rating.
inline constexpr const char* praisedFromRecommended = "刷新点赞数据源";
inline constexpr const char* praisedFromMyReadings = "刷新点赞数据源Mine";
inline constexpr const char* praisedFromRanking = "刷新点赞数据源Rank";
inline constexpr const char* praisedFromSearch = "刷新搜索页tableView";
inline constexpr const char* rated = "刷新评分数据源";

// The style pop-up: a style was tapped (object: the style keys below).
inline constexpr const char* styleChosen = "传music_id";
// The reading-mode picker: a tile was tapped (object: its index as text).
inline constexpr const char* modeChosen = "改变文字颜色";

}

// Keys of the filter in the user information of recommendFilterChosen and rankFilterChosen:
// ids as numbers, 0 for all; "rank" only for the ranking ("all", "week" or "month").
namespace tamsola::notification::filterKey {

inline constexpr const char* subject = "subject_id";
inline constexpr const char* district = "district_id";
inline constexpr const char* school = "school_id";
inline constexpr const char* grade = "grade_id";
inline constexpr const char* teamClass = "class_id";
inline constexpr const char* rank = "rank";

}

// Keys of the style in the object of styleChosen: both texts.
namespace tamsola::notification::styleKey {

inline constexpr const char* id = "id";
inline constexpr const char* name = "name";

}

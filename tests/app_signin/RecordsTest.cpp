/*
 * Checks the record types Login, Slider, Music and Teacher that initWithDic builds from parsed
 * JSON. Each record fills only its own keys and keeps every value exactly as sent, JSON type
 * included, so the string "3" stays a string and the number 4 stays a number. Unknown keys are
 * dropped, and missing or null keys read as nil. The JSON key id lands in the field idd, through
 * initWithDic and through setValueForKey alike. An empty object or any non-object input leaves
 * every field nil, and a dictionary moved in while it is still shared stays whole for its other
 * holders.
 */
#include <gtest/gtest.h>

#include "models/Login.h"
#include "models/Music.h"
#include "models/Slider.h"
#include "models/Teacher.h"

using kit::Value;
using namespace tamsola;

namespace {

// Parses the text and records a test failure naming it if parsing fails; in that case an empty
// Value is returned, so the caller still has something to build a record from.
Value json(const char* text)
{
    auto v = Value::parseJson(text);
    EXPECT_TRUE(v.has_value()) << text;
    if (!v)
        return {};
    return std::move(*v);
}

}

TEST(Records, LoginFillsFieldsByKeyAndKeepsValuesAsSent)
{
    struct Case {
        const char* json;
        const char* key;
        Value expected;
    };
    // id is read back through the field idd, and extra is not a Login key, so it reads nil. A null
    // value reads nil like a missing key, while an empty string stays an empty string.
    const Case cases[] = {
        { R"({"id": 7, "name": "x", "extra": 1})", "idd", Value(7) },
        { R"({"id": 7, "name": "x", "extra": 1})", "name", Value("x") },
        { R"({"id": 7, "name": "x", "extra": 1})", "extra", Value() },
        { R"({"id": null})", "idd", Value() },
        { R"({"rate": "3"})", "rate", Value("3") },
        { R"({"rate": 4})", "rate", Value(4) },
        { R"({"is_teacher": "true"})", "is_teacher", Value("true") },
        { R"({"is_teacher": true})", "is_teacher", Value(true) },
        { R"({"praise": 2.5})", "praise", Value(2.5) },
        { R"({"team_class": "三年二班", "district": "东城"})", "team_class", Value("三年二班") },
        { R"({"read_aloud_file": "/media/r/1.wav"})", "read_aloud_file", Value("/media/r/1.wav") },
        { R"({"teacher_name": null, "comment": ""})", "teacher_name", Value() },
        { R"({"teacher_name": null, "comment": ""})", "comment", Value("") },
    };
    for (auto& c : cases) {
        auto login = Login::initWithDic(json(c.json));
        auto got = login->valueForKey(c.key);
        // The type is checked apart from equality, so a value whose JSON type changed fails here,
        // such as the text "true" read back as the boolean.
        EXPECT_EQ(got.type(), c.expected.type()) << c.json << " " << c.key;
        EXPECT_EQ(got, c.expected) << c.json << " " << c.key;
    }
    // Keys absent from the object, such as content here, leave their fields nil while the keys
    // that were sent fill theirs.
    auto full = Login::initWithDic(json(R"({"id": 3, "name": "李", "is_teacher": "false", "title": "静夜思"})"));
    EXPECT_EQ(full->idd, Value(3));
    EXPECT_EQ(full->name.text(), "李");
    EXPECT_EQ(full->is_teacher.text(), "false");
    EXPECT_EQ(full->title.text(), "静夜思");
    EXPECT_TRUE(full->content.isNil());
}

TEST(Records, EmptyOrNonObjectGivesEveryFieldEmpty)
{
    // Covers an empty object and each non-object JSON shape: null, an array, a string and a
    // number.
    for (const char* text : { "{}", "null", "[1, 2]", "\"text\"", "5" }) {
        auto login = Login::initWithDic(json(text));
        // Each listed Login key must read nil, so nothing is filled from an array element or a
        // scalar.
        for (const char* key : { "idd", "name", "is_teacher", "music_name", "praise", "is_praised", "title", "content",
                 "img_url", "library", "grade", "count", "rate_time", "rate", "created_at", "read_aloud_file", "comment",
                 "school", "team_class", "teacher_name", "district" })
            EXPECT_TRUE(login->valueForKey(key).isNil()) << text << " " << key;
        auto slider = Slider::initWithDic(json(text));
        EXPECT_TRUE(slider->idd.isNil() && slider->title.isNil() && slider->file_url.isNil()) << text;
        auto music = Music::initWithDic(json(text));
        EXPECT_TRUE(music->idd.isNil() && music->name.isNil()) << text;
        auto teacher = Teacher::initWithDic(json(text));
        EXPECT_TRUE(teacher->idd.isNil() && teacher->name.isNil()) << text;
    }
}

TEST(Records, SliderMusicAndTeacherTakeTheirKeys)
{
    // Slider keeps the numbers and the strings as sent, so count stays the string "88". is_teacher
    // is not a Slider key and is dropped.
    auto slider = Slider::initWithDic(json(R"({"id": 12, "count": "88", "title": "春晓", "file_url": "/m/1.mp3",
        "music_style_id": 2, "background_imgs_style": "山水", "sequence_number": "3", "is_teacher": "true"})"));
    EXPECT_EQ(slider->idd, Value(12));
    EXPECT_EQ(slider->count, Value("88"));
    EXPECT_EQ(slider->title.text(), "春晓");
    EXPECT_EQ(slider->file_url.text(), "/m/1.mp3");
    EXPECT_EQ(slider->music_style_id, Value(2));
    EXPECT_EQ(slider->background_imgs_style.text(), "山水");
    EXPECT_EQ(slider->sequence_number.text(), "3");
    EXPECT_TRUE(slider->valueForKey("is_teacher").isNil());

    // file_url is a Slider key, not a Music key, so Music drops it.
    auto music = Music::initWithDic(json(R"({"id": 4, "name": "古典", "created_at": "2015-01-01", "file_url": "x"})"));
    EXPECT_EQ(music->idd, Value(4));
    EXPECT_EQ(music->name.text(), "古典");
    EXPECT_EQ(music->created_at.text(), "2015-01-01");
    EXPECT_TRUE(music->valueForKey("file_url").isNil());

    // Teacher keeps id as the string "9" and reads the null name as nil.
    auto teacher = Teacher::initWithDic(json(R"({"id": "9", "name": null, "school": "一小"})"));
    EXPECT_EQ(teacher->idd, Value("9"));
    EXPECT_TRUE(teacher->name.isNil());
}

TEST(Records, BuildingFromASharedDictionaryLeavesItWhole)
{
    // A dictionary handed over while another value still shares it is copied, not emptied.
    auto dic = json(R"({"id": 5, "title": "a title long enough to be held outside the value"})");
    // shared holds a second reference to the same dictionary, so moving dic into the record must
    // not strip its entries. The title is long enough that its text is held outside the Value, so
    // taking it away would show in shared.
    Value shared = dic;
    auto slider = Slider::initWithDic(std::move(dic));
    EXPECT_EQ(slider->idd, Value(5));
    EXPECT_EQ(slider->title.text(), "a title long enough to be held outside the value");
    EXPECT_EQ(shared["id"], Value(5));
    EXPECT_EQ(shared["title"].text(), "a title long enough to be held outside the value");
    // Exactly two entries remain, so nothing was removed from the shared dictionary or added to
    // it.
    EXPECT_EQ(shared.count(), 2u);
}

TEST(Records, SettingByKeyFollowsTheSameRules)
{
    // setValueForKey maps id to idd as initWithDic does, and it ignores an unknown key without
    // storing it.
    Login login;
    login.setValueForKey(Value(5), "id");
    login.setValueForKey(Value("n"), "name");
    login.setValueForKey(Value("ignored"), "nonsense");
    EXPECT_EQ(login.idd, Value(5));
    EXPECT_EQ(login.name.text(), "n");
    EXPECT_TRUE(login.valueForKey("nonsense").isNil());
}

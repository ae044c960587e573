/*
 * Checks ReadingEntryLists, which turns a JSON reply of reading entries into parallel lists of
 * records (entry, article, photo, teacher, checker, reading role, student, comment) under one of
 * two rule sets, R and M. The tests build replies with entryJson, load them in a ListLoad mode,
 * and read the results back through both the per-record lists and entry(i). They check that all
 * lists stay the same length and in step, that values are kept as sent, and how null or absent
 * nested records are filled under each rule set. They also check what each mode does with arrays,
 * empty arrays and replies that are not arrays.
 */
#include <gtest/gtest.h>

#include "models/Login.h"
#include "models/ReadingEntryLists.h"
#include "models/Teacher.h"

using kit::Value;
using tamsola::ListLoad;
using tamsola::Login;
using tamsola::ReadingEntryLists;
using tamsola::RuleSet;
using tamsola::Teacher;

namespace {

// Fails the test on text that is not JSON and returns an empty Value, so that the case still runs
// to its remaining checks.
Value json(const std::string& text)
{
    auto value = Value::parseJson(text);
    EXPECT_TRUE(value.has_value()) << text;
    if (!value)
        return {};
    return std::move(*value);
}

// A full entry as the server sends it; `nested` replaces or adds nested keys.
std::string entryJson(int id, const std::string& nested = {})
{
    // The id is spliced into several fields so that each entry can be recognised: article id "1"+n
    // (id 5 gives 15), and the title and student name suffixes.
    std::string n = std::to_string(id);
    // With no nested text, the teacher, checker and comment records are filled in by default.
    // Otherwise the given text goes after the student record in place of those three keys, so a
    // case that omits them leaves them absent.
    return R"({"id": )" + n + R"(, "rate": 3, "praise": 2, "is_praised": "1", "created_at": "2016-05-0)" + n + R"(",
        "read_aloud_file": "/uploads/r/)"
        + n + R"(.wav",
        "article": {"id": 1)"
        + n + R"(, "title": "静夜思)" + n + R"(", "name": "李白"},
        "photo": {"id": 2, "img_url": "/p/2.png"}, "reading_role": {"id": 3, "name": "独自朗读"},
        "student": {"id": 4, "name": "王小明)"
        + n + R"(", "school": "实验小学"})"
        + (nested.empty() ? std::string(R"(, "teacher": {"id": 9, "name": "李老师"}, "checker": {"teacher_name": "张老师"}, "comment": {"comment": "好"})") : ", " + nested)
        + "}";
}

std::string page(std::initializer_list<int> ids)
{
    std::string text = "[";
    for (int id : ids)
        text += (text.size() > 1 ? "," : "") + entryJson(id);
    return text + "]";
}

// All eight lists must hold exactly `size` elements, whatever the reply was.
void expectAligned(const ReadingEntryLists& lists, size_t size)
{
    EXPECT_EQ(lists.reco_Arr().size(), size);
    EXPECT_EQ(lists.article_Read_Arr().size(), size);
    EXPECT_EQ(lists.photo_Read_Arr().size(), size);
    EXPECT_EQ(lists.teacher_Read_Arr().size(), size);
    EXPECT_EQ(lists.checker_Read_Arr().size(), size);
    EXPECT_EQ(lists.reading_role_Read_Arr().size(), size);
    EXPECT_EQ(lists.student_Read_Arr().size(), size);
    EXPECT_EQ(lists.comment_Read_Arr().size(), size);
}

// Returns the entry ids in list order, and checks through the title and name suffixes that the
// article and student at each index came from the same entry.
std::vector<int64_t> ids(const ReadingEntryLists& lists)
{
    std::vector<int64_t> seen;
    for (size_t i = 0; i < lists.size(); ++i) {
        auto entry = lists.entry(i);
        // Element i of every list comes from entry i.
        EXPECT_EQ(entry.article->title.text(), "静夜思" + entry.rec->idd.description());
        EXPECT_EQ(entry.student->name.text(), "王小明" + entry.rec->idd.description());
        seen.push_back(entry.rec->idd.integerValue());
    }
    return seen;
}

}

TEST(ReadingEntryLists, NullAndAbsentNestedRecordsUnderBothRuleSets)
{
    struct Case {
        const char* nested;
        RuleSet rules;
        // Teacher: "Login idd name" or "Teacher idd name", "(null)" for an empty field.
        const char* teacher;
        Value checkerName;
        Value comment;
    };
    // With teacher, checker and comment null, both rule sets give a Login with id 1 and an empty
    // name; the checker name is a fixed text under R and an empty text under M. With the three
    // keys absent, R gives a Login and M gives a Teacher, both with nil fields, and the checker
    // and comment fields are nil. Sent records are taken as they are under both rule sets, and
    // fields sent as null stay nil.
    const Case cases[] = {
        { R"("teacher": null, "checker": null, "comment": null)", RuleSet::R, "Login 1 ", Value("空"), Value("") },
        { R"("teacher": null, "checker": null, "comment": null)", RuleSet::M, "Login 1 ", Value(""), Value("") },
        { R"("article": null)", RuleSet::R, "Login (null) (null)", Value(), Value() },
        { R"("article": null)", RuleSet::M, "Teacher (null) (null)", Value(), Value() },
        { R"("teacher": {"id": 9, "name": "李老师", "school": "x"}, "checker": {"teacher_name": "张老师"}, "comment": {"comment": "好"})", RuleSet::R,
            "Login 9 李老师", Value("张老师"), Value("好") },
        { R"("teacher": {"id": 9, "name": "李老师", "school": "x"}, "checker": {"teacher_name": "张老师"}, "comment": {"comment": "好"})", RuleSet::M,
            "Teacher 9 李老师", Value("张老师"), Value("好") },
        { R"("teacher": {"id": null, "name": null}, "checker": {"teacher_name": null}, "comment": {})", RuleSet::M, "Teacher (null) (null)", Value(), Value() },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rules == RuleSet::R ? "R " : "M ") << c.nested);
        ReadingEntryLists lists(c.rules);
        EXPECT_EQ(lists.load(json("[" + entryJson(1, c.nested) + "]"), ListLoad::Replace), 1u);
        expectAligned(lists, 1);
        auto entry = lists.entry(0);

        std::string teacher;
        // The teacher is a variant holding either a Login or a Teacher pointer; a nil field's
        // description reads "(null)".
        if (auto* login = std::get_if<std::shared_ptr<Login>>(&entry.teacher))
            teacher = "Login " + (*login)->idd.description() + " " + (*login)->name.description();
        else if (auto* record = std::get_if<std::shared_ptr<Teacher>>(&entry.teacher))
            teacher = "Teacher " + (*record)->idd.description() + " " + (*record)->name.description();
        EXPECT_EQ(teacher, c.teacher);
        // In the null-teacher cases the filled-in Login must hold a real number and a text, not
        // nil values that merely print alike.
        if (std::string(c.teacher) == "Login 1 ") {
            auto login = std::get<std::shared_ptr<Login>>(entry.teacher);
            EXPECT_TRUE(login->idd.isNumber());
            EXPECT_TRUE(login->name.isText());
        }
        // The types are compared as well as the values, so that nil and an empty text count as
        // different.
        EXPECT_EQ(entry.checker->teacher_name.type(), c.checkerName.type());
        EXPECT_EQ(entry.checker->teacher_name, c.checkerName);
        EXPECT_EQ(entry.comment->comment.type(), c.comment.type());
        EXPECT_EQ(entry.comment->comment, c.comment);
        // A stand-in record has only its one field.
        if (std::string(c.nested).find("checker\": null") != std::string::npos) {
            EXPECT_TRUE(entry.checker->idd.isNil());
            EXPECT_TRUE(entry.comment->idd.isNil());
        }
    }
}

TEST(ReadingEntryLists, EntryRecordsKeepTheirValuesAsSent)
{
    ReadingEntryLists lists(RuleSet::R);
    ASSERT_EQ(lists.load(json(page({ 5 })), ListLoad::Replace), 1u);
    auto entry = lists.entry(0);
    EXPECT_EQ(entry.rec->idd, Value(5));
    EXPECT_EQ(entry.rec->rate, Value(3));
    EXPECT_EQ(entry.rec->praise, Value(2));
    // is_praised stays the text "1" as sent and is not turned into a number or boolean.
    EXPECT_EQ(entry.rec->is_praised, Value("1"));
    EXPECT_EQ(entry.rec->read_aloud_file, Value("/uploads/r/5.wav"));
    // The entry record has no title field of its own; the title is kept only in the article
    // record.
    EXPECT_TRUE(entry.rec->title.isNil()) << "nested keys fill their own records";
    EXPECT_EQ(entry.article->title, Value("静夜思5"));
    EXPECT_EQ(entry.article->idd, Value(15));
    EXPECT_EQ(entry.photo->img_url, Value("/p/2.png"));
    EXPECT_EQ(entry.reading_role->name, Value("独自朗读"));
    EXPECT_EQ(entry.student->school, Value("实验小学"));
    // The lists and entry(0) share the same record objects.
    EXPECT_EQ(lists.reco_Arr()[0], entry.rec);
    EXPECT_EQ(lists.comment_Read_Arr()[0], entry.comment);
}

TEST(ReadingEntryLists, ModesMeetArraysAndRepliesThatAreNotArrays)
{
    struct Case {
        const char* what;
        Value reply;
        ListLoad mode;
        std::vector<int64_t> after;
        size_t added;
    };
    // Replace empties the lists on any reply that is not an array, Append then adds nothing, and
    // ClearAndRefill clears only on an array, so a missing reply, an object or a text leaves ids 1
    // and 2. Array elements that are not objects are skipped, and the count returned is the number
    // of entries added.
    const Case cases[] = {
        { "a page replaces", json(page({ 3 })), ListLoad::Replace, { 3 }, 1 },
        { "a page appends", json(page({ 3, 4 })), ListLoad::Append, { 1, 2, 3, 4 }, 2 },
        { "a page clears and refills", json(page({ 3 })), ListLoad::ClearAndRefill, { 3 }, 1 },
        { "an empty array replaces", json("[]"), ListLoad::Replace, {}, 0 },
        { "an empty array appends nothing", json("[]"), ListLoad::Append, { 1, 2 }, 0 },
        { "an empty array clears", json("[]"), ListLoad::ClearAndRefill, {}, 0 },
        { "no reply replaces", Value(), ListLoad::Replace, {}, 0 },
        { "no reply appends nothing", Value(), ListLoad::Append, { 1, 2 }, 0 },
        { "no reply leaves the lists", Value(), ListLoad::ClearAndRefill, { 1, 2 }, 0 },
        { "an object replaces", json(R"({"id": 3})"), ListLoad::Replace, {}, 0 },
        { "an object appends nothing", json(R"({"id": 3})"), ListLoad::Append, { 1, 2 }, 0 },
        { "an object leaves the lists", json(R"({"id": 3})"), ListLoad::ClearAndRefill, { 1, 2 }, 0 },
        { "a single value replaces", json("7"), ListLoad::Replace, {}, 0 },
        { "a text leaves the lists", Value("<html>"), ListLoad::ClearAndRefill, { 1, 2 }, 0 },
        { "elements that are not objects are no entries", json("[7, null, \"x\", [], " + entryJson(3) + "]"), ListLoad::Append, { 1, 2, 3 }, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (RuleSet rules : { RuleSet::R, RuleSet::M }) {
            ReadingEntryLists lists(rules);
            // Each case starts from the entries 1 and 2 and runs under both rule sets.
            lists.load(json(page({ 1, 2 })), ListLoad::Replace);
            EXPECT_EQ(lists.load(c.reply, c.mode), c.added);
            expectAligned(lists, c.after.size());
            EXPECT_EQ(ids(lists), c.after);
        }
    }
}

TEST(ReadingEntryLists, TwoPagesInARowThenTheFirstAgain)
{
    ReadingEntryLists lists(RuleSet::M);
    EXPECT_TRUE(lists.empty());
    expectAligned(lists, 0);
    lists.load(json(page({ 1, 2, 3 })), ListLoad::Replace);
    lists.load(json(page({ 4, 5 })), ListLoad::Append);
    expectAligned(lists, 5);
    EXPECT_EQ(ids(lists), (std::vector<int64_t> { 1, 2, 3, 4, 5 }));
    // Holds the first record so the reload below can be seen to build a new object even for the
    // same id.
    auto kept = lists.reco_Arr()[0];
    lists.load(json(page({ 1, 2 })), ListLoad::Replace);
    expectAligned(lists, 2);
    EXPECT_EQ(ids(lists), (std::vector<int64_t> { 1, 2 }));
    EXPECT_NE(lists.reco_Arr()[0], kept) << "a reload builds new records";
}

/*
 * Parses reply arrays into the eight parallel lists. load() keeps the elements that are objects,
 * parseEntry splits each one into its records, and append() pushes one record onto every list.
 * clear() empties all eight lists together. A teacher, checker or comment key that holds null gets
 * a record with one field preset.
 */
#include "models/ReadingEntryLists.h"

#include "models/Login.h"
#include "models/Teacher.h"

namespace tamsola {

namespace {

// True only for a key that is present and holds null; a missing key gives false.
bool isNull(const kit::Value& entry, const char* key)
{
    return entry.contains(key) && entry[key].isNil();
}

// Makes a record with exactly one field set and every other field nil.
std::shared_ptr<Login> loginWith(kit::Value Login::*field, kit::Value value)
{
    auto record = std::make_shared<Login>();
    (*record).*field = std::move(value);
    return record;
}

}

ReadingEntry ReadingEntryLists::parseEntry(const kit::Value& entry, RuleSet rules)
{
    ReadingEntry parsed;
    // rec is filled from the entry's top-level keys, so any top-level key that is also a Login
    // field, such as "comment", fills rec as well.
    parsed.rec = Login::initWithDic(entry);
    parsed.article = Login::initWithDic(entry["article"]);
    parsed.photo = Login::initWithDic(entry["photo"]);

    // Only a JSON null gets a stand-in record; an absent key gives a record with no fields.
    if (isNull(entry, "teacher")) {
        // A null teacher becomes a Login with idd 1 and an empty name under both rule sets, so
        // under M the variant can still hold a Login.
        auto teacher = loginWith(&Login::idd, kit::Value(1));
        teacher->name = kit::Value("");
        parsed.teacher = teacher;
    } else if (rules == RuleSet::M) {
        parsed.teacher = Teacher::initWithDic(entry["teacher"]);
    } else {
        parsed.teacher = Login::initWithDic(entry["teacher"]);
    }

    // On the null-checker record only teacher_name is set; every other field stays nil.
    if (isNull(entry, "checker"))
        parsed.checker = loginWith(&Login::teacher_name, kit::Value(rules == RuleSet::R ? "空" : ""));
    else
        parsed.checker = Login::initWithDic(entry["checker"]);

    parsed.reading_role = Login::initWithDic(entry["reading_role"]);
    parsed.student = Login::initWithDic(entry["student"]);

    // A null comment becomes a record whose comment field is empty text.
    if (isNull(entry, "comment"))
        parsed.comment = loginWith(&Login::comment, kit::Value(""));
    else
        parsed.comment = Login::initWithDic(entry["comment"]);
    return parsed;
}

size_t ReadingEntryLists::load(const kit::Value& reply, ListLoad mode)
{
    bool isList = reply.isArray();
    // This check runs before anything is cleared, so a non-array reply to a filtered reload keeps
    // the lists and fires no change.
    if (mode == ListLoad::ClearAndRefill && !isList)
        return 0;
    // Replace clears even for a non-array reply; the lists are then left empty and the change
    // handler still runs.
    if (mode != ListLoad::Append)
        clear();
    size_t added = 0;
    // A non-array reply loops zero times. A reply of [object, 5, object] adds two entries and
    // returns 2.
    for (size_t i = 0; i < (isList ? reply.count() : 0); ++i) {
        auto item = reply[i];
        if (!item.isDictionary())
            continue;
        append(parseEntry(item, m_rules));
        ++added;
    }
    // An Append that added nothing leaves the lists unchanged, so it triggers no reload. Replace
    // and an applied ClearAndRefill notify even when they end empty.
    if ((mode != ListLoad::Append || added > 0) && m_changed)
        m_changed();
    return added;
}

ReadingEntry ReadingEntryLists::entry(size_t index) const
{
    // at() throws std::out_of_range for an index at or past size().
    return {
        m_reco_Arr.at(index),
        m_article_Read_Arr.at(index),
        m_photo_Read_Arr.at(index),
        m_teacher_Read_Arr.at(index),
        m_checker_Read_Arr.at(index),
        m_reading_role_Read_Arr.at(index),
        m_student_Read_Arr.at(index),
        m_comment_Read_Arr.at(index),
    };
}

void ReadingEntryLists::clear()
{
    m_reco_Arr.clear();
    m_article_Read_Arr.clear();
    m_photo_Read_Arr.clear();
    m_teacher_Read_Arr.clear();
    m_checker_Read_Arr.clear();
    m_reading_role_Read_Arr.clear();
    m_student_Read_Arr.clear();
    m_comment_Read_Arr.clear();
}

void ReadingEntryLists::append(ReadingEntry entry)
{
    // Moves one record into each list, so every list grows by exactly one and they keep the same
    // length.
    m_reco_Arr.push_back(std::move(entry.rec));
    m_article_Read_Arr.push_back(std::move(entry.article));
    m_photo_Read_Arr.push_back(std::move(entry.photo));
    m_teacher_Read_Arr.push_back(std::move(entry.teacher));
    m_checker_Read_Arr.push_back(std::move(entry.checker));
    m_reading_role_Read_Arr.push_back(std::move(entry.reading_role));
    m_student_Read_Arr.push_back(std::move(entry.student));
    m_comment_Read_Arr.push_back(std::move(entry.comment));
}

}

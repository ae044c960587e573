// Server replies become records and the eight lists of reading entries, whatever the reply
// holds: any JSON at all, objects for arrays, numbers for texts, nulls, huge numbers. The lists
// stay of one length, and every field reads as the screens read it.
#include <cstdlib>
#include <string_view>

#include "kit/core/Value.h"
#include "kit/net/RequestManager.h"
#include "models/Login.h"
#include "models/Music.h"
#include "models/ReadingEntryLists.h"
#include "models/Slider.h"
#include "models/Teacher.h"
#include "support/DecimalId.h"

namespace {

using namespace tamsola;

// Reads the field every way the screens do; the results are discarded, because only a crash or an
// abort fails the input.
void readField(const kit::Value& field)
{
    (void)DecimalId::value(field);
    (void)DecimalId::text(field);
    (void)field.integerValue();
    (void)field.doubleValue();
    (void)field.boolValue();
    (void)kit::format("%@ %ld %d %.1f %s", field, field, field, field, field);
}

// Record::fields() pairs each key with a member pointer, so every member is read both directly and
// through valueForKey.
template<typename Record>
void readRecord(const Record& record)
{
    for (auto& [name, member] : Record::fields()) {
        readField(record.*member);
        (void)record.valueForKey(name);
    }
}

void readTeacher(const TeacherRecord& teacher)
{
    // A teacher entry holds either a Login, read in full, or a Teacher, of which only idd and name
    // are read.
    if (auto* login = std::get_if<std::shared_ptr<Login>>(&teacher)) {
        readRecord(**login);
    } else {
        auto& record = *std::get<std::shared_ptr<Teacher>>(teacher);
        readField(record.idd);
        readField(record.name);
    }
}

void checkLists(const ReadingEntryLists& lists)
{
    // All seven arrays must have the length size() reports, and every entry must have each of its
    // records.
    size_t size = lists.size();
    if (lists.article_Read_Arr().size() != size || lists.photo_Read_Arr().size() != size || lists.teacher_Read_Arr().size() != size
        || lists.checker_Read_Arr().size() != size || lists.reading_role_Read_Arr().size() != size
        || lists.student_Read_Arr().size() != size || lists.comment_Read_Arr().size() != size)
        std::abort();
    for (size_t i = 0; i < size; ++i) {
        auto entry = lists.entry(i);
        for (auto* record : { &entry.rec, &entry.article, &entry.photo, &entry.checker, &entry.reading_role, &entry.student, &entry.comment }) {
            if (!*record)
                std::abort();
            readRecord(**record);
        }
        readTeacher(entry.teacher);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto reply = kit::RequestManager::parseJsonDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply)
        return 0;

    // The same reply is loaded under both rule sets.
    for (auto rules : { RuleSet::R, RuleSet::M }) {
        ReadingEntryLists lists(rules);
        // Appending the same reply must add as many entries as the first load: 3 then 3 gives a
        // size of 6.
        size_t first = lists.load(*reply, ListLoad::Replace);
        size_t more = lists.load(*reply, ListLoad::Append);
        if (first != more || lists.size() != first + more)
            std::abort();
        checkLists(lists);
        // Refilling after a clear must leave the lists consistent too.
        lists.load(*reply, ListLoad::ClearAndRefill);
        checkLists(lists);
    }

    // The whole reply is read as a sign-in record, and each element of it as a slider and as a
    // music record.
    auto signIn = Login::initWithDic(*reply);
    readRecord(*signIn);
    for (size_t i = 0; i < reply->count(); ++i) {
        auto element = (*reply)[i];
        readRecord(*Slider::initWithDic(element));
        readRecord(*Music::initWithDic(element));
    }
    return 0;
}

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "kit/core/Value.h"

namespace tamsola {

class Login;
class Teacher;

// How the nested records of an entry are built. R (recommended list, search): the teacher is a
// Login and a null checker reads "空". M (readings overlay, rankings): the teacher is a Teacher
// and a null checker reads "".
enum class RuleSet {
    R,
    M,
};

// How a reply meets the lists: Replace (a first page: the lists become the reply's entries),
// Append (a next page) or ClearAndRefill (a filtered reload: like Replace, but only when the
// reply is a JSON array; anything else leaves the lists as they were).
enum class ListLoad {
    Replace,
    Append,
    ClearAndRefill,
};

// The teacher of an entry: a Teacher under rule set M, a Login otherwise and for a null teacher.
using TeacherRecord = std::variant<std::shared_ptr<Login>, std::shared_ptr<Teacher>>;

// The records of one reading entry, as a row tap hands them to the detail page.
struct ReadingEntry {
    std::shared_ptr<Login> rec;
    std::shared_ptr<Login> article;
    std::shared_ptr<Login> photo;
    TeacherRecord teacher;
    std::shared_ptr<Login> checker;
    std::shared_ptr<Login> reading_role;
    std::shared_ptr<Login> student;
    std::shared_ptr<Login> comment;
};

// The reading entries of one list (a tab of the home screen, the readings overlay, the search
// results) as eight parallel lists: element i of every list comes from entry i of the replies,
// and row i of the owner's table shows it. Only load() changes the lists, so they always have
// the same length. The owner screen keeps it for its whole life and shares it with the data
// source of its table, which reloads the table whenever the lists change.
class ReadingEntryLists {
public:
    using Records = std::vector<std::shared_ptr<Login>>;

    explicit ReadingEntryLists(RuleSet rules)
        : m_rules(rules)
    {
    }

    RuleSet ruleSet() const { return m_rules; }

    // Parses a reply (a JSON array of entry objects; elements that are not objects are no
    // entries) into the lists, in reply order. Returns the number of entries it added. The
    // change handler runs once the lists have changed: after every Replace, an applied
    // ClearAndRefill, and an Append that added entries.
    size_t load(const kit::Value& reply, ListLoad);
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }
    // The records of one entry, in the order an entry is parsed.
    static ReadingEntry parseEntry(const kit::Value& entry, RuleSet);

    size_t size() const { return m_reco_Arr.size(); }
    bool empty() const { return m_reco_Arr.empty(); }
    // The entry of row `index`; index < size().
    ReadingEntry entry(size_t index) const;

    const Records& reco_Arr() const { return m_reco_Arr; }
    const Records& article_Read_Arr() const { return m_article_Read_Arr; }
    const Records& photo_Read_Arr() const { return m_photo_Read_Arr; }
    const std::vector<TeacherRecord>& teacher_Read_Arr() const { return m_teacher_Read_Arr; }
    const Records& checker_Read_Arr() const { return m_checker_Read_Arr; }
    const Records& reading_role_Read_Arr() const { return m_reading_role_Read_Arr; }
    const Records& student_Read_Arr() const { return m_student_Read_Arr; }
    const Records& comment_Read_Arr() const { return m_comment_Read_Arr; }

private:
    void clear();
    void append(ReadingEntry);

    RuleSet m_rules;
    std::function<void()> m_changed;
    Records m_reco_Arr;
    Records m_article_Read_Arr;
    Records m_photo_Read_Arr;
    std::vector<TeacherRecord> m_teacher_Read_Arr;
    Records m_checker_Read_Arr;
    Records m_reading_role_Read_Arr;
    Records m_student_Read_Arr;
    Records m_comment_Read_Arr;
};

}

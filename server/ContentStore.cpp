/*
 * Keeps the reading app's data in SQLite and turns rows into nlohmann JSON objects with the field
 * names clients read. The constructor creates the schema; after that each public call holds
 * m_mutex for its whole run, so the database is reached by one call at a time. Several lists take
 * an id where 0 means any, page through offsetOf and order by id. The readings list is assembled
 * from fixed condition texts whose values are bound in the same order. Writes check each
 * referenced id and role before changing anything, and return either an error text or the new row
 * id (or nullopt on success); users whose role is the text "true" are teachers, and "false"
 * students.
 */
#include "server/ContentStore.h"

#include "server/PasswordHasher.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <vector>

namespace standin {

using nlohmann::json;

namespace {

// IF NOT EXISTS lets an existing database open with its tables and rows kept. readings keeps
// created_at as local text for display and created_epoch as seconds for filtering and ordering by
// time. checker_key_omitted decides whether listings include a checker key.
constexpr const char* schema = R"SQL(
CREATE TABLE IF NOT EXISTS districts (id INTEGER PRIMARY KEY, name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS schools (id INTEGER PRIMARY KEY, district_id INTEGER NOT NULL REFERENCES districts(id),
    name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS grades (id INTEGER PRIMARY KEY, name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS subjects (id INTEGER PRIMARY KEY, name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, login TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,
    name TEXT NOT NULL, role TEXT NOT NULL, team_class_id INTEGER REFERENCES team_classes(id));
CREATE TABLE IF NOT EXISTS team_classes (id INTEGER PRIMARY KEY, school_id INTEGER NOT NULL REFERENCES schools(id),
    grade_id INTEGER NOT NULL REFERENCES grades(id), name TEXT NOT NULL, teacher_id INTEGER REFERENCES users(id),
    created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS articles (id INTEGER PRIMARY KEY, grade_id INTEGER NOT NULL REFERENCES grades(id),
    subject_id INTEGER NOT NULL REFERENCES subjects(id), title TEXT NOT NULL, author TEXT NOT NULL,
    content TEXT NOT NULL, img_url TEXT NOT NULL, count INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS banners (id INTEGER PRIMARY KEY, article_id INTEGER NOT NULL REFERENCES articles(id),
    img_url TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS music_styles (id INTEGER PRIMARY KEY, name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS musics (id INTEGER PRIMARY KEY, music_style_id INTEGER NOT NULL REFERENCES music_styles(id),
    name TEXT NOT NULL, file_url TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS photo_styles (id INTEGER PRIMARY KEY, name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS photos (id INTEGER PRIMARY KEY, style_id INTEGER NOT NULL REFERENCES photo_styles(id),
    img_url TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS reading_roles (id INTEGER PRIMARY KEY, name TEXT NOT NULL, file_url TEXT NOT NULL,
    created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS readings (id INTEGER PRIMARY KEY, student_id INTEGER NOT NULL REFERENCES users(id),
    article_id INTEGER NOT NULL REFERENCES articles(id), music_id INTEGER REFERENCES musics(id),
    photo_id INTEGER REFERENCES photos(id), reading_role_id INTEGER REFERENCES reading_roles(id),
    read_aloud_file TEXT NOT NULL, device_path TEXT NOT NULL DEFAULT '', rate INTEGER NOT NULL DEFAULT 0,
    checker_id INTEGER REFERENCES users(id), rate_time TEXT, created_at TEXT NOT NULL, created_epoch INTEGER NOT NULL,
    checker_key_omitted INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS comments (id INTEGER PRIMARY KEY, read_aloud_id INTEGER NOT NULL REFERENCES readings(id),
    article_id INTEGER, student_id INTEGER, comment TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS praises (id INTEGER PRIMARY KEY, read_aloud_id INTEGER NOT NULL REFERENCES readings(id),
    user_id INTEGER NOT NULL REFERENCES users(id), created_at TEXT NOT NULL, UNIQUE (read_aloud_id, user_id));
CREATE INDEX IF NOT EXISTS comments_by_reading ON comments (read_aloud_id);
CREATE INDEX IF NOT EXISTS readings_by_student ON readings (student_id);
)SQL";

json optionalText(const SqliteStatement& row, int column)
{
    // A NULL column becomes JSON null rather than an empty string, so clients can tell that no
    // value exists.
    return row.isNull(column) ? json(nullptr) : json(row.text(column));
}

// Pages past any list (up to page 9223372036854775807) give an offset past every row, never an
// overflow.
int64_t offsetOf(int64_t page, int64_t pageSize)
{
    // pageSize must be positive. The page is clamped to 1..lastPage, so page 0 or a negative page
    // gives offset 0, and with pageSize 20, page 3 gives (3 - 1) * 20 = 40.
    int64_t lastPage = std::numeric_limits<int64_t>::max() / pageSize;
    return (std::clamp<int64_t>(page, 1, lastPage) - 1) * pageSize;
}

std::string likePattern(const std::string& keyword)
{
    // The keyword is wrapped in % so it matches anywhere. Each %, _ and backslash is preceded by a
    // backslash, to match the ESCAPE '\' clauses, so the text matches literally: 5%_a becomes
    // %5\%\_a%.
    std::string pattern = "%";
    for (char c : keyword) {
        if (c == '%' || c == '_' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    pattern.push_back('%');
    return pattern;
}

std::string nowText()
{
    return ContentStore::timeText(std::chrono::system_clock::now());
}

}

std::string ContentStore::timeText(std::chrono::system_clock::time_point when)
{
    // This is local time as YYYY-MM-DD HH:MM:SS, 19 characters, which fits the 32-byte buffer.
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts {};
    localtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return buffer;
}

ContentStore::ContentStore(const std::filesystem::path& databaseFile)
    : m_db(databaseFile)
{
    createSchema();
}

void ContentStore::createSchema()
{
    {
        // The existence of readings is checked before the schema runs, so m_createdFresh is true
        // only for a database that did not have the table yet. The block ends this statement
        // before the others run.
        auto stmt = m_db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'readings'");
        m_createdFresh = stmt.step() && stmt.integer(0) == 0;
    }
    m_db.execute("PRAGMA journal_mode = WAL");
    m_db.execute("PRAGMA synchronous = NORMAL");
    m_db.execute("BEGIN");
    m_db.execute(schema);
    m_db.execute("COMMIT");
}

bool ContentStore::userHasRole(int64_t userId, const char* role)
{
    auto stmt = m_db.prepare("SELECT 1 FROM users WHERE id = ? AND role = ?");
    stmt.bind(1, userId).bind(2, role);
    return stmt.step();
}

std::optional<json> ContentStore::signIn(const std::string& userId, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    auto stmt = m_db.prepare("SELECT id, name, role, password_hash, login FROM users WHERE login = ?");
    stmt.bind(1, userId);
    // An unknown login and a wrong password give the same empty result.
    if (!stmt.step() || !PasswordHasher::verify(password, stmt.text(3)))
        return std::nullopt;
    // is_teacher carries the role text as stored.
    return json { { "id", stmt.integer(0) }, { "name", stmt.text(1) }, { "is_teacher", stmt.text(2) },
        { "user_id", stmt.text(4) } };
}

namespace {

json articleJson(const SqliteStatement& row, int first)
{
    return json { { "id", row.integer(first) }, { "title", row.text(first + 1) }, { "name", row.text(first + 2) },
        { "content", row.text(first + 3) }, { "img_url", row.text(first + 4) }, { "count", row.integer(first + 5) },
        { "grade_id", row.integer(first + 6) }, { "subject_id", row.integer(first + 7) },
        { "created_at", row.text(first + 8) } };
}

constexpr const char* articleColumns
    = "a.id, a.title, a.author, a.content, a.img_url, a.count, a.grade_id, a.subject_id, a.created_at";

}

json ContentStore::banners()
{
    std::lock_guard lock(m_mutex);
    auto stmt = m_db.prepare(std::string("SELECT b.img_url, ") + articleColumns
        + " FROM banners b JOIN articles a ON a.id = b.article_id ORDER BY b.id");
    json list = json::array();
    while (stmt.step()) {
        // Article columns start at index 1. The banner's own image (column 0) replaces the
        // article's img_url.
        json banner = articleJson(stmt, 1);
        banner["img_url"] = stmt.text(0);
        list.push_back(std::move(banner));
    }
    return list;
}

json ContentStore::namedList(NamedList which)
{
    static constexpr const char* queries[] = {
        "SELECT id, name, created_at FROM grades ORDER BY id",
        "SELECT id, name, created_at FROM subjects ORDER BY id",
        "SELECT id, name, created_at FROM districts ORDER BY id",
        "SELECT id, name, created_at FROM music_styles ORDER BY id",
        "SELECT id, name, created_at FROM photo_styles ORDER BY id",
    };
    std::lock_guard lock(m_mutex);
    // The enum's value indexes this array, so the array's order must match the NamedList values.
    auto stmt = m_db.prepare(queries[static_cast<size_t>(which)]);
    json list = json::array();
    while (stmt.step())
        list.push_back({ { "id", stmt.integer(0) }, { "name", stmt.text(1) }, { "created_at", stmt.text(2) } });
    return list;
}

json ContentStore::articles(int64_t gradeId, int64_t page)
{
    std::lock_guard lock(m_mutex);
    // A gradeId of 0 makes the first test true and lists every grade; the same form is used by
    // musics and photos.
    auto stmt = m_db.prepare(std::string("SELECT ") + articleColumns
        + " FROM articles a WHERE (? = 0 OR a.grade_id = ?) ORDER BY a.id LIMIT ? OFFSET ?");
    stmt.bind(1, gradeId).bind(2, gradeId).bind(3, articlePageSize).bind(4, offsetOf(page, articlePageSize));
    json list = json::array();
    while (stmt.step())
        list.push_back(articleJson(stmt, 0));
    return list;
}

json ContentStore::musics(int64_t styleId)
{
    std::lock_guard lock(m_mutex);
    auto stmt = m_db.prepare("SELECT m.id, m.name, m.file_url, m.music_style_id, s.name, m.created_at FROM musics m "
                             "JOIN music_styles s ON s.id = m.music_style_id WHERE (? = 0 OR m.music_style_id = ?) "
                             "ORDER BY m.id");
    stmt.bind(1, styleId).bind(2, styleId);
    json list = json::array();
    while (stmt.step())
        list.push_back({ { "id", stmt.integer(0) }, { "name", stmt.text(1) }, { "file_url", stmt.text(2) },
            { "music_style_id", stmt.integer(3) }, { "music_style", stmt.text(4) }, { "created_at", stmt.text(5) } });
    return list;
}

json ContentStore::photos(int64_t styleId, int64_t page)
{
    std::lock_guard lock(m_mutex);
    auto stmt = m_db.prepare("SELECT p.id, p.img_url, p.style_id, s.name, p.created_at FROM photos p "
                             "JOIN photo_styles s ON s.id = p.style_id WHERE (? = 0 OR p.style_id = ?) "
                             "ORDER BY p.id LIMIT ? OFFSET ?");
    stmt.bind(1, styleId).bind(2, styleId).bind(3, photoPageSize).bind(4, offsetOf(page, photoPageSize));
    json list = json::array();
    while (stmt.step())
        list.push_back({ { "id", stmt.integer(0) }, { "img_url", stmt.text(1) },
            { "background_imgs_style_id", stmt.integer(2) }, { "background_imgs_style", stmt.text(3) },
            { "created_at", stmt.text(4) } });
    return list;
}

json ContentStore::readingRoles()
{
    std::lock_guard lock(m_mutex);
    auto stmt = m_db.prepare("SELECT id, name, file_url, created_at FROM reading_roles ORDER BY id");
    json list = json::array();
    while (stmt.step())
        list.push_back({ { "id", stmt.integer(0) }, { "name", stmt.text(1) }, { "file_url", stmt.text(2) },
            { "created_at", stmt.text(3) } });
    return list;
}

json ContentStore::schools(int64_t districtId)
{
    std::lock_guard lock(m_mutex);
    auto stmt = m_db.prepare("SELECT id, name, created_at, district_id FROM schools WHERE district_id = ? ORDER BY id");
    stmt.bind(1, districtId);
    json list = json::array();
    while (stmt.step())
        list.push_back({ { "id", stmt.integer(0) }, { "name", stmt.text(1) }, { "created_at", stmt.text(2) },
            { "district_id", stmt.integer(3) } });
    return list;
}

json ContentStore::teamClasses(int64_t schoolId, int64_t gradeId)
{
    std::lock_guard lock(m_mutex);
    auto stmt = m_db.prepare("SELECT id, name, created_at, school_id, grade_id FROM team_classes "
                             "WHERE school_id = ? AND grade_id = ? ORDER BY id");
    stmt.bind(1, schoolId).bind(2, gradeId);
    json list = json::array();
    while (stmt.step())
        list.push_back({ { "id", stmt.integer(0) }, { "name", stmt.text(1) }, { "created_at", stmt.text(2) },
            { "school_id", stmt.integer(3) }, { "grade_id", stmt.integer(4) } });
    return list;
}

json ContentStore::readings(const ReadingFilter& filter, int64_t page)
{
    std::lock_guard lock(m_mutex);
    // The newest comment is joined through the largest comment id of the reading. The class,
    // school, district, grade, teacher, checker, photo, role and music are LEFT JOINs, so their
    // columns may be NULL.
    std::string sql = R"SQL(
SELECT r.id, r.rate, r.rate_time, r.created_at, r.read_aloud_file, r.checker_key_omitted,
    a.id, a.title, a.author, a.img_url, a.content, a.count,
    p.id, p.img_url,
    rr.id, rr.name,
    m.name,
    s.id, s.name, d.name, sc.name, g.name, tc.name,
    t.id, t.name,
    ck.id, ck.name,
    c.id, c.comment, c.created_at,
    (SELECT COUNT(*) FROM praises WHERE read_aloud_id = r.id) AS praise_count,
    EXISTS (SELECT 1 FROM praises WHERE read_aloud_id = r.id AND user_id = ?) AS praised
FROM readings r
JOIN articles a ON a.id = r.article_id
JOIN users s ON s.id = r.student_id
LEFT JOIN team_classes tc ON tc.id = s.team_class_id
LEFT JOIN schools sc ON sc.id = tc.school_id
LEFT JOIN districts d ON d.id = sc.district_id
LEFT JOIN grades g ON g.id = tc.grade_id
LEFT JOIN users t ON t.id = tc.teacher_id
LEFT JOIN users ck ON ck.id = r.checker_id
LEFT JOIN photos p ON p.id = r.photo_id
LEFT JOIN reading_roles rr ON rr.id = r.reading_role_id
LEFT JOIN musics m ON m.id = r.music_id
LEFT JOIN comments c ON c.id = (SELECT MAX(id) FROM comments WHERE read_aloud_id = r.id)
WHERE 1 = 1)SQL";

    // Every condition is a fixed text; all values go in as bound parameters, in this order.
    std::vector<std::variant<int64_t, std::string>> values;
    // The praised subquery's placeholder comes first in the text, so the viewer id is bound first;
    // with no viewer, 0 is bound.
    values.emplace_back(filter.viewer == ReadingFilter::Viewer::None ? int64_t(0) : filter.viewerId);
    // Each active condition appends its text and its values together, which keeps placeholders and
    // values in the same order however many filters apply.
    auto condition = [&](bool active, const char* text, auto... bound) {
        if (!active)
            return;
        sql += text;
        (values.emplace_back(bound), ...);
    };
    condition(filter.subjectId != 0, " AND a.subject_id = ?", filter.subjectId);
    condition(filter.districtId != 0, " AND sc.district_id = ?", filter.districtId);
    condition(filter.schoolId != 0, " AND tc.school_id = ?", filter.schoolId);
    condition(filter.gradeId != 0, " AND tc.grade_id = ?", filter.gradeId);
    condition(filter.teamClassId != 0, " AND tc.id = ?", filter.teamClassId);
    if (filter.period != ReadingFilter::Period::All) {
        // Week looks back 7 days and any other period except All looks back 30; the cutoff is
        // compared in epoch seconds.
        auto days = filter.period == ReadingFilter::Period::Week ? 7 : 30;
        auto since = std::chrono::system_clock::now() - std::chrono::hours(24 * days);
        condition(true, " AND r.created_epoch >= ?", int64_t(std::chrono::system_clock::to_time_t(since)));
    }
    // Limiting to the viewer's own readings with no viewer returns an empty list without querying.
    if (filter.onlyViewersReadings) {
        if (filter.viewer == ReadingFilter::Viewer::Teacher)
            condition(true, " AND tc.teacher_id = ?", filter.viewerId);
        else if (filter.viewer == ReadingFilter::Viewer::Student)
            condition(true, " AND r.student_id = ?", filter.viewerId);
        else
            return json::array();
    }
    if (filter.keyword) {
        auto pattern = likePattern(*filter.keyword);
        // The same pattern is bound four times, once for each placeholder: title, author, student
        // name and any comment of the reading.
        condition(true,
            " AND (a.title LIKE ? ESCAPE '\\' OR a.author LIKE ? ESCAPE '\\' OR s.name LIKE ? ESCAPE '\\'"
            " OR EXISTS (SELECT 1 FROM comments WHERE read_aloud_id = r.id AND comment LIKE ? ESCAPE '\\'))",
            pattern, pattern, pattern, pattern);
    }
    // Ties fall back to descending id, so rows with equal scores or times keep a fixed order from
    // page to page.
    sql += filter.order == ReadingFilter::Order::Ranking ? " ORDER BY praise_count DESC, r.rate DESC, r.id DESC"
                                                         : " ORDER BY r.created_epoch DESC, r.id DESC";
    sql += " LIMIT ? OFFSET ?";
    values.emplace_back(readingPageSize);
    values.emplace_back(offsetOf(page, readingPageSize));

    auto stmt = m_db.prepare(sql);
    // SQLite parameters count from 1; std::visit binds each value as an integer or as text.
    for (size_t i = 0; i < values.size(); ++i)
        std::visit([&](const auto& value) { stmt.bind(static_cast<int>(i + 1), value); }, values[i]);

    json list = json::array();
    while (stmt.step()) {
        json entry {
            { "id", stmt.integer(0) },
            { "rate", stmt.integer(1) },
            { "rate_time", optionalText(stmt, 2) },
            { "created_at", stmt.text(3) },
            { "read_aloud_file", stmt.text(4) },
            { "music_name", optionalText(stmt, 16) },
            { "praise", stmt.integer(30) },
            { "is_praised", stmt.integer(31) },
        };
        entry["article"] = { { "id", stmt.integer(6) }, { "title", stmt.text(7) }, { "name", stmt.text(8) },
            { "img_url", stmt.text(9) }, { "content", stmt.text(10) }, { "count", stmt.integer(11) } };
        // Photo, reading role, teacher and comment become null when their join found nothing.
        entry["photo"] = stmt.isNull(12) ? json(nullptr) : json { { "id", stmt.integer(12) }, { "img_url", stmt.text(13) } };
        entry["reading_role"] = stmt.isNull(14) ? json(nullptr) : json { { "id", stmt.integer(14) }, { "name", stmt.text(15) } };
        entry["student"] = { { "id", stmt.integer(17) }, { "name", stmt.text(18) }, { "district", optionalText(stmt, 19) },
            { "school", optionalText(stmt, 20) }, { "grade", optionalText(stmt, 21) }, { "team_class", optionalText(stmt, 22) } };
        entry["teacher"] = stmt.isNull(23) ? json(nullptr) : json { { "id", stmt.integer(23) }, { "name", stmt.text(24) } };
        // When checker_key_omitted is nonzero the entry has no checker key at all, which differs
        // from a null checker.
        if (!stmt.integer(5)) {
            entry["checker"] = stmt.isNull(25) ? json(nullptr)
                                               : json { { "id", stmt.integer(25) }, { "teacher_name", stmt.text(26) } };
        }
        entry["comment"] = stmt.isNull(27)
            ? json(nullptr)
            : json { { "id", stmt.integer(27) }, { "comment", stmt.text(28) }, { "created_at", stmt.text(29) } };
        list.push_back(std::move(entry));
    }
    return list;
}

std::variant<int64_t, std::string> ContentStore::createReading(const UploadFields& fields)
{
    std::lock_guard lock(m_mutex);
    // Checks run in a fixed order and the first failure is returned. The student and article are
    // required; music, photo and role may be absent, and an absent id passes its check.
    if (!fields.studentId || !userHasRole(*fields.studentId, "false"))
        return std::string("student_id does not name a student");
    auto exists = [&](const char* sql, const std::optional<int64_t>& id) {
        if (!id)
            return true;
        auto stmt = m_db.prepare(sql);
        stmt.bind(1, *id);
        return stmt.step();
    };
    if (!fields.articleId || !exists("SELECT 1 FROM articles WHERE id = ?", fields.articleId))
        return std::string("article_id does not name an article");
    if (!exists("SELECT 1 FROM musics WHERE id = ?", fields.musicId))
        return std::string("music_id does not name a piece of music");
    if (!exists("SELECT 1 FROM photos WHERE id = ?", fields.photoId))
        return std::string("background_img_id does not name a picture");
    if (!exists("SELECT 1 FROM reading_roles WHERE id = ?", fields.readingRoleId))
        return std::string("reading_role_id does not name a reading role");

    auto now = std::chrono::system_clock::now();
    auto stmt = m_db.prepare("INSERT INTO readings (student_id, article_id, music_id, photo_id, reading_role_id, "
                             "read_aloud_file, device_path, created_at, created_epoch) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    stmt.bind(1, fields.studentId).bind(2, fields.articleId).bind(3, fields.musicId).bind(4, fields.photoId);
    stmt.bind(5, fields.readingRoleId).bind(6, fields.readAloudFile).bind(7, fields.devicePath);
    stmt.bind(8, timeText(now)).bind(9, int64_t(std::chrono::system_clock::to_time_t(now)));
    stmt.run();
    int64_t id = m_db.lastInsertId();
    // After the reading is stored, the article's read count goes up by one.
    auto count = m_db.prepare("UPDATE articles SET count = count + 1 WHERE id = ?");
    count.bind(1, *fields.articleId).run();
    return id;
}

std::variant<int64_t, std::string> ContentStore::addComment(std::optional<int64_t> readingId,
    std::optional<int64_t> articleId, std::optional<int64_t> studentId, const std::string& comment)
{
    std::lock_guard lock(m_mutex);
    if (!readingId)
        return std::string("read_aloud_id is missing");
    auto reading = m_db.prepare("SELECT student_id, article_id FROM readings WHERE id = ?");
    reading.bind(1, *readingId);
    if (!reading.step())
        return std::string("read_aloud_id does not name a reading");
    // The comment must come from the reader and name the article that was read. The stored values
    // are taken from the reading row.
    if (!studentId || *studentId != reading.integer(0))
        return std::string("student_id is not the reader");
    if (!articleId || *articleId != reading.integer(1))
        return std::string("article_id is not the article read");
    auto stmt = m_db.prepare(
        "INSERT INTO comments (read_aloud_id, article_id, student_id, comment, created_at) VALUES (?, ?, ?, ?, ?)");
    stmt.bind(1, *readingId).bind(2, reading.integer(1)).bind(3, reading.integer(0)).bind(4, comment).bind(5, nowText());
    stmt.run();
    return m_db.lastInsertId();
}

std::optional<std::string> ContentStore::rate(int64_t readingId, std::optional<int64_t> score,
    std::optional<int64_t> teacherId)
{
    std::lock_guard lock(m_mutex);
    // The score range is checked first, then the teacher; a missing reading is found only when the
    // update changes no row.
    if (!score || *score < 1 || *score > 5)
        return std::string("rate must be 1 to 5");
    if (!teacherId || !userHasRole(*teacherId, "true"))
        return std::string("teacher_id does not name a teacher");
    // checker_key_omitted is reset so that listings show the checker.
    auto stmt = m_db.prepare("UPDATE readings SET rate = ?, checker_id = ?, rate_time = ?, checker_key_omitted = 0 "
                             "WHERE id = ?");
    stmt.bind(1, *score).bind(2, teacherId).bind(3, nowText()).bind(4, readingId);
    stmt.run();
    if (m_db.changes() == 0)
        return std::string("no such reading");
    return std::nullopt;
}

std::optional<std::string> ContentStore::praise(std::optional<int64_t> readingId, std::optional<int64_t> userId,
    bool teacher)
{
    std::lock_guard lock(m_mutex);
    if (!userId)
        return std::string(teacher ? "teacher_id is missing" : "student_id is missing");
    if (!userHasRole(*userId, teacher ? "true" : "false"))
        return std::string(teacher ? "teacher_id does not name a teacher" : "student_id does not name a student");
    if (!readingId)
        return std::string("read_aloud_id is missing");
    auto reading = m_db.prepare("SELECT 1 FROM readings WHERE id = ?");
    reading.bind(1, *readingId);
    if (!reading.step())
        return std::string("read_aloud_id does not name a reading");
    // With UNIQUE (read_aloud_id, user_id), OR IGNORE makes a repeated praise a no-op that still
    // returns success, so each user counts once per reading.
    auto stmt = m_db.prepare("INSERT OR IGNORE INTO praises (read_aloud_id, user_id, created_at) VALUES (?, ?, ?)");
    stmt.bind(1, *readingId).bind(2, *userId).bind(3, nowText());
    stmt.run();
    return std::nullopt;
}

std::optional<ContentStore::ShareDetails> ContentStore::shareDetails(int64_t readingId)
{
    std::lock_guard lock(m_mutex);
    auto stmt = m_db.prepare("SELECT a.title, a.author, s.name, sc.name, tc.name, r.read_aloud_file, p.img_url "
                             "FROM readings r JOIN articles a ON a.id = r.article_id JOIN users s ON s.id = r.student_id "
                             "LEFT JOIN team_classes tc ON tc.id = s.team_class_id "
                             "LEFT JOIN schools sc ON sc.id = tc.school_id LEFT JOIN photos p ON p.id = r.photo_id "
                             "WHERE r.id = ?");
    stmt.bind(1, readingId);
    // An unknown reading id gives nullopt.
    if (!stmt.step())
        return std::nullopt;
    return ShareDetails { stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4), stmt.text(5),
        stmt.text(6) };
}

}

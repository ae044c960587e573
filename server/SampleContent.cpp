/*
 * Builds the sample school in a store and writes the media files its records point to. seed
 * inserts every table's rows in one transaction, parents before the rows that name them by id, so
 * the ids it relies on follow insertion order. ensureMedia reads the stored paths back under the
 * store's mutex and drops those whose files already exist under the data folder. It then draws the
 * rest on up to eight threads, optionally through a shared cache folder. Reading takes look up
 * their length in the readings vector by id, so ensureMedia expects the records that seed made.
 */
#include "server/SampleContent.h"

#include "server/ContentStore.h"
#include "server/MediaFactory.h"
#include "server/PasswordHasher.h"
#include "server/SampleArticles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace standin {

namespace fs = std::filesystem;

namespace {

// One account. A teamClassId of 0 means no class; any other value is a team_classes id, set only
// after the classes exist. role is stored as given.
struct SampleUser {
    const char* login;
    const char* password;
    const char* name;
    const char* role;
    int64_t teamClassId;
};

// One class. A teacherId of 0 is stored as a null teacher; any other value is a user id.
struct SampleClass {
    int64_t schoolId, gradeId;
    const char* name;
    int64_t teacherId;
};

// One reading with its comment and praises. Ids are those the seeded tables get by insertion
// order, and 0 for rate or checkerId means unrated or no checker. ageDays sets its creation time
// before now, and a null comment adds no comment row. takeSeconds is the length of the drawn take.
struct SampleReading {
    int64_t studentId, articleId, musicId, photoId, roleId;
    int64_t rate, checkerId;
    double ageDays;
    const char* comment;
    std::vector<int64_t> praisedBy;
    bool omitCheckerKey;
    const char* fileExtension;
    double takeSeconds { 3 };
};

// Ids follow insertion order: teachers 1-3, students 4-9, the office account 10.
const std::vector<SampleUser> users {
    { "t2001", "123456", "李老师", "true", 0 },
    { "t2002", "123456", "张老师", "true", 0 },
    { "t2003", "123456", "陈老师", "true", 0 },
    { "s1001", "123456", "王小明", "false", 1 },
    { "s1002", "123456", "李华", "false", 1 },
    { "s1003", "123456", "赵磊", "false", 3 },
    { "s1004", "123456", "孙丽", "false", 4 },
    { "s1005", "123456", "周杰", "false", 5 },
    { "s1006", "a&b=c +d%", "钱多多", "false", 2 },
    { "a1001", "123456", "教务处", "admin", 0 },
};

// These get ids 1-5 in this order; the fourth has no teacher.
const std::vector<SampleClass> classes {
    { 1, 3, "三年级一班", 1 },
    { 1, 3, "三年级二班", 1 },
    { 1, 4, "四年级一班", 2 },
    { 3, 5, "五年级三班", 0 },
    { 2, 3, "三年级一班", 2 },
};

// Readings 1-14 cover the entry shapes; 15-30 add pages to every list (readings of s1001 and of
// t2001's classes fill two pages, the week's ranking too), a comment for each font step of the
// detail page (20, 21 with an emoji, 30, 31, 40, 41 and 50 UTF-16 code units), "&" in a title
// and in comments, unrated readings of t2002's classes, a rater who is not the class teacher and
// a one-minute take.
const std::vector<SampleReading> readings {
    { 4, 1, 1, 1, 1, 5, 1, 1, "我最喜欢这首诗了！", { 4, 5, 1 }, false, ".wav" },
    { 4, 2, 2, 3, 2, 0, 0, 2, nullptr, {}, false, ".wav" },
    { 5, 12, 3, 9, 1, 3, 1, 10, "读得有点快，下次慢一点。", { 4 }, false, ".wav" },
    { 6, 15, 4, 15, 3, 1, 2, 40, "第一次朗读", {}, true, ".wav" },
    { 7, 17, 5, 5, 4, 0, 0, 3, "桃花源真美", { 6, 8 }, false, ".wav" },
    { 5, 14, 1, 10, 2, 4, 1, 5, nullptr, { 4, 5, 6, 8 }, false, ".amr" },
    { 8, 7, 6, 16, 1, 2, 2, 12, "登高望远", { 8 }, false, ".wav" },
    { 9, 4, 2, 2, 1, 0, 0, 0.1, "粒粒皆辛苦", {}, false, ".wav" },
    { 4, 20, 3, 11, 3, 4, 1, 6, "出师表好长，我读了三遍。", { 5 }, false, ".wav" },
    { 6, 19, 4, 6, 2, 5, 2, 20, "先天下之忧而忧，后天下之乐而乐。", { 4, 5, 6, 7, 8 }, false, ".wav" },
    { 8, 21, 5, 17, 1, 3, 2, 4, "长恨歌很长很长", { 6 }, false, ".wav" },
    { 7, 8, 1, 4, 2, 0, 0, 8, nullptr, { 4 }, false, ".wav" },
    { 5, 9, 2, 12, 4, 5, 1, 0.5, "送别", { 9 }, false, ".wav" },
    { 9, 3, 6, 18, 1, 1, 1, 45, "鹅鹅鹅", {}, false, ".wav" },
    { 4, 11, 2, 7, 1, 0, 0, 6.3, "游子吟读哭了，想起外婆给我织的毛衣🧣好暖", { 5 }, false, ".wav" },
    { 4, 13, 4, 13, 2, 4, 1, 1.5, "这首诗我已经背下来了，妈妈夸我读得真好！", { 5, 9, 2 }, false, ".wav" },
    { 4, 22, 5, 19, 1, 5, 1, 0.3, "爸爸 & 妈妈都说我读得有感情", { 4, 5, 6, 7, 8, 9, 1 }, false, ".wav" },
    { 4, 17, 1, 2, 3, 3, 3, 14, "桃花源里的人真幸福，我也想去看看，老师说这是作者的理想世界。", {}, false, ".wav" },
    { 4, 16, 3, 8, 4, 0, 0, 25, "爱莲说里我最喜欢出淤泥而不染这一句，读的时候要慢一点，声音要稳", { 8 }, false, ".wav" },
    { 4, 18, 6, 14, 2, 2, 1, 35, "春江花月夜很长，我分了三次才读完，中间换气的地方还不太好，下次要把节奏读得更均匀", {}, false, ".wav" },
    { 4, 19, 2, 20, 1, 5, 1, 50, "岳阳楼记写景的部分要有起伏，最后一段要读出范仲淹的胸怀，我还要再多练好几遍才行呢！", { 5, 6 }, false,
        ".wav" },
    { 4, 21, 1, 10, 2, 4, 1, 60, "长恨歌和琵琶行一起读下来用了很久，嗓子都有点哑了，白居易写得太好了，每一句都值得慢慢读，我会再努力！", { 9 },
        false, ".wav", 60 },
    { 4, 5, 2, 3, 1, 0, 0, 70, nullptr, {}, false, ".wav" },
    { 5, 22, 3, 18, 2, 0, 0, 6.6, "空山新雨后 & 人闲桂花落，两首都喜欢", { 4 }, false, ".wav" },
    { 6, 10, 4, 6, 1, 0, 0, 2.5, "霜叶红于二月花", {}, false, ".wav" },
    { 8, 12, 5, 9, 3, 0, 0, 9, nullptr, { 6 }, false, ".wav" },
    { 7, 18, 6, 15, 1, 3, 3, 16, "月亮 & 江水，好美的夜晚", { 7 }, false, ".wav" },
    { 9, 1, 1, 1, 4, 2, 1, 33, "举头望明月", {}, false, ".wav" },
    { 6, 14, 2, 11, 2, 4, 2, 5.5, "孤帆远影碧空尽", { 6, 2 }, false, ".wav" },
    { 5, 6, 3, 4, 1, 1, 1, 80, nullptr, {}, false, ".wav" },
};

// Cover path of the article at vector position index, numbered index + 1 to match the id that
// article gets. Position 1 gets a name with a space and non-ASCII characters. Every fifth position
// (4, 9, 14 and so on) is a JPEG: index 4 gives "cover-5.jpg", index 0 gives "cover-1.png".
std::string articleCover(size_t index)
{
    if (index == 1)
        return "/uploads/covers/春晓 封面.png";
    if (index % 5 == 4)
        return "/uploads/covers/cover-" + std::to_string(index + 1) + ".jpg";
    return "/uploads/covers/cover-" + std::to_string(index + 1) + ".png";
}

// Photo n, for n from 1 to 20, is a JPEG when n is a multiple of 5 (5, 10, 15, 20) and a PNG
// otherwise.
std::string photoPath(int n)
{
    return "/uploads/photos/photo-" + std::to_string(n) + (n % 5 == 0 ? ".jpg" : ".png");
}

}

// The fixed ids used below (the districts of schools, the banner articles 1, 17 and 21, the
// reading ids) only hold when each table starts empty.
void SampleContent::seed(ContentStore& store)
{
    // The store's mutex is held for the whole fill so nothing else uses the connection meanwhile.
    std::lock_guard lock(store.mutex());
    auto& db = store.database();
    const auto now = std::chrono::system_clock::now();
    // Every fixed record gets the same creation time, 90 days before now, which is older than
    // every reading (the oldest is 80 days).
    const auto stamp = ContentStore::timeText(now - std::chrono::hours(24 * 90));
    // Prepares sql, binds each value to the next "?" from 1 in argument order (the comma fold runs
    // left to right), runs it and returns the new row's id. For the UPDATE below, the returned id
    // goes unused.
    auto insert = [&](const char* sql, auto... values) {
        auto stmt = db.prepare(sql);
        int index = 1;
        (stmt.bind(index++, values), ...);
        stmt.run();
        return db.lastInsertId();
    };

    // Every row below is written inside this one transaction, which the single COMMIT at the end
    // closes.
    db.execute("BEGIN");
    for (const char* name : { "东城区", "西城区", "朝阳区" })
        insert("INSERT INTO districts (name, created_at) VALUES (?, ?)", name, stamp);
    // Schools name districts by id: districts 1 and 2 from the loop above.
    insert("INSERT INTO schools (district_id, name, created_at) VALUES (?, ?, ?)", int64_t(1), "实验小学", stamp);
    insert("INSERT INTO schools (district_id, name, created_at) VALUES (?, ?, ?)", int64_t(1), "育才小学", stamp);
    insert("INSERT INTO schools (district_id, name, created_at) VALUES (?, ?, ?)", int64_t(2), "西城第一小学", stamp);
    for (const char* name : { "一年级", "二年级", "三年级", "四年级", "五年级", "六年级" })
        insert("INSERT INTO grades (name, created_at) VALUES (?, ?)", name, stamp);
    for (const char* name : { "古诗", "散文", "童话" })
        insert("INSERT INTO subjects (name, created_at) VALUES (?, ?)", name, stamp);

    // Users go in before the classes, since a class names its teacher by user id. Each password is
    // stored only as PasswordHasher's hash.
    for (const auto& user : users)
        insert("INSERT INTO users (login, password_hash, name, role) VALUES (?, ?, ?, ?)", user.login,
            PasswordHasher::hash(user.password), user.name, user.role);
    for (const auto& teamClass : classes) {
        auto stmt = db.prepare("INSERT INTO team_classes (school_id, grade_id, name, teacher_id, created_at) "
                               "VALUES (?, ?, ?, ?, ?)");
        stmt.bind(1, teamClass.schoolId).bind(2, teamClass.gradeId).bind(3, teamClass.name);
        // A teacherId of 0 binds NULL, as for the fourth class.
        stmt.bind(4, teamClass.teacherId ? std::optional<int64_t>(teamClass.teacherId) : std::nullopt).bind(5, stamp);
        stmt.run();
    }
    // Now that classes 1-5 exist, each student gets its class; teachers and the office account
    // keep none.
    for (const auto& user : users) {
        if (user.teamClassId)
            insert("UPDATE users SET team_class_id = ? WHERE login = ?", user.teamClassId, user.login);
    }

    const auto& articles = sampleArticles();
    // Article ids follow the vector order, which the numbering in articleCover relies on.
    for (size_t i = 0; i < articles.size(); ++i) {
        const auto& article = articles[i];
        auto stmt = db.prepare("INSERT INTO articles (grade_id, subject_id, title, author, content, img_url, count, "
                               "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        stmt.bind(1, article.gradeId).bind(2, article.subjectId).bind(3, article.title).bind(4, article.author);
        stmt.bind(5, article.content).bind(6, articleCover(i)).bind(7, article.count).bind(8, stamp);
        stmt.run();
    }
    int banner = 0;
    // Banners point at articles 1, 17 and 21 and take the images banner-1 to banner-3 in that
    // order.
    for (int64_t articleId : { 1, 17, 21 })
        insert("INSERT INTO banners (article_id, img_url) VALUES (?, ?)", articleId,
            "/uploads/banners/banner-" + std::to_string(++banner) + ".png");

    for (const char* name : { "古典", "轻音乐", "民乐", "摇滚" })
        insert("INSERT INTO music_styles (name, created_at) VALUES (?, ?)", name, stamp);
    // Music files are MP3 when MediaFactory can encode it and WAV otherwise; ensureMedia later
    // draws whatever path is stored.
    const std::string musicExtension = MediaFactory::canEncodeMp3() ? ".mp3" : ".wav";
    struct Piece {
        int64_t style;
        const char* name;
        std::string file;
    };
    const std::vector<Piece> pieces {
        { 1, "春江花月", "chunjiang" },
        { 2, "清晨", "qingchen" },
        { 3, "高山流水", "gaoshan" },
        { 2, "小溪", "xiaoxi" },
        { 1, "月光", "yueguang" },
        { 3, "古筝 小调", "古筝 小调" },
    };
    for (const auto& piece : pieces)
        insert("INSERT INTO musics (music_style_id, name, file_url, created_at) VALUES (?, ?, ?, ?)", piece.style,
            piece.name, "/uploads/music/" + piece.file + musicExtension, stamp);

    for (const char* name : { "风景", "星空", "花卉" })
        insert("INSERT INTO photo_styles (name, created_at) VALUES (?, ?)", name, stamp);
    // Photos 1-8 get style 1, 9-14 get style 2 and 15-20 get style 3.
    for (int n = 1; n <= 20; ++n)
        insert("INSERT INTO photos (style_id, img_url, created_at) VALUES (?, ?, ?)", int64_t(n <= 8 ? 1 : n <= 14 ? 2
                                                                                                                   : 3),
            photoPath(n), stamp);

    int role = 0;
    for (const char* name : { "独自朗读", "配乐朗读", "分角色朗读", "师生共读" })
        insert("INSERT INTO reading_roles (name, file_url, created_at) VALUES (?, ?, ?)", name,
            "/uploads/roles/role-" + std::to_string(++role) + ".png", stamp);

    // Reading i gets id i + 1 and the file "sample-" plus i + 1 with its extension, which
    // ensureMedia maps back to this vector entry.
    for (size_t i = 0; i < readings.size(); ++i) {
        const auto& reading = readings[i];
        // ageDays becomes whole seconds before now: 0.1 days is 8640 seconds, so reading 8 is 2.4
        // hours old.
        auto created = now - std::chrono::seconds(static_cast<int64_t>(reading.ageDays * 86400));
        auto stmt = db.prepare("INSERT INTO readings (student_id, article_id, music_id, photo_id, reading_role_id, "
                               "read_aloud_file, rate, checker_id, rate_time, created_at, created_epoch, "
                               "checker_key_omitted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        stmt.bind(1, reading.studentId).bind(2, reading.articleId).bind(3, reading.musicId).bind(4, reading.photoId);
        stmt.bind(5, reading.roleId);
        stmt.bind(6, "/uploads/readings/sample-" + std::to_string(i + 1) + reading.fileExtension);
        stmt.bind(7, reading.rate);
        stmt.bind(8, reading.checkerId ? std::optional<int64_t>(reading.checkerId) : std::nullopt);
        // The rating time is 20 hours after creation but never later than now. Reading 17 is 0.3
        // days (7.2 hours) old, so it is rated now.
        auto rated = std::min(created + std::chrono::hours(20), now);
        // Only rated readings (rate not 0) get a rating time; unrated ones store NULL, as does a
        // checker of 0.
        stmt.bind(9, reading.rate ? std::optional<std::string>(ContentStore::timeText(rated)) : std::nullopt);
        stmt.bind(10, ContentStore::timeText(created));
        // The creation time is also kept as Unix seconds, alongside its text form.
        stmt.bind(11, int64_t(std::chrono::system_clock::to_time_t(created)));
        stmt.bind(12, int64_t(reading.omitCheckerKey));
        stmt.run();
        // Read right after the run, before the comment and praise inserts change the last insert
        // id.
        int64_t readingId = db.lastInsertId();
        // Comments and praises share the reading's creation time.
        if (reading.comment)
            insert("INSERT INTO comments (read_aloud_id, article_id, student_id, comment, created_at) VALUES (?, ?, ?, ?, ?)",
                readingId, reading.articleId, reading.studentId, reading.comment, ContentStore::timeText(created));
        for (int64_t user : reading.praisedBy)
            insert("INSERT INTO praises (read_aloud_id, user_id, created_at) VALUES (?, ?, ?)", readingId, user,
                ContentStore::timeText(created));
    }
    db.execute("COMMIT");
}

void SampleContent::ensureMedia(ContentStore& store, const fs::path& dataDir)
{
    enum class Kind {
        Picture,
        Tune,
        Take,
        AmrTake,
    };
    struct Item {
        Kind kind;
        std::string path;
        uint32_t seed;
        int width, height;
        double seconds { 0 };
    };
    std::vector<Item> items;
    {
        std::lock_guard lock(store.mutex());
        auto& db = store.database();
        // Adds one item per (id, path) row. The seed is seedBase plus the id, so article 3 gets
        // 103 and each record draws differently. width and height are the picture size, and 0 for
        // sounds.
        auto collect = [&](const char* sql, Kind kind, uint32_t seedBase, int width, int height) {
            auto stmt = db.prepare(sql);
            while (stmt.step())
                items.push_back({ kind, stmt.text(1), static_cast<uint32_t>(seedBase + stmt.integer(0)), width, height });
        };
        collect("SELECT id, img_url FROM articles", Kind::Picture, 100, 240, 320);
        collect("SELECT id, img_url FROM banners", Kind::Picture, 200, 750, 400);
        collect("SELECT id, img_url FROM photos", Kind::Picture, 300, 360, 640);
        collect("SELECT id, file_url FROM reading_roles", Kind::Picture, 400, 300, 400);
        // Tunes are drawn 8 seconds long (see draw).
        collect("SELECT id, file_url FROM musics", Kind::Tune, 500, 0, 0);
        // Only takes with the names seed gives are drawn; other recordings are left alone.
        auto takes = db.prepare(
            "SELECT id, read_aloud_file FROM readings WHERE read_aloud_file LIKE '/uploads/readings/sample-%'");
        while (takes.step()) {
            auto id = takes.integer(0);
            // Id n takes its length from readings[n - 1], which matches while ids follow the
            // vector order; ids out of range get 3 seconds.
            double seconds = id >= 1 && size_t(id) <= readings.size() ? readings[size_t(id) - 1].takeSeconds : 3.0;
            Item take { Kind::Take, takes.text(1), static_cast<uint32_t>(600 + id), 0, 0, seconds };
            // A take kept as ".amr" is played through its ".mp3" twin.
            if (take.path.ends_with(".amr")) {
                // The silent AMR keeps the stored path. Its MP3 twin, drawn as a normal take with
                // the same seed and length, goes at the same name ending in "mp3".
                items.push_back({ Kind::AmrTake, take.path, take.seed, 0, 0, seconds });
                take.path.replace(take.path.size() - 3, 3, "mp3");
            }
            items.push_back(take);
        }
    }
    // relative_path drops the leading "/" of the stored paths, so "/uploads/photos/photo-1.png"
    // lands under dataDir. Files already there are not redrawn.
    std::erase_if(items, [&](const Item& item) { return fs::exists(dataDir / fs::path(item.path).relative_path()); });

    // Folders are all made here, before the workers start, so the workers only write files.
    for (const auto& item : items)
        fs::create_directories((dataDir / fs::path(item.path).relative_path()).parent_path());

    auto draw = [&](const Item& item, const fs::path& file) {
        switch (item.kind) {
        case Kind::Picture:
            MediaFactory::writePicture(file, item.width, item.height, item.seed);
            break;
        case Kind::Tune:
            MediaFactory::writeTune(file, item.seed, 8.0);
            break;
        case Kind::Take:
            MediaFactory::writeTake(file, item.seed, item.seconds);
            break;
        case Kind::AmrTake:
            MediaFactory::writeSilentAmr(file, item.seconds);
            break;
        }
    };
    // With a media folder named in TAMSOLA_SAMPLE_MEDIA_CACHE, each file is drawn once into it,
    // under a name made of everything the drawing depends on, and copied from there: the tests
    // start hundreds of servers on the same content one after another.
    const char* cacheSetting = std::getenv("TAMSOLA_SAMPLE_MEDIA_CACHE");
    std::optional<fs::path> cache;
    // An unset or empty setting means no cache.
    if (cacheSetting && *cacheSetting)
        cache = fs::path(cacheSetting);
    // Counts the partial files made by this process, so two threads drawing the same key use
    // different temporary names.
    std::atomic<unsigned> drawn { 0 };
    auto make = [&](const Item& item) {
        fs::path file = dataDir / fs::path(item.path).relative_path();
        if (!cache) {
            draw(item, file);
            return;
        }
        char key[96];
        // For the cover of article 3 this gives the key "0-103-240x320-0.000" and the file
        // "0-103-240x320-0.000.png". Kind, seed, size and length are all the inputs draw takes
        // besides the path.
        std::snprintf(key, sizeof key, "%d-%u-%dx%d-%.3f", static_cast<int>(item.kind), item.seed, item.width, item.height, item.seconds);
        // The extension stays last: it picks the file's format.
        fs::path cached = *cache / (key + file.extension().string());
        // Two servers or threads may both find the file missing and both draw it; the rename then
        // swaps one whole file for another.
        if (!fs::exists(cached)) {
            fs::create_directories(*cache);
            // Drawn under a name of its own and renamed into place, so that a server starting at
            // the same time never copies half a file.
            fs::path partial = *cache / (".partial-" + std::to_string(::getpid()) + "-" + std::to_string(drawn++) + "-" + cached.filename().string());
            draw(item, partial);
            fs::rename(partial, cached);
        }
        fs::copy_file(cached, file, fs::copy_options::overwrite_existing);
    };
    // The first start draws about ninety files; spread them over the cores.
    std::atomic<size_t> next { 0 };
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto worker = [&] {
        // i = next++ after each item; once next passes the end, the worker stops.
        for (size_t i = next++; i < items.size(); i = next++) {
            try {
                make(items[i]);
            } catch (...) {
                // A failure does not stop the other items. The exception is kept under the mutex
                // and rethrown only after every thread has joined, so no thread outlives this
                // call.
                std::lock_guard lock(failureMutex);
                failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> workers;
    // hardware_concurrency may report 0, which the clamp turns into 1; machines with more than 8
    // cores still get 8 threads.
    unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned i = 0; i < count; ++i)
        workers.emplace_back(worker);
    for (auto& thread : workers)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

}

/*
 * Tests for the property-list reader and writer. Values are written and read back, and the test
 * compares their kinds as well as their contents. Files shaped as the platform writes them are
 * read, both directly and after `plistutil` converts them to binary and back. Lists holding nil
 * are refused, and damaged or truncated input yields nothing. Binary lists whose UTF-16 texts hold
 * a NUL are checked to be unreadable, and a defaults file holding one is replaced on the next
 * synchronize.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "TemporaryHome.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/PropertyList.h"
#include "kit/store/UserDefaults.h"

using kit::Files;
using kit::Paths;
using kit::PropertyList;
using kit::UserDefaults;
using kit::Value;

namespace {

// As the platform writes a dictionary to a file: tabs, DOCTYPE, entities.
constexpr const char* appleAccountFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>id</key>
	<integer>1024</integer>
	<key>is_teacher</key>
	<string>false</string>
	<key>name</key>
	<string>李小明</string>
	<key>password</key>
	<string>a&amp;b=&lt;c&gt;</string>
	<key>rate</key>
	<real>4.5</real>
	<key>offset</key>
	<integer>-7</integer>
	<key>remember</key>
	<true/>
	<key>empty</key>
	<string></string>
	<key>grades</key>
	<array>
		<string>一年级</string>
		<integer>2</integer>
	</array>
	<key>created</key>
	<date>2020-01-01T00:00:00Z</date>
	<key>avatar</key>
	<data>AAEC</data>
</dict>
</plist>
)";

// The dictionary the account file must read as. The file's date and data entries are missing here,
// so reading that file is expected to drop them: `expectSameTypedValues` requires the same key
// list.
Value expectedAccount()
{
    return Value::dictionary({
        { "id", 1024 },
        { "is_teacher", "false" },
        { "name", "李小明" },
        { "password", "a&b=<c>" },
        { "rate", 4.5 },
        { "offset", -7 },
        { "remember", true },
        { "empty", "" },
        { "grades", Value::array({ "一年级", 2 }) },
    });
}

// Walks both values together and checks the type at every level before comparing contents. A real
// that comes back as an integer, or the text "false" that comes back as a boolean, therefore fails
// with both descriptions printed. An ASSERT failure ends only the current level of the recursion.
void expectSameTypedValues(const Value& actual, const Value& expected)
{
    ASSERT_EQ(actual.type(), expected.type()) << actual.description() << " / " << expected.description();
    if (expected.isDictionary()) {
        EXPECT_EQ(actual.keys(), expected.keys());
        for (const auto& key : expected.keys())
            expectSameTypedValues(actual[key], expected[key]);
    } else if (expected.isArray()) {
        ASSERT_EQ(actual.count(), expected.count());
        for (size_t i = 0; i < expected.count(); ++i)
            expectSameTypedValues(actual[i], expected[i]);
    } else {
        EXPECT_EQ(actual, expected) << actual.description() << " / " << expected.description();
    }
}

// Runs the external converter with its output and errors discarded. It reports success only for an
// exit status of zero, so a failed conversion and a missing tool both give false.
bool plistutil(const std::string& in, const std::string& out, const char* format)
{
    std::string command = "plistutil -i '" + in + "' -o '" + out + "' -f " + format + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Asks the shell whether `plistutil` is on the PATH, so the conversion steps can be skipped
// instead of failing.
bool havePlistutil()
{
    return std::system("command -v plistutil >/dev/null 2>&1") == 0;
}

}

TEST(PropertyList, RoundTripKeepsTextsAndNumbersWithTheirKinds)
{
    TemporaryHome home;
    // The entries sit at the edges of each kind. There are the smallest and largest int64 and a
    // real with no fraction (3.0), which must stay a real. The texts "true" and "2016001" must
    // stay texts. There is markup that needs entities, leading and trailing spaces, an empty
    // string, multi-byte text, a nested empty array and a non-ASCII key.
    const Value dictionary = Value::dictionary({
        { "username", "2016001" },
        { "name", "王小明" },
        { "poem", "床前明月光，\n疑是地上霜。" },
        { "emoji", "读书😀" },
        { "markup", "<a href=\"x\">&amp;</a> 'q'" },
        { "spaces", "  both ends  " },
        { "empty", "" },
        { "is_teacher", "true" },
        { "id", 42 },
        { "zero", 0 },
        { "negative", -1 },
        { "min", std::numeric_limits<int64_t>::min() },
        { "max", std::numeric_limits<int64_t>::max() },
        { "half", 0.5 },
        { "third", 1.0 / 3.0 },
        { "whole", 3.0 },
        { "huge", -1e300 },
        { "yes", true },
        { "no", false },
        { "nested", Value::dictionary({ { "list", Value::array({ "甲", 1, 2.5, Value::array() }) } }) },
        { "中文键", "值" },
    });
    const std::string path = Paths::library() + "/ud.plist";

    ASSERT_TRUE(PropertyList::writeFile(dictionary, path));
    auto read = PropertyList::readFile(path);
    ASSERT_TRUE(read);
    expectSameTypedValues(*read, dictionary);

    auto text = Files::read(path);
    ASSERT_TRUE(text);
    // `rfind` from position 0 matches only at the start, so this checks that the XML declaration
    // is the very first thing in the file.
    EXPECT_EQ(text->rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(text->find("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""), std::string::npos);
    EXPECT_NE(text->find("<plist version=\"1.0\">"), std::string::npos);
    EXPECT_NE(text->find("<string>王小明</string>"), std::string::npos);
}

TEST(PropertyList, ReadsAHandWrittenAppleFileAndPlistutilConversions)
{
    TemporaryHome home;
    const std::string xmlPath = Paths::library() + "/apple.plist";
    // The hand-written text is put on disk first, so that `readFile` takes the same path as for a
    // file the platform wrote.
    ASSERT_TRUE(Files::writeAtomically(xmlPath, appleAccountFile));

    auto direct = PropertyList::readFile(xmlPath);
    ASSERT_TRUE(direct);
    expectSameTypedValues(*direct, expectedAccount());

    if (!havePlistutil())
        GTEST_SKIP() << "plistutil is not installed";
    const std::string binaryPath = Paths::library() + "/apple.bplist";
    const std::string backPath = Paths::library() + "/back.plist";
    ASSERT_TRUE(plistutil(xmlPath, binaryPath, "bin"));
    ASSERT_TRUE(plistutil(binaryPath, backPath, "xml"));
    // Both the binary conversion and the XML made back from it must give the same typed dictionary
    // as the hand-written file.
    for (const auto& path : { binaryPath, backPath }) {
        auto converted = PropertyList::readFile(path);
        ASSERT_TRUE(converted) << path;
        expectSameTypedValues(*converted, expectedAccount());
    }

    // And what we write, another tool reads.
    const std::string ours = Paths::library() + "/ours.plist";
    const std::string oursBinary = Paths::library() + "/ours.bplist";
    // The writer's own output must survive a round through the external converter's binary form.
    ASSERT_TRUE(PropertyList::writeFile(expectedAccount(), ours));
    ASSERT_TRUE(plistutil(ours, oursBinary, "bin"));
    auto fromBinary = PropertyList::readFile(oursBinary);
    ASSERT_TRUE(fromBinary);
    expectSameTypedValues(*fromBinary, expectedAccount());
}

TEST(PropertyList, ValuesHoldingNilAreNotWritten)
{
    TemporaryHome home;
    const std::string path = Paths::library() + "/ud.plist";
    // Nil at the top, as a dictionary value, and inside a nested array: each one makes the whole
    // value unwritable.
    const Value cases[] = {
        Value(),
        Value::dictionary({ { "id", Value() } }),
        Value::dictionary({ { "list", Value::array({ 1, Value() }) } }),
    };
    for (const auto& value : cases) {
        EXPECT_EQ(PropertyList::xml(value), std::nullopt) << value.description();
        EXPECT_FALSE(PropertyList::writeFile(value, path)) << value.description();
        // A refused write must leave no partial file behind.
        EXPECT_FALSE(Files::exists(path));
    }
    // A parent folder that does not exist makes the write fail; it is not created on the way.
    EXPECT_FALSE(PropertyList::writeFile(Value::dictionary({ { "a", 1 } }), Paths::library() + "/no/such/folder.plist"));
}

TEST(PropertyList, BadInputGivesNothing)
{
    TemporaryHome home;
    // The cases are empty input, plain text, a dictionary cut off after a key, a string that never
    // closes, an integer closed by the wrong tag, binary magic followed by junk, and the magic
    // alone.
    const char* cases[] = {
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>",
        "<plist version=\"1.0\"><dict><key>a</key><string>unterminated</dict></plist>",
        "<plist version=\"1.0\"><integer>12</plist>",
        "bplist00\x01\x02\x03",
        "bplist00",
    };
    for (const char* bytes : cases)
        EXPECT_EQ(PropertyList::parse(bytes), std::nullopt) << bytes;
    EXPECT_EQ(PropertyList::readFile(Paths::library() + "/absent.plist"), std::nullopt);
    // The library folder itself is a directory, and reading a directory gives nothing.
    EXPECT_EQ(PropertyList::readFile(Paths::library()), std::nullopt);
}

// The property-list library aborts on a binary list whose UTF-16 key or text holds U+0000 as
// soon as the text is asked for; such lists are unreadable, other UTF-16 texts read as ever.
TEST(PropertyList, BinaryListsWithANulInAUtf16TextAreUnreadable)
{
    TemporaryHome home;
    auto sample = [](const char* name) {
        // An unreadable sample becomes an empty string, which the `ASSERT_FALSE(bytes.empty())`
        // below turns into a failure instead of a silent pass.
        return Files::read(std::string(TAMSOLA_SOURCE_DIR) + "/fuzz/corpus/plist_fuzz/" + name).value_or("");
    };
    // A UTF-16 text without a NUL still reads normally, so the refusal is limited to the NUL case.
    EXPECT_EQ(PropertyList::parse(sample("utf16-text.bplist")), Value::dictionary({ { "name", "王小明" } }));
    for (const char* name : { "nul-in-key.bplist", "nul-in-text.bplist" }) {
        SCOPED_TRACE(name);
        std::string bytes = sample(name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(PropertyList::parse(bytes), std::nullopt);

        ASSERT_TRUE(Files::createDirectory(Paths::preferences(), Files::Intermediates::Yes));
        ASSERT_TRUE(Files::writeAtomically(Paths::preferences() + "/org.tamsola.test.plist", bytes));
        // Defaults over an unreadable file start empty. Setting a value and synchronizing then
        // replaces the file with one that reads back as just that value.
        UserDefaults defaults("org.tamsola.test", Paths::preferences());
        EXPECT_TRUE(defaults.objectForKey("username").isNil()) << "the defaults read as empty";
        defaults.setObject(Value("1"), "network");
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(PropertyList::readFile(defaults.filePath()), Value::dictionary({ { "network", "1" } }));
    }

    // Truncated or inconsistent object tables never reach the library's text accessors.
    std::string text = sample("nul-in-text.bplist");
    // Cuts at 8, 15, 22 and so on, in steps of 7, up to the full size. Every prefix past the
    // 8-byte magic must parse to nothing.
    for (size_t cut = 8; cut < text.size(); cut += 7)
        EXPECT_EQ(PropertyList::parse(text.substr(0, cut)), std::nullopt) << cut;
}

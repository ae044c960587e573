/*
 * Builds the reading flow's list addresses and the field sets of uploads and comments, and sends
 * the upload and comment requests. fieldsUntilFirstAbsent builds the field sets and stops at the
 * first nil value, so later values are dropped even when present. upload checks the take file
 * first. When the file cannot be read, it reports the failure later through the main run loop.
 * Otherwise it posts a multipart request whose reply must be a JSON object.
 */
#include "api/Studio.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "api/Endpoints.h"
#include "kit/core/RunLoop.h"
#include "kit/net/RequestManager.h"
#include "kit/net/URLError.h"
#include "support/DecimalId.h"

namespace tamsola::api {

namespace {

// Fields looked up in order; the list ends at the first absent value.
kit::Value fieldsUntilFirstAbsent(const std::vector<std::pair<std::string, kit::Value>>& lookups)
{
    auto fields = kit::Value::dictionary();
    for (auto& [name, value] : lookups) {
        // This stops the list rather than skipping the value. For example, a nil student_id in an
        // upload also drops article_id and every field after it.
        if (value.isNil())
            break;
        fields.set(name, value);
    }
    return fields;
}

bool isReadableFile(const std::string& path)
{
    std::error_code error;
    // The error_code overload turns filesystem errors into false instead of throwing. An empty
    // path is also false.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    // Opening the file checks that it can be read, not only that it exists.
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

std::optional<std::string> styleQuery(const char* name, const std::optional<std::string>& styleId)
{
    // An empty string means "no style item". nullopt means the style id is not decimal, and only
    // that case leaves the caller with no address.
    if (!styleId)
        return std::string();
    auto style = DecimalId::text(kit::Value(*styleId));
    if (!style)
        return std::nullopt;
    return std::string(name) + "=" + *style;
}

}

std::optional<std::string> photoAddress(const std::optional<std::string>& styleId, long page)
{
    auto style = styleQuery("background_imgs_style_id", styleId);
    if (!style)
        return std::nullopt;
    std::string pageItem = "page=" + std::to_string(page);
    // Example: styleId "4", page 2 gives "background_imgs_style_id=4&page=2"; with no style id it
    // gives "page=2".
    return address(endpoint::photo, style->empty() ? pageItem : *style + "&" + pageItem);
}

std::string photoStylesAddress()
{
    return address(endpoint::photoStyles);
}

std::optional<std::string> musicsAddress(const std::optional<std::string>& styleId)
{
    auto style = styleQuery("music_style_id", styleId);
    if (!style)
        return std::nullopt;
    // With no style id the query is empty, so address adds no "?".
    return address(endpoint::musics, *style);
}

std::string musicStylesAddress()
{
    return address(endpoint::musicStyles);
}

std::string readingRolesAddress()
{
    return address(endpoint::readingRoles);
}

kit::Value uploadFields(const kit::Value& dic, const std::string& takePath)
{
    // An empty takePath makes "file_url" absent, which also ends the list there.
    return fieldsUntilFirstAbsent({
        { "music_id", dic["music_id"] },
        { "student_id", dic["student_id"] },
        { "article_id", dic["article_id"] },
        { "background_img_id", dic["background_img_id"] },
        { "reading_role_id", dic["reading_role_id"] },
        { "file_url", takePath.empty() ? kit::Value() : kit::Value(takePath) },
    });
}

kit::Value commentFields(const kit::Value& dic, const kit::Value& readAloudId, const std::string& comment)
{
    // The comment is never nil, but an absent earlier value still cuts it off.
    return fieldsUntilFirstAbsent({
        { "article_id", dic["article_id"] },
        { "student_id", dic["student_id"] },
        { "read_aloud_id", readAloudId },
        { "comment", kit::Value(comment) },
    });
}

void upload(const kit::Value& uploadDic, const std::string& takePath, const std::string& fileName, Uploaded uploaded, Failed failed)
{
    // Readability is checked before any request is made, so an unreadable take sends nothing.
    if (!isReadableFile(takePath)) {
        // A take that cannot be read is never sent without its file: the upload fails as a
        // failed request does, after this turn of the run loop.
        kit::RunLoop::main().post([failed = std::move(failed), reason = kit::URLError(kit::URLError::Code::FileNotReadable, takePath).description()] {
            failed(reason);
        });
        return;
    }
    kit::RequestManager::FilePart file;
    file.name = "file_url";
    file.path = takePath;
    file.fileName = fileName;
    file.mimeType = "application/octet-stream";
    // Both lambdas capture `failed` by copy, because a non-object reply also reports through it.
    kit::RequestManager().postMultipart(
        address(endpoint::upload), uploadFields(uploadDic, takePath), { file },
        [uploaded, failed](const kit::RequestManager::Reply& reply) {
            // A reply that is no JSON object says nothing of a stored reading: it counts as a
            // failure. An object is the server's yes, with or without the reading's id.
            if (!reply.json.isDictionary()) {
                failed(kit::URLError(kit::URLError::Code::CannotParseResponse, "the reply is no JSON object").description());
                return;
            }
            // This is nil when the object has no "read_aloud_id".
            uploaded(reply.json["read_aloud_id"]);
        },
        [failed](const kit::URLError& error) { failed(error.description()); });
}

void comment(const kit::Value& uploadDic, const kit::Value& readAloudId, const std::string& text, std::function<void()> posted, std::function<void()> failed)
{
    // Any successful reply counts, whatever its body.
    kit::RequestManager().post(
        address(endpoint::comment), commentFields(uploadDic, readAloudId, text),
        [posted = std::move(posted)](const kit::RequestManager::Reply&) { posted(); },
        [failed = std::move(failed)](const kit::URLError&) { failed(); });
}

}

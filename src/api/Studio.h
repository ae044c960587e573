#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/core/Value.h"

namespace tamsola::api {

// The reading flow's lists, fetched with the cached GET. A style id goes into an address only
// as a whole number (DecimalId): with another one there is no address. No style id: every style.
std::optional<std::string> photoAddress(const std::optional<std::string>& styleId, long page);
std::string photoStylesAddress();
std::optional<std::string> musicsAddress(const std::optional<std::string>& styleId);
std::string musicStylesAddress();
std::string readingRolesAddress();

// The text fields of an upload: uploadDic's "music_id", "student_id", "article_id",
// "background_img_id", "reading_role_id", then "file_url" = the take's path, up to the first
// absent value.
kit::Value uploadFields(const kit::Value& uploadDic, const std::string& takePath);
// The fields of a comment: uploadDic's "article_id" and "student_id", "read_aloud_id", then
// "comment", up to the first absent value.
kit::Value commentFields(const kit::Value& uploadDic, const kit::Value& readAloudId, const std::string& comment);

// Uploads the take at takePath as the multipart part "file_url" named fileName, after the text
// fields. `uploaded` gets the reply's "read_aloud_id" (nil when the reply has none); `failed`
// the reason when the request fails, the reply is no JSON object, or the take cannot be read
// (then nothing is sent). One of the two runs, on the main thread, never inside the call.
using Uploaded = std::function<void(const kit::Value& readAloudId)>;
using Failed = std::function<void(const std::string& reason)>;
void upload(const kit::Value& uploadDic, const std::string& takePath, const std::string& fileName, Uploaded uploaded, Failed failed);

// Posts a comment on an uploaded reading; any success counts.
void comment(const kit::Value& uploadDic, const kit::Value& readAloudId, const std::string& text, std::function<void()> posted, std::function<void()> failed);

}

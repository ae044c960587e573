#pragma once

#include <string>

namespace kit {

enum class ShareContentType {
    Auto,
    Text,
    Image,
    WebPage,
};

// What one share sends: a text, a picture (a named image of the application's resources), the
// address of the shared page, a title, and the kind of content (Auto: let the target decide).
struct ShareParameters {
    std::string text;
    std::string imageName;
    std::string url;
    std::string title;
    ShareContentType type { ShareContentType::Auto };
};

}

// Reply heads and bodies come from the server: header lines, the content type and its charset,
// and bodies in whatever character set the head names. The text that comes out is UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "kit/net/RequestManager.h"
#include "kit/net/TextEncoding.h"
#include "kit/net/URLResponse.h"

namespace {

const char* const charsets[] = { "", "utf-8", "UTF8", "gbk", "gb2312", "gb18030", "big5", "iso-8859-1", "shift_jis",
    "utf-16", "utf-16le", "utf-32", "ucs-2", "utf-7", "koi8-r", "windows-1252", "euc-jp", "ascii", "no-such-set" };

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    kit::URLResponse response;
    auto lines = input.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < lines; ++i) {
        auto line = input.ConsumeRandomLengthString(256);
        if (auto field = kit::URLResponse::headerField(line))
            response.headers.push_back(std::move(*field));
    }
    response.setContentType(response.valueForHTTPHeaderField("Content-Type"));
    (void)kit::RequestManager::isJsonMimeType(response.mimeType);
    std::string charset = input.ConsumeBool() ? response.textEncodingName : charsets[input.ConsumeIntegralInRange<size_t>(0, std::size(charsets) - 1)];
    auto body = input.ConsumeRemainingBytesAsString();

    auto text = kit::net::convertToUtf8(body, charset);
    if (text && !kit::net::isValidUtf8(*text))
        std::abort();
    if (kit::net::convertToUtf8(body, "utf-8").has_value() != kit::net::isValidUtf8(body))
        std::abort();
    return 0;
}

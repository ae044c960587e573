#include "support/KTDownLoad.h"

#include <unistd.h>

#include <filesystem>

#include "kit/core/Log.h"
#include "kit/net/URLError.h"
#include "kit/net/URLResponse.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"

namespace tamsola {

namespace {

// A name from the server becomes exactly one folder or file name, never a path.
bool isPathComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool isSuccessStatus(long statusCode)
{
    return statusCode >= 200 && statusCode < 300;
}

}

std::shared_ptr<KTDownLoad> KTDownLoad::initWithURL(const std::string& url)
{
    auto download = std::make_shared<KTDownLoad>();
    download->request = kit::URLRequest(url, 60);
    download->request.maximumBytes = kit::net::downloadBytes;
    download->request.deadline = 0;
    return download;
}

std::string KTDownLoad::filePath(const std::string& rootPath, const std::string& fileNameForPath, const std::string& typePath)
{
    if (!isPathComponent(rootPath) || !isPathComponent(fileNameForPath) || !isPathComponent(fileNameForPath + "." + typePath))
        return {};
    std::string folder = kit::Paths::library() + kit::format("/Caches/%@", rootPath) + kit::format("/%@", fileNameForPath);
    return kit::format("%@/%@.%@", folder, fileNameForPath, typePath);
}

void KTDownLoad::start()
{
    contentLength = 0;
    receiveLength = 0;
    receiveData.clear();
    m_statusCode = 0;
    static uint64_t downloads = 0;
    // Named as an interrupted write is, so that a start after a kill removes what was left.
    m_partPath = kit::format("%@/.download-%ld-%ld.partial-000000", kit::Paths::caches(), static_cast<int64_t>(getpid()), static_cast<int64_t>(++downloads));
    request.bodyFile = m_partPath;
    connection = kit::URLConnection::connectionWithRequest(request, shared_from_this());
}

void KTDownLoad::didReceiveResponse(kit::URLConnection&, const kit::URLResponse& response)
{
    kit::log("建立连接成功");
    contentLength = response.expectedContentLength;
    m_statusCode = response.statusCode;
}

void KTDownLoad::didReceiveData(kit::URLConnection&, std::string_view piece)
{
    // An error page's bytes are not the file's: the progress stays where the file put it.
    if (!isSuccessStatus(m_statusCode))
        return;
    receiveLength += static_cast<int64_t>(piece.size());
    progress = static_cast<double>(receiveLength) / static_cast<double>(contentLength);
}

void KTDownLoad::didFailWithError(kit::URLConnection&, const kit::URLError& error)
{
    kit::log("错误原因 : %@", error.description());
    connection.reset();
}

void KTDownLoad::connectionDidFinishLoading(kit::URLConnection&)
{
    connection.reset();
    // An error page is not the file that was asked for: it ends like a failed transfer.
    if (!isSuccessStatus(m_statusCode)) {
        kit::Files::remove(m_partPath);
        kit::log("错误原因 : %@", kit::format("HTTP status %ld", m_statusCode));
        return;
    }
    std::string path = filePath(rootPath, fileNameForPath, typePath);
    if (path.empty()) {
        kit::Files::remove(m_partPath);
        kit::log("错误原因 : %@", "the file name cannot name a file");
        return;
    }
    std::string library = kit::Paths::library();
    std::string rootFolder = library + kit::format("/Caches/%@", rootPath);
    std::string folder = rootFolder + kit::format("/%@", fileNameForPath);
    (void)kit::Files::createDirectory(rootFolder, kit::Files::Intermediates::No);
    (void)kit::Files::createDirectory(folder, kit::Files::Intermediates::No);
    // The body is on disk already (flushed by the worker): moving it into place is atomic.
    std::error_code error;
    std::filesystem::rename(m_partPath, path, error);
    if (error) {
        kit::Files::remove(m_partPath);
        kit::log("下载失败");
        return;
    }
    if (acceptsFile && !acceptsFile(path)) {
        kit::Files::remove(path);
        kit::log("错误原因 : %@", "the file is not what was asked for");
        return;
    }
    kit::log("下载成功!存储路径为 : %@", path);
    isFinished = true;
}

}

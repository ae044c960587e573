#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/core/Observable.h"
#include "kit/net/URLConnection.h"
#include "kit/net/URLConnectionDelegate.h"
#include "kit/net/URLRequest.h"

namespace tamsola {

// Fetches one file over HTTP and, when the transfer ends, puts it at
// Library/Caches/rootPath/fileNameForPath/fileNameForPath.typePath. The body is written to a
// temporary file in Library/Caches as it arrives (by the network worker; it is not kept in
// memory, so `receiveData` stays empty) and moved into place when the transfer ends well.
// Callers watch `progress` while the body arrives and `isFinished` once the file is in place.
// Main thread only; a running transfer keeps its downloader alive until it ends.
class KTDownLoad : public kit::URLConnectionDelegate, public std::enable_shared_from_this<KTDownLoad> {
public:
    static std::shared_ptr<KTDownLoad> initWithURL(const std::string& url);

    void setRootPath(std::string path) { rootPath = std::move(path); }
    void setFileNameForPath(std::string name) { fileNameForPath = std::move(name); }
    void setTypePath(std::string type) { typePath = std::move(type); }
    void start();

    // Where the file of these three names lives; empty when a name cannot be one path component.
    static std::string filePath(const std::string& rootPath, const std::string& fileNameForPath, const std::string& typePath);

    std::string rootPath;
    std::string fileNameForPath;
    std::string typePath;
    kit::Observable<bool> isFinished { false };
    kit::Observable<double> progress { 0 };
    int64_t contentLength { 0 };
    int64_t receiveLength { 0 };
    std::string receiveData;
    std::shared_ptr<kit::URLConnection> connection;
    kit::URLRequest request;
    // Optional: whether the written file is what the caller asked for. A file it refuses is
    // removed and the download ends like a failed transfer, so that a later one fetches again.
    std::function<bool(const std::string& path)> acceptsFile;

    void didReceiveResponse(kit::URLConnection&, const kit::URLResponse&) override;
    void didReceiveData(kit::URLConnection&, std::string_view) override;
    void connectionDidFinishLoading(kit::URLConnection&) override;
    void didFailWithError(kit::URLConnection&, const kit::URLError&) override;

private:
    long m_statusCode { 0 };
    // Where the body arrives.
    std::string m_partPath;
};

}

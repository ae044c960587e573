#pragma once

namespace kit {

class URLRequest;
class URLResponse;
class URLError;
class URLConnection;
class URLConnectionDelegate;
class RequestManager;
enum class ResponseKind;
class Reachability;
class SystemReachability;
class TestReachability;
enum class NetworkStatus;
class HttpWorker;
class Transfer;
class ImageLoader;

}

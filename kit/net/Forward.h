#pragma once

// Declarations of the net module's types, for headers that only name them.

namespace kit {

class HttpWorker;
class ImageLoader;
class NetworkActivity;
enum class NetworkStatus;
class Reachability;
enum class ResponseKind;
class RequestManager;
class SystemReachability;
class Transfer;
struct MultipartPart;
struct TransferOrder;
class URLConnection;
class URLConnectionDelegate;
class URLError;
class URLRequest;
class URLResponse;

}

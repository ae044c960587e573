#pragma once

#include <cstdint>

namespace kit::net {

// How much a reply of each kind of transfer may hold and how long it may take. A reply over its
// kind's cap fails as a network failure (URLError::DataLengthExceedsMaximum): a Content-Length
// above the cap is refused before the body, and a body without one is cut where it passes the
// cap. The caps are generous: the largest reply of the sample content is a few hundred KiB, the
// largest picture a few MiB, a streamed reading a few tens of MiB.

// A JSON reply of the server API (lists, sign-in, uploads, ratings).
inline constexpr int64_t apiReplyBytes = int64_t(8) << 20;
// A picture shown by an image view.
inline constexpr int64_t pictureBytes = int64_t(16) << 20;
// A reading or music preview played while it arrives (the player keeps it in memory).
inline constexpr int64_t streamedReadingBytes = int64_t(256) << 20;
// A file downloaded to disk (background music); it is written to the file as it arrives.
inline constexpr int64_t downloadBytes = int64_t(256) << 20;

// The whole time, on the run loop's clock, that an API request or a picture may take besides
// its idle time-out, so that a reply trickled byte by byte still ends. Streamed readings and
// downloads have only the idle time-out: they may take long on a slow network.
inline constexpr double requestDeadlineSeconds = 120;

// Redirects followed for one request; each must stay on the request's own scheme, host and port.
inline constexpr int maximumRedirects = 16;

}

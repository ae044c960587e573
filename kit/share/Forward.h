#pragma once

// Declarations of the share module's types, for headers that only name them.

namespace kit {

class DesktopShareHandoff;
enum class ShareState;
class ShareClient;
class ShareHandoff;
enum class ShareContentType;
struct ShareParameters;
class ShareSheet;
enum class ShareTarget;

}

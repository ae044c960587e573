#pragma once

namespace kit {

enum class ShareTarget;
enum class ShareState;
enum class ShareContentType;
struct ShareParameters;
class ShareClient;
class ShareSheet;
class ShareHandoff;
class DesktopShareHandoff;
class RecordingShareHandoff;

}

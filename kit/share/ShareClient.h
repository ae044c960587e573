#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Value.h"
#include "kit/share/Forward.h"
#include "kit/share/ShareParameters.h"
#include "kit/share/ShareTarget.h"
#include "kit/ui/Forward.h"

namespace kit {

enum class ShareState {
    Begin,
    Success,
    Fail,
    Cancel,
};

// The sharing service client. The application registers its key and its targets once; the
// client asks for each target's settings (ids, keys, secrets, and on a desktop the target's web
// share address under "share_url", a template whose "{url}", "{title}" and "{text}" are
// replaced by the escaped parameters) and keeps them. A share sheet over a view offers the
// registered targets in their order and "取消". Choosing a target hands the content off through
// the ShareHandoff (the desktop's URL opener unless a test sets another) and reports the state
// to the handler on the main thread: Begin, then Success only when the hand-off happened, else
// Fail with the reason; Cancel when the sheet is dismissed. The picture cannot travel in a web
// address and stays behind. Main thread only.
class ShareClient {
public:
    using TargetSettings = std::function<Value(ShareTarget)>;
    using StateHandler = std::function<void(ShareState, std::optional<ShareTarget>, const std::string& error)>;

    static ShareClient& shared();

    void registerApp(std::string appKey, std::vector<ShareTarget> targets, const TargetSettings&);
    const std::string& appKey() const { return m_appKey; }
    const std::vector<ShareTarget>& registeredTargets() const { return m_targets; }
    // What the registration gave the target (nil for none or an unregistered target).
    Value settings(ShareTarget) const;

    std::shared_ptr<ShareHandoff> handoff();
    void setHandoff(std::shared_ptr<ShareHandoff>);

    // Puts a share sheet over the window that view lies in, modal as the platform's: it covers
    // the whole window above ordinary views and the keyboard, and keys reach nobody while it is
    // up. Over view itself when view is in no window. Returns the sheet.
    std::shared_ptr<ShareSheet> showShareSheet(const std::shared_ptr<View>& view, ShareParameters, StateHandler);
    // Shares to one target as a tap on the sheet does.
    void share(ShareTarget, const ShareParameters&, StateHandler);
    // The web share address for the target, or none when the target has no usable "share_url".
    std::optional<std::string> shareAddress(ShareTarget, const ShareParameters&) const;

    // Forgets the registration and the hand-off (tests).
    void reset();

private:
    std::string m_appKey;
    std::vector<ShareTarget> m_targets;
    std::map<ShareTarget, Value> m_settings;
    std::shared_ptr<ShareHandoff> m_handoff;
};

}

/*
 * Keeps the registered share targets and their settings, and turns a chosen target into a
 * hand-off. showShareSheet places a sheet whose choice either calls share() or reports Cancel.
 * share() reports Begin and builds the address with shareAddress() from the target's "share_url"
 * template. It then passes the address to the lazily made ShareHandoff, whose completion reports
 * Success or Fail.
 */
#include "kit/share/ShareClient.h"

#include <algorithm>

#include "kit/core/Log.h"
#include "kit/net/Url.h"
#include "kit/share/DesktopShareHandoff.h"
#include "kit/share/ShareSheet.h"
#include "kit/ui/Window.h"

namespace kit {

ShareClient& ShareClient::shared()
{
    static ShareClient client;
    return client;
}

void ShareClient::registerApp(std::string appKey, std::vector<ShareTarget> targets, const TargetSettings& targetSettings)
{
    m_appKey = std::move(appKey);
    m_targets.clear();
    m_settings.clear();
    // Registration replaces the previous one. A repeated target keeps its first position and is
    // asked for settings once; without a callback its settings are nil.
    for (auto target : targets) {
        if (std::find(m_targets.begin(), m_targets.end(), target) != m_targets.end())
            continue;
        m_targets.push_back(target);
        m_settings[target] = targetSettings ? targetSettings(target) : Value();
    }
}

Value ShareClient::settings(ShareTarget target) const
{
    auto it = m_settings.find(target);
    return it == m_settings.end() ? Value() : it->second;
}

std::shared_ptr<ShareHandoff> ShareClient::handoff()
{
    if (!m_handoff)
        m_handoff = std::make_shared<DesktopShareHandoff>();
    return m_handoff;
}

void ShareClient::setHandoff(std::shared_ptr<ShareHandoff> handoff)
{
    m_handoff = std::move(handoff);
}

std::shared_ptr<ShareSheet> ShareClient::showShareSheet(const std::shared_ptr<View>& view, ShareParameters parameters, StateHandler handler)
{
    auto sheet = make<ShareSheet>(m_targets);
    Window* window = view ? view->window() : nullptr;
    // The closure owns the parameters. An empty choice means the sheet was dismissed and reports
    // Cancel with no target.
    sheet->setChoiceHandler([this, parameters = std::move(parameters), handler = std::move(handler)](std::optional<ShareTarget> target) {
        if (!target) {
            if (handler)
                handler(ShareState::Cancel, std::nullopt, {});
            return;
        }
        share(*target, parameters, handler);
    });
    // With neither a window nor a view, the sheet is only returned and placed nowhere.
    if (window) {
        sheet->setFrame(window->bounds());
        window->addOverlay(sheet, Window::Level::Sheet);
    } else if (view) {
        sheet->setFrame(view->bounds());
        view->addSubview(sheet);
    }
    return sheet;
}

std::optional<std::string> ShareClient::shareAddress(ShareTarget target, const ShareParameters& parameters) const
{
    std::string address = settings(target)["share_url"].text();
    // Only an http or https template counts; an empty or other setting gives none.
    if (!address.starts_with("https://") && !address.starts_with("http://"))
        return std::nullopt;
    const std::pair<const char*, const std::string*> fields[] = {
        { "{url}", &parameters.url },
        { "{title}", &parameters.title },
        { "{text}", &parameters.text },
    };
    for (auto& [placeholder, value] : fields) {
        std::string escaped = net::escapeComponent(*value);
        std::string name(placeholder);
        // Each search resumes past the inserted text, so every occurrence is replaced but an
        // escaped value is never scanned again for placeholders.
        for (size_t at = address.find(name); at != std::string::npos; at = address.find(name, at + escaped.size()))
            address.replace(at, name.size(), escaped);
    }
    return address;
}

void ShareClient::share(ShareTarget target, const ShareParameters& parameters, StateHandler handler)
{
    auto report = [handler, target](ShareState state, const std::string& error) {
        if (handler)
            handler(state, target, error);
    };
    // Begin is reported synchronously before any check, so the handler always sees it before Fail
    // or Success.
    report(ShareState::Begin, {});
    auto address = shareAddress(target, parameters);
    if (!address) {
        report(ShareState::Fail, format("no web share address for %@", shareTargetKey(target)));
        return;
    }
    handoff()->open(*address, [report](bool handedOff, const std::string& error) {
        report(handedOff ? ShareState::Success : ShareState::Fail, error);
    });
}

void ShareClient::reset()
{
    m_appKey.clear();
    m_targets.clear();
    m_settings.clear();
    m_handoff = nullptr;
}

}

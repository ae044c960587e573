#pragma once

#include <string>
#include <vector>

namespace kit {
class View;
}

namespace tamsola::test {

// What a user would see as broken on a still screen, checked over the whole view tree of a
// window at any size:
// - a view that lies outside its parent's bounds while the parent does not clip it (what lies
//   outside takes no taps and draws over its neighbours);
// - two texts drawn over each other (texts under an opaque view drawn later are not seen);
// - a label whose text does not fit its frame, so that it is cut at the end or loses lines.
// Only views with something on screen count: hidden, transparent and clipped-away views are left
// out.
struct LayoutAllowance {
    enum class Kind {
        OutsideParent,
        TextsOverlap,
        TextCut,
    };
    Kind kind;
    // A regular expression searched for in the finding's description (`Type "text" in
    // ParentType "text"` for a view, `"text" over "text"` for two texts).
    std::string what;
    // Why the screen is meant to look so.
    std::string reason;
};

struct LayoutFinding {
    LayoutAllowance::Kind kind;
    std::string description;
    std::string detail;
};

std::vector<LayoutFinding> layoutFindings(kit::View& root);

// The findings that no allowance covers, one line each; empty when the screen holds.
std::vector<std::string> layoutViolations(kit::View& root, const std::vector<LayoutAllowance>&);

// A view's short name for findings: its class without namespace, and its text if it shows one.
std::string describeView(const kit::View&);

}

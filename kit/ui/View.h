#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/Color.h"
#include "kit/core/Geometry.h"
#include "kit/render/Font.h"
#include "kit/render/Forward.h"
#include "kit/ui/Animated.h"
#include "kit/ui/Forward.h"
#include "kit/ui/Make.h"

namespace kit {

// A rectangle on screen and the root of every visible thing. A superview owns its subviews
// (shared_ptr); the back-pointer to the superview is raw and cleared on removal. Frames are
// doubles and never rounded. Geometry, hierarchy and hit-testing follow the platform's rules:
// a hidden, non-interactive or fully transparent view takes no touches, and neither does any
// view under it; touches a view does not handle travel up to its superview (or its controller).
// Views are created only by make<T>() (see Make.h).
class View : public std::enable_shared_from_this<View> {
public:
    View() = default;
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual void didCreate() { }
    // Runs after an interface file has built the view and connected its outlets.
    virtual void awakeFromNib() { }

    template<typename T = View>
    std::weak_ptr<T> weakSelf()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template<typename T = View>
    std::shared_ptr<T> self()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    // Geometry, in the superview's coordinates (frame, center) or the view's own (bounds).
    Rect frame() const { return m_frame; }
    void setFrame(const Rect&);
    Rect bounds() const { return { m_boundsOrigin, m_frame.size }; }
    void setBounds(const Rect&);
    Point center() const { return m_frame.center(); }
    void setCenter(Point);
    // What is on screen while an animation runs (equal to frame() otherwise).
    Rect presentationFrame() const;
    double presentationAlpha() const;

    // Appearance.
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color&);
    double alpha() const { return m_alpha; }
    void setAlpha(double);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool);
    void setMasksToBounds(bool clips) { setClipsToBounds(clips); }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double);
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(const Color&);
    Color shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color&);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double);
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode);
    Color tintColor() const;
    void setTintColor(const Color&);
    bool hasOwnTintColor() const { return m_hasTintColor; }
    void tintDidChange();

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Hierarchy.
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    Window* window() const;
    void addSubview(std::shared_ptr<View>);
    void insertSubview(std::shared_ptr<View>, size_t index);
    void insertSubviewBelow(std::shared_ptr<View>, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View>, const View* sibling);
    void bringSubviewToFront(const View*);
    void sendSubviewToBack(const View*);
    void removeFromSuperview();
    bool isDescendantOf(const View* ancestor) const;
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag);
    // The controller whose view this is, if any.
    ViewController* viewController() const { return m_viewController; }

    // Layout: layoutSubviews runs on every layout pass that finds the view marked (a size
    // change, an added subview, setNeedsLayout), before drawing.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    void layoutIfNeeded();
    virtual void layoutSubviews() { }
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Drawing: draw() paints the view's own content within bounds(); background, corners,
    // border and shadow are painted for every view by the renderer. setNeedsDisplay() asks for
    // the view's area to be painted again; the window repaints only the areas asked for and
    // those of views that moved, appeared or went away. A view whose drawing changes without
    // one of its properties changing must call it.
    virtual void draw(Painter&) { }
    void setNeedsDisplay();
    // The part of bounds() that draw() covers with opaque pixels, if any: the renderer paints
    // nothing that lies under it.
    virtual Rect opaqueContentRect() const { return {}; }
    // The part of bounds() (or beyond, as far as draw() reaches) under which what lies behind
    // the view is shown blurred, as under a translucent bar; empty for none.
    virtual Rect backdropBlurRect() const { return {}; }

    // Hit-testing in the view's own coordinates.
    virtual View* hitTest(Point);
    virtual bool pointInside(Point) const;
    Point convertPoint(Point, const View* to) const;
    Point convertPointFrom(Point, const View* from) const;
    Rect convertRect(const Rect&, const View* to) const;
    Point convertToWindow(Point) const;

    // Touches. The default passes the touch on to the next responder.
    virtual void touchesBegan(const Touch&);
    virtual void touchesMoved(const Touch&);
    virtual void touchesEnded(const Touch&);
    virtual void touchesCancelled(const Touch&);

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer>);
    void removeGestureRecognizer(const GestureRecognizer*);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }

    // First responder and text input (the keyboard talks to the first responder).
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Resigns the first responder within this view's subtree; true when none is left.
    bool endEditing(bool force = true);
    virtual void insertText(const std::string&) { }
    virtual void deleteBackward() { }
    // The return key on the keyboard.
    virtual void returnKey() { }
    virtual bool isTextInput() const { return false; }

    // A container (the navigation controller) asks its screen's scroll view to keep its content
    // clear of the bars above it: scroll views take `insets` as their automatic content inset.
    virtual void applyAutomaticInsets(const EdgeInsets&) { }

    // What a person reads on this view (label text, button title, field text or placeholder);
    // used to find views by text. Empty for views that show no text.
    virtual std::string visibleText() const { return {}; }
    // Visible on screen: not hidden, not transparent, with no hidden ancestor, in a window.
    bool isVisibleOnScreen() const;
    // The part of the view in sight, in window points: what lies inside the window and every
    // clipping ancestor when the view is visible on screen; empty otherwise.
    Rect visibleRectInWindow() const;

    // Animations: changes to frame, center, bounds, alpha and background colour made inside
    // `changes` take effect at once and are shown moving over `duration` seconds on the run
    // loop clock; `completion(true)` runs when the time is up.
    static void animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion = nullptr);
    static void animate(double duration, double delay, const std::function<void()>& changes, std::function<void(bool)> completion);
    bool hasRunningAnimation() const;

protected:
    virtual void willMoveToSuperview(View*) { }
    virtual void didMoveToSuperview() { }
    virtual void didMoveToWindow() { }
    virtual void didAddSubview(View*) { }
    virtual void willRemoveSubview(View*) { }
    virtual void frameSizeDidChange() { }
    // The tint this view inherits or sets has changed (also after a move to a new superview).
    virtual void tintColorDidChange() { }
    virtual void boundsOriginDidChange() { }

private:
    friend class ViewController;
    friend class ViewRenderer;
    friend class Window;
    // The view and everything under it are painted again (a change of alpha, visibility,
    // clipping or stacking order).
    void setSubtreeNeedsDisplay();
    virtual void onlyKitMakeCreatesThis() = 0;
    void removeSubviewAt(size_t index);
    void insertAt(std::shared_ptr<View>, size_t index);
    void notifyMovedToWindow(Window* oldWindow);
    size_t indexOf(const View*) const;
    bool animationDidFinish(double now) const;

    struct Animation {
        double start { 0 };
        double duration { 0 };
        bool frame { false };
        Rect fromFrame;
        bool alpha { false };
        double fromAlpha { 1 };
    };
    void recordAnimation(const Rect& oldFrame, double oldAlpha);

    Rect m_frame;
    Point m_boundsOrigin;
    Color m_backgroundColor { Color::clear() };
    double m_alpha { 1 };
    bool m_hidden { false };
    bool m_clipsToBounds { false };
    double m_cornerRadius { 0 };
    double m_borderWidth { 0 };
    Color m_borderColor { Color::black() };
    Color m_shadowColor { Color::black() };
    double m_shadowOpacity { 0 };
    Size m_shadowOffset { 0, -3 };
    double m_shadowRadius { 3 };
    ContentMode m_contentMode { ContentMode::ScaleToFill };
    bool m_hasTintColor { false };
    Color m_tintColor { Color::systemBlue() };
    bool m_userInteractionEnabled { true };
    int m_tag { 0 };
    bool m_needsLayout { true };
    bool m_wantsFirstResponder { false };

    View* m_superview { nullptr };
    std::vector<std::shared_ptr<View>> m_subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    ViewController* m_viewController { nullptr };
    Window* m_window { nullptr };
    std::shared_ptr<Animation> m_animation;

    // What the window's damage repaint last did with this view (see ViewRenderer::renderDamage),
    // in window points: where its frame was, the area of it (with shadow) in sight, what its own
    // drawing touched, the same for its whole subtree, and the opacity it was painted with.
    struct Painted {
        Rect placed;
        Rect frame;
        Rect ink;
        Rect subtree;
        double alpha { 1 };
        bool needsDisplay { true };
        bool subtreeNeedsDisplay { true };
        bool repaint { false };
        bool subtreeRepaint { false };
        // The blurred picture of what lies under backdropBlurRect(), and where (window points,
        // whole device pixels), kept until something under it changes.
        std::shared_ptr<Image> backdrop;
        Rect backdropArea;
    };
    Painted m_painted;
    // The view's place in the order of painting, counted afresh by every paint.
    int m_paintOrder { 0 };
    // Changes with everything that changes how the view looks in place (not with a move): the
    // renderer keeps a finished picture of a round-clipped view without subviews until it does.
    uint64_t m_lookVersion { 0 };
    std::shared_ptr<KeptPicture> m_keptPicture;
    void lookChanged();
};

}

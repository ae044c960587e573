/*
 * Forward declarations of the ui module's classes, structs and enums, so a header can use pointers
 * and references to them without including their full definitions. An opaque enum declaration must
 * state the same underlying type as the full definition. Scoped enums without one default to int.
 */
#pragma once

// Declarations of the ui module's types, for headers that only name them.

namespace kit {

class ActivityIndicatorView;
class AlertView;
class AlertViewDelegate;
enum class Animated;
class BannerViewDelegate;
enum class BannerPageControlAlignment;
class BannerView;
class BarButtonItem;
enum class ButtonType;
class Button;
class CollectionReusableView;
enum class CollectionViewScrollPosition;
class CollectionView;
class CollectionViewCell;
class CollectionViewDataSource;
class CollectionViewDelegate;
class CollectionViewDelegateFlowLayout;
enum class ScrollDirection;
class CollectionViewFlowLayout;
enum class CollectionElementCategory;
struct CollectionViewLayoutAttributes;
// ControlEvent and ControlState state unsigned here because each forward declaration must repeat
// the definition's underlying type exactly.
enum class ControlEvent : unsigned;
enum class ControlState : unsigned;
class Control;
class GestureRecognizer;
class ImageView;
// IndexPath and CollectionViewLayoutAttributes are declared as struct, which matches how IndexPath
// is defined.
struct IndexPath;
class InterfaceFile;
class Keyboard;
class KeyboardView;
class Label;
class NavigationBar;
class NavigationController;
class NavigationItem;
class PanGestureRecognizer;
class ProgressHUD;
class ProgressView;
class RefreshFooter;
class RefreshHeader;
enum class RefreshState;
class RefreshView;
class Screen;
class ScrollViewDelegate;
class ScrollView;
class SearchBar;
class SearchBarDelegate;
class Slider;
enum class TableViewStyle;
enum class TableViewCellSeparatorStyle;
enum class TableViewScrollPosition;
class TableView;
enum class TableViewCellStyle;
enum class TableViewCellSelectionStyle;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;
class TableViewLayout;
class TapGestureRecognizer;
class TextField;
class TextFieldDelegate;
class TextView;
class TextViewDelegate;
enum class TouchPhase;
class Touch;
class View;
class ViewAnimation;
class ViewController;
class ViewRenderer;
class Window;

}

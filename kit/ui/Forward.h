#pragma once

namespace kit {

class View;
class Window;
class Screen;
class Touch;
class Control;
class Button;
class Label;
class ImageView;
class TextField;
class TextView;
class SearchBar;
class Slider;
class ProgressView;
class AlertView;
class ProgressHUD;
class GestureRecognizer;
class TapGestureRecognizer;
class PanGestureRecognizer;
class ViewController;
class NavigationController;
class NavigationBar;
class BarButtonItem;
class InterfaceFile;
class Keyboard;
class ScrollView;
class TableView;
class TableViewCell;
class CollectionView;
class CollectionViewCell;
enum class Animated;
enum class ControlEvent : unsigned;
enum class ControlState : unsigned;
enum class TouchPhase;

}

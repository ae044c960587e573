#pragma once

namespace kit {

struct Font;
class Image;
class Painter;
class TextLayout;
class ViewRenderer;
enum class TextAlignment;
enum class LineBreakMode;
enum class ContentMode;

}

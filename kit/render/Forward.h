#pragma once

// Declarations of the render module's types, for headers that only name them.

namespace kit {

enum class TextAlignment;
enum class LineBreakMode;
enum class ContentMode;
struct Font;
class Image;
class KeptPicture;
class Painter;
class TextLayout;

}

/*
 * A plain RGBA value whose named constructors give opaque colours unless an alpha is passed,
 * except clear(); a default-built Color is transparent black. rgb255 divides each channel by 255,
 * so rgb255(0, 122, 255) equals systemBlue(). isClear() treats any alpha at or below zero as
 * transparent, and equality compares all four components exactly.
 */
#pragma once

namespace kit {

// An RGBA colour with components in 0..1.
struct Color {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 0 };

    static constexpr Color rgb(double r, double g, double b, double a = 1) { return { r, g, b, a }; }
    static constexpr Color rgb255(double r, double g, double b, double a = 1) { return { r / 255, g / 255, b / 255, a }; }
    static constexpr Color white(double w = 1, double a = 1) { return { w, w, w, a }; }
    static constexpr Color black() { return { 0, 0, 0, 1 }; }
    static constexpr Color clear() { return { 0, 0, 0, 0 }; }
    static constexpr Color gray() { return { 0.5, 0.5, 0.5, 1 }; }
    static constexpr Color lightGray() { return { 2.0 / 3, 2.0 / 3, 2.0 / 3, 1 }; }
    static constexpr Color darkGray() { return { 1.0 / 3, 1.0 / 3, 1.0 / 3, 1 }; }
    static constexpr Color red_() { return { 1, 0, 0, 1 }; }
    static constexpr Color systemBlue() { return { 0, 122.0 / 255, 1, 1 }; }

    Color withAlpha(double a) const { return { red, green, blue, a }; }
    bool isClear() const { return alpha <= 0; }
    bool operator==(const Color&) const = default;
};

}

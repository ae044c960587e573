/*
 * Chooses whether a change, such as dismissing an alert, is animated.
 */
#pragma once

namespace kit {

enum class Animated {
    No,
    Yes,
};

}

#pragma once

// Screen-size tables as parameterised tests: one test per phone size, named after it, so that a
// failing size is named and does not keep the other sizes from running.
//   class MyScreenAtEverySize : public MyFixture, public testing::WithParamInterface<kit::Size> { };
//   INSTANTIATE_TEST_SUITE_P(PhoneSizes, MyScreenAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes),
//       tamsola::test::screenSizeName);

#include <gtest/gtest.h>

#include <string>

#include "kit/core/Geometry.h"
#include "kit/ui/Screen.h"

namespace tamsola::test {

inline std::string screenSizeName(const testing::TestParamInfo<kit::Size>& info)
{
    return std::to_string(int(info.param.width)) + "x" + std::to_string(int(info.param.height));
}

}

/*
 * Checks that the shared AudioSession reports as its current route exactly the route name set on
 * the shared null device, including no route at all.
 */
#include "kit/media/AudioSession.h"
#include "tests/kit_media/MediaTestSupport.h"

using namespace kit;
using namespace media_test;

namespace {

class AudioSessionTest : public MediaTest {
protected:
    void TearDown() override
    {
        // The session is a process-wide singleton, so it is reset before the base class clears the
        // shared device. Otherwise state from this test would reach the next one.
        AudioSession::sharedInstance().reset();
        MediaTest::TearDown();
    }
};

TEST_F(AudioSessionTest, RouteIsTheSharedDevicesRoute)
{
    auto& session = AudioSession::sharedInstance();
    // The last entry checks that a device with no route gives an empty optional, not a default
    // name.
    const std::optional<std::string> routes[] = { "Headphone", "HeadsetInOut", "Speaker", std::nullopt };
    for (auto& route : routes) {
        device->setRouteName(route);
        // The message is printed only on failure and names the route, or "(none)" for the empty
        // optional.
        EXPECT_EQ(session.currentRouteName(), route) << route.value_or("(none)");
    }
}

}

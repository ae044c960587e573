/*
 * Checks Settings::fromSources, which builds settings from a map of environment values and the
 * text of a settings file. The file holds KEY=VALUE lines, with spaces allowed around the equals
 * sign, and lines that are not settings leave the result alone. An environment value for the same
 * key takes precedence over the file. Unset values fall back: the server URL and every sharing
 * credential to empty strings, and the screen size to 375x667, which also applies when the value
 * does not parse as a size.
 */
#include <gtest/gtest.h>

#include "support/Settings.h"

using tamsola::Settings;

TEST(Settings, EnvironmentWinsOverTheFileAndSharingDefaultsEmpty)
{
    const std::string file = "# deployment\n"
                             "TAMSOLA_SERVER_URL = http://127.0.0.1:9000/\n"
                             "TAMSOLA_SCREEN=320x480\n"
                             "TAMSOLA_SHARE_APP_KEY=0123456789ab\n"
                             "not a setting\n";
    auto fromFile = Settings::fromSources({}, file);
    // The trailing slash of the URL in the file is dropped, and the spaces around = are trimmed.
    EXPECT_EQ(fromFile.serverBaseUrl, "http://127.0.0.1:9000");
    EXPECT_EQ(fromFile.screenSize, (kit::Size { 320, 480 }));
    EXPECT_EQ(fromFile.share.appKey, "0123456789ab");
    EXPECT_EQ(fromFile.share.weiboAppSecret, "");

    // The environment's server URL and screen replace the file's values, and the QQ app id here
    // comes only from the environment.
    auto overridden = Settings::fromSources({ { "TAMSOLA_SERVER_URL", "http://localhost:8001" }, { "TAMSOLA_SCREEN", "414x736" },
                                                { "TAMSOLA_SHARE_QQ_APP_ID", "1234567890" } },
        file);
    EXPECT_EQ(overridden.serverBaseUrl, "http://localhost:8001");
    EXPECT_EQ(overridden.screenSize, (kit::Size { 414, 736 }));
    EXPECT_EQ(overridden.share.qqAppId, "1234567890");

    auto empty = Settings::fromSources({}, "");
    EXPECT_EQ(empty.serverBaseUrl, "");
    EXPECT_EQ(empty.screenSize, (kit::Size { 375, 667 }));
    for (auto* credential : { &empty.share.appKey, &empty.share.qqAppId, &empty.share.qqAppKey, &empty.share.wechatAppId,
             &empty.share.wechatAppSecret, &empty.share.weiboAppKey, &empty.share.weiboAppSecret })
        EXPECT_TRUE(credential->empty());

    // An unparseable screen value falls back to 375x667 rather than failing.
    EXPECT_EQ(Settings::fromSources({ { "TAMSOLA_SCREEN", "big" } }, "").screenSize, (kit::Size { 375, 667 }));
}

TEST(Settings, KitSettingsAreTheApplicationsToRead)
{
    // The kit's own settings (the audio backend, the URL opener and the resources folder) are read
    // into Settings like the application's, from either source.
    auto read = Settings::fromSources({ { "TAMSOLA_AUDIO", "null" }, { "TAMSOLA_URL_OPENER", "/opt/bin/opener" } },
        "TAMSOLA_RESOURCES=/opt/tamsola/resources\n");
    EXPECT_TRUE(read.nullAudio);
    EXPECT_EQ(read.urlOpener, "/opt/bin/opener");
    EXPECT_EQ(read.resources, "/opt/tamsola/resources");

    auto unset = Settings::fromSources({ { "TAMSOLA_AUDIO", "sdl" } }, "");
    // The value sdl leaves null audio off, where the value null turned it on above; the other two
    // settings stay empty when unset.
    EXPECT_FALSE(unset.nullAudio);
    EXPECT_EQ(unset.urlOpener, "");
    EXPECT_EQ(unset.resources, "");
}

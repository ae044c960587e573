#pragma once

#include <optional>
#include <string>

namespace kit {

// The application's audio session: what it means to do with audio (its category), where the
// sound goes (the current route of the shared device) and whether output is forced to the
// loudspeaker. A desktop has no exclusive audio modes, so the category and the override are
// kept as state that the screens set and read; playback and recording work in either category.
// Main thread only.
class AudioSession {
public:
    enum class Category {
        SoloAmbient,
        Playback,
        PlayAndRecord,
    };

    static AudioSession& sharedInstance();

    bool setCategory(Category);
    Category category() const { return m_category; }

    // "Headphone", "HeadsetInOut", "Speaker", ...; none when the route cannot be read.
    std::optional<std::string> currentRouteName() const;
    // Sends output to the loudspeaker (true) or back to the current route (false).
    bool overrideOutputToSpeaker(bool);
    bool isOutputOverriddenToSpeaker() const { return m_speakerOverride; }

    // Back to the state at launch (tests).
    void reset();

private:
    Category m_category { Category::SoloAmbient };
    bool m_speakerOverride { false };
};

}

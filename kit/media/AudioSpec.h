#pragma once

namespace kit {

// The shape of a stream of samples between kit and an audio device: interleaved 32-bit floats
// in -1..1 at sampleRate frames per second, channels samples per frame.
struct AudioSpec {
    int sampleRate { 44100 };
    int channels { 2 };

    bool operator==(const AudioSpec&) const = default;
};

}

#pragma once

// Declarations of the media module's types, for headers that only name them.

namespace kit {

class AudioDevice;
class AudioMixer;
class AudioPlayer;
struct AudioRecorderSettings;
class AudioRecorder;
class AudioSession;
struct AudioSpec;
class DecodedFrameQueue;
class FrameReader;
class Mp3StreamDecoder;
class NullAudioDevice;
class PlaybackSource;
class SdlAudioDevice;
class SoundFile;
class StreamDecoder;
class StreamPlayer;
class WavStreamDecoder;

}

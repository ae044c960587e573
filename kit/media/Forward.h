#pragma once

namespace kit {

struct AudioSpec;
class AudioDevice;
class NullAudioDevice;
class SdlAudioDevice;
class AudioMixer;
class SoundFile;
class FrameReader;
class PlaybackSource;
class AudioPlayer;
class AudioRecorder;
struct AudioRecorderSettings;
class AudioSession;
class StreamPlayer;
class StreamDecoder;
class WavStreamDecoder;
class Mp3StreamDecoder;
class DecodedFrameQueue;

}

#pragma once

// Declarations of the core module's types, for headers that only name them.

namespace kit {

class Clock;
class SystemClock;
class ManualClock;
struct Color;
enum class TimeZone;
enum class Language;
class Localization;
struct Point;
struct Size;
struct Rect;
struct EdgeInsets;
class Log;
struct Notification;
class NotificationCenter;
template<typename T>
class Observable;
class ObserverToken;
class Timer;
class TimerHandle;
class RunLoop;
class Value;
class WorkQueue;

}

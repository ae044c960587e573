#pragma once

namespace kit {

class Value;
struct Point;
struct Size;
struct Rect;
struct Color;
class Clock;
class SystemClock;
class ManualClock;
class RunLoop;
class Timer;
class NotificationCenter;
class ObserverToken;
template<typename T>
class Observable;

}

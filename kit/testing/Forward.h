#pragma once

// Declarations of the test-support module's types, for headers that only name them.

namespace kit {

class Driver;
struct DriverArguments;
class MemorySecureStore;
class RecordingShareHandoff;
class TestReachability;

}

#pragma once

// Declarations of the store module's types, for headers that only name them.

namespace kit {

class Database;
struct DatabaseError;
class Files;
class MemorySecureStore;
class Paths;
class PropertyList;
class SecretServiceStore;
class SecureStore;
class Statement;
class UserDefaults;

}

#pragma once

// Declarations of the store module's types, for headers that only name them.

namespace kit {

class Database;
struct DatabaseError;
class FileWriteQueue;
class Files;
class Paths;
class PropertyList;
class SecretMap;
class SecretServiceStore;
class SecureStore;
class Statement;
class UserDefaults;

}

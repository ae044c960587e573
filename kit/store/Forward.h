#pragma once

namespace kit {

class Paths;
class Files;
class PropertyList;
class UserDefaults;
class Database;
class Statement;
struct DatabaseError;
class SecureStore;
class MemorySecureStore;
class SecretServiceStore;

}

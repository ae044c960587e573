/*
 * Keeps the last sign-in's account as a property-list dictionary in the Library folder, and its
 * password in the secure store under passwordService, keyed by the dictionary's "username".
 */
#include "signin/AccountFile.h"

#include "kit/core/Log.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/PropertyList.h"
#include "kit/store/SecureStore.h"

namespace tamsola {

std::string AccountFile::path()
{
    return kit::format("%@/ud.plist", kit::Paths::library());
}

std::optional<kit::Value> AccountFile::read()
{
    auto contents = kit::PropertyList::readFile(path());
    // A file that can't be read, or that holds anything but a dictionary, counts as no account.
    if (!contents || !contents->isDictionary())
        return std::nullopt;
    return contents;
}

bool AccountFile::write(const kit::Value& udDic, const std::string& password)
{
    if (!kit::PropertyList::writeFile(udDic, path()))
        return false;
    // A failure to store the password is only logged; the result depends on the file alone.
    if (!kit::SecureStore::shared()->setSecret(passwordService, udDic["username"].description(), password))
        kit::log("保存密码失败 : %@", passwordService);
    return true;
}

std::string AccountFile::password(const std::string& username)
{
    return kit::SecureStore::shared()->secret(passwordService, username).value_or("");
}

void AccountFile::remove()
{
    // The password is removed before the file because its key, the username, can only be read from
    // the file.
    if (auto contents = read())
        kit::SecureStore::shared()->removeSecret(passwordService, (*contents)["username"].description());
    // Logs only when the delete failed and the file is still there; a file that never existed
    // isn't reported.
    if (!kit::Files::remove(path()) && kit::Files::exists(path()))
        kit::log("删除账户文件失败 : %@", path());
}

}

/*
 * Remembers the accounts signed in on this device. insert adds a row to the user table with an
 * empty password column, then stores the password in the secure store under passwordService, keyed
 * by user id. all reads every row back and fills in each password from that store. Both calls open
 * the database at databasePath afresh each time.
 */
#include "signin/RememberedAccounts.h"

#include "kit/core/Log.h"
#include "kit/store/Database.h"
#include "kit/store/Paths.h"
#include "kit/store/SecureStore.h"
#include "models/Username.h"

namespace tamsola {

std::string RememberedAccounts::databasePath()
{
    return kit::Paths::home() + "/Documents/app.db";
}

bool RememberedAccounts::insert(const std::string& userName, const std::string& password)
{
    kit::Database database(databasePath());
    if (database.isOpen())
        kit::log("打开数据库成功");
    // A failed open and a failed insert take the same path: nothing reaches the secure store and
    // the caller gets false.
    if (!database.isOpen() || !database.execute("insert into user values (?, ?)", { kit::Value(userName), kit::Value("") })) {
        kit::log("插入数据失败");
        return false;
    }
    kit::log("插入数据成功");
    // Runs only after the row is in. If the secure store refuses the password, this is logged and
    // insert still returns true.
    if (!kit::SecureStore::shared()->setSecret(passwordService, userName, password))
        kit::log("保存密码失败 : %@", passwordService);
    return true;
}

std::vector<std::shared_ptr<Username>> RememberedAccounts::all()
{
    std::vector<std::shared_ptr<Username>> accounts;
    kit::Database database(databasePath());
    if (!database.isOpen())
        return accounts;
    auto statement = database.prepare("select * from user");
    while (statement.isValid() && statement.step() == kit::Statement::Step::Row) {
        auto account = std::make_shared<Username>();
        account->userName = statement.text("username");
        // A row whose secret is missing comes back with an empty password rather than being
        // dropped.
        account->password = kit::SecureStore::shared()->secret(passwordService, account->userName).value_or("");
        accounts.push_back(account);
    }
    return accounts;
}

}

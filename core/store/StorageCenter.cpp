#include "core/store/StorageCenter.h"

#include "platform/foundation/UserDefaults.h"

namespace {

const std::string kUserInfoKey = "userinfokey";

UserDefaults& defaults()
{
    return UserDefaults::standard();
}

Value unarchived(const Value& stored)
{
    if (!stored.isData())
        return stored;
    std::optional<Value> value = KeyedUnarchiver::unarchive(stored.asData().bytes);
    return value ? *value : stored;
}

// A copy of the user scope; anything but a dictionary under its key counts as an empty one.
Value userScope()
{
    Value scope = defaults().objectForKey(kUserInfoKey);
    return scope.isDictionary() ? scope : Value(Value::Dictionary{});
}

// Sets (nil removes) one user-defaults entry and flushes. A failed flush keeps the change: the app
// acts on it in this run (a log-in or log-out holds everywhere at once), and a later flush writes it.
bool commit(const std::string& key, const Value& value)
{
    if (!defaults().setObject(value, key))
        return false;
    return defaults().synchronize();
}

} // namespace

StorageCenter& StorageCenter::sharedInstance()
{
    static StorageCenter store;
    return store;
}

bool StorageCenter::setObject(const Value& value, const std::string& key, int32_t type)
{
    if (type == appType)
        return setAppObject(value, key);
    if (type == userType)
        return setUserObject(value, key);
    return false;
}

bool StorageCenter::setUserObject(const Value& value, const std::string& key)
{
    return setUserObjects(Value::dictionary({{key, value}}));
}

bool StorageCenter::setUserObjects(const Value& values)
{
    if (!values.isDictionary())
        return false;
    Value scope = userScope();
    for (const auto& [key, value] : values.asDictionary()) {
        // An archive that fails would otherwise be written as nil, which deletes the stored value.
        Value archive = KeyedArchiver::archivedDataWithRootObject(value);
        if (!archive)
            return false;
        scope.set(key, archive);
    }
    return commit(kUserInfoKey, scope);
}

bool StorageCenter::setAppObject(const Value& value, const std::string& key)
{
    Value archive = KeyedArchiver::archivedDataWithRootObject(value);
    if (!archive)
        return false;
    return commit(key, archive);
}

Value StorageCenter::getObjectForKey(const std::string& key) const
{
    Value value = getAppObjectForKey(key);
    return value ? value : getUserObjectForKey(key);
}

Value StorageCenter::getAppObjectForKey(const std::string& key) const
{
    return unarchived(defaults().objectForKey(key));
}

Value StorageCenter::getUserObjectForKey(const std::string& key) const
{
    return unarchived(defaults().objectForKey(kUserInfoKey)[key]);
}

bool StorageCenter::removeObjectForKey(const std::string& key)
{
    if (getAppObjectForKey(key))
        return removeAppObjectForKey(key);
    return removeUserObjectForKey(key);
}

bool StorageCenter::removeAppObjectForKey(const std::string& key)
{
    return commit(key, Value());
}

bool StorageCenter::removeUserObjectForKey(const std::string& key)
{
    Value scope = userScope();
    // Removing what is not there changes nothing, and so must not create an empty user scope.
    if (!scope.contains(key))
        return defaults().synchronize();
    scope.remove(key);
    return commit(kUserInfoKey, scope);
}

bool StorageCenter::removeUserInfo()
{
    return removeAppObjectForKey(kUserInfoKey);
}

std::string StorageCenter::refusalReason() const
{
    defaults().objectForKey(kUserInfoKey);  // tries to read the file again
    return defaults().readError();
}

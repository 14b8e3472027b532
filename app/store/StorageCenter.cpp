/*
 * Keeps archived values in the standard user defaults under two scopes. The app scope puts each
 * archive under its own key. The user scope keeps all archives in one dictionary under
 * "userinfokey". Every write synchronizes and returns that result. Reads unarchive data and fall
 * back to the raw value. Generic reads and removals try the app scope first.
 */
#include "app/store/StorageCenter.h"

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

bool writeUserScope(const Value& scope)
{
    defaults().setObject(scope, kUserInfoKey);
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
    // An archive that fails would otherwise be written as nil, which deletes the stored value.
    Value archive = KeyedArchiver::archivedDataWithRootObject(value);
    if (!archive)
        return false;
    // The whole user scope is read, changed and written back. A non-dictionary under its key is
    // replaced by a new dictionary that holds only this entry.
    Value scope = userScope();
    scope.set(key, archive);
    return writeUserScope(scope);
}

bool StorageCenter::setAppObject(const Value& value, const std::string& key)
{
    Value archive = KeyedArchiver::archivedDataWithRootObject(value);
    if (!archive)
        return false;
    defaults().setObject(archive, key);
    return defaults().synchronize();
}

Value StorageCenter::getObjectForKey(const std::string& key) const
{
    Value value = getAppObjectForKey(key);
    // A falsy app value, such as a missing key, falls through to the user scope, so an app entry
    // shadows a user entry with the same key.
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
    // Removes from the scope that getObjectForKey reads from. For a key present in both scopes,
    // the user copy stays.
    if (getAppObjectForKey(key))
        return removeAppObjectForKey(key);
    return removeUserObjectForKey(key);
}

bool StorageCenter::removeAppObjectForKey(const std::string& key)
{
    defaults().removeObjectForKey(key);
    return defaults().synchronize();
}

bool StorageCenter::removeUserObjectForKey(const std::string& key)
{
    Value scope = userScope();
    scope.remove(key);
    return writeUserScope(scope);
}

bool StorageCenter::removeUserInfo()
{
    // Drops the whole user scope at once, since it is stored as a single app-scope entry.
    return removeAppObjectForKey(kUserInfoKey);
}

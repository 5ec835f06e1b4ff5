#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <memory>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

std::string standardPath() {
    return fs::joinPath(fs::joinPath(fs::configDirectory(), kBundleIdentifier), "defaults.plist");
}

std::mutex& standardMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<UserDefaults>& standardInstance() {
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

// The stored values of a defaults file; an absent file, or anything there
// that is no regular file (a link, a pipe), holds none. A file
// that cannot be read, or whose root is not a dictionary, is moved aside
// (one line on standard error says where), so that the next save does not
// write over it and the registered defaults hold meanwhile.
Value::Dictionary load(const std::string& path) {
    if (!fs::isRegularFile(path)) return {};
    std::string error;
    std::optional<Value> root;
    if (auto bytes = fs::readFile(path, &error, UserDefaults::maxFileBytes)) {
        PlistError plistError;
        root = plist::read(*bytes, &plistError);
        if (!root) {
            error = plistError.message.empty() ? "not a property list" : plistError.message;
        } else if (!root->isDictionary()) {
            error = "the root object is not a dictionary";
        }
    }
    if (root && root->isDictionary()) return std::move(*root->dictionary());
    std::string moveError;
    if (std::optional<std::string> aside = fs::moveAside(path, &moveError)) {
        std::fprintf(stderr, "UserDefaults: the settings file %s cannot be read (%s); it was moved aside as %s\n",
                     path.c_str(), error.c_str(), aside->c_str());
    } else {
        std::fprintf(stderr, "UserDefaults: the settings file %s cannot be read (%s); it could not be moved aside: %s\n",
                     path.c_str(), error.c_str(), moveError.c_str());
    }
    return {};
}

bool store(const std::string& path, const Value::Dictionary& values, std::string* error) {
    PlistError plistError;
    auto bytes = plist::writeBinary(Value(values), &plistError);
    if (!bytes) {
        *error = plistError.message;
        return false;
    }
    const std::string folder = fs::deletingLastPathComponent(path);
    if (!folder.empty() && !fs::createDirectory(folder, error, fs::Access::OwnerOnly)) return false;
    return fs::writeFileAtomically(path, *bytes, error, fs::Access::OwnerOnly);
}

}  // namespace

const std::string& UserDefaults::didChangeNotification() {
    static const std::string name = "UserDefaultsDidChange";
    return name;
}

void UserDefaults::postDidChange() {
    // The object does not own the defaults: observers match it by identity.
    NotificationCenter::defaultCenter().post(didChangeNotification(), ObjectRef(ObjectRef(), this));
}

UserDefaults& UserDefaults::standard() {
    std::lock_guard<std::mutex> lock(standardMutex());
    auto& instance = standardInstance();
    if (!instance) instance = std::make_unique<UserDefaults>(standardPath());
    return *instance;
}

void UserDefaults::resetStandard(std::string path) {
    UserDefaults& d = standard();
    {
        std::lock_guard<std::mutex> lock(d.m_);
        d.path_ = std::move(path);
        d.registered_.clear();
    }
    d.reload();
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) { values_ = load(path_); }

void UserDefaults::registerDefaults(const Value::Dictionary& defaults) {
    std::lock_guard<std::mutex> lock(m_);
    for (const auto& [k, v] : defaults) registered_.insert_or_assign(k, v);
}

std::optional<Value> UserDefaults::object(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_);
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto v = object(key);
    return v && v->numberAsBool().value_or(false);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->isString()) return std::nullopt;
    return *v->string();
}

std::optional<platform::Data> UserDefaults::dataForKey(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->isData()) return std::nullopt;
    return *v->data();
}

// Setting null removes the value, as setting nil does on the platform; a
// value that a property list cannot hold (an element, an AXValue) is not
// taken, so that it cannot keep the others from being saved.
void UserDefaults::set(const std::string& key, const Value& value) {
    if (value.isNull()) {
        remove(key);
        return;
    }
    if (!plist::writeBinary(value)) return;
    {
        std::lock_guard<std::mutex> lock(m_);
        values_.insert_or_assign(key, value);
    }
    synchronize();
    postDidChange();
}

void UserDefaults::remove(const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(m_);
        values_.erase(key);
    }
    synchronize();
    postDidChange();
}

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(m_);
    std::string error;
    if (store(path_, values_, &error)) return true;
    std::fprintf(stderr, "UserDefaults: the settings could not be saved to %s: %s\n", path_.c_str(), error.c_str());
    return false;
}

void UserDefaults::reload() {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_);
        path = path_;
    }
    Value::Dictionary loaded = load(path);
    std::lock_guard<std::mutex> lock(m_);
    values_ = std::move(loaded);
}

}  // namespace platform

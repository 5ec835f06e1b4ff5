#pragma once
// What the record classes share: their lock-guarded fields and the reading
// and writing of their dictionary forms. Used by the record sources only.

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

// A getter that copies the field under the record's lock.
#define QY_LOCKED_GETTER(Class, Type, getter, field) \
    Type Class::getter() const {                     \
        std::lock_guard<std::mutex> lock(mutex_);    \
        return field;                                \
    }

// That getter and a setter that replaces the field under the lock.
#define QY_LOCKED_FIELD(Class, Type, getter, setter, field) \
    QY_LOCKED_GETTER(Class, Type, getter, field)            \
    void Class::setter(Type value) {                        \
        std::lock_guard<std::mutex> lock(mutex_);           \
        field = std::move(value);                           \
    }

namespace qyrecord {

// The entry of a dictionary form, or nullptr when the key is absent.
inline const platform::Value* entry(const platform::Value::Dictionary& dictionary, const char* key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

// The records read from a list of dictionary forms; none unless the value is
// a list of dictionaries only.
template <class Record>
std::vector<std::shared_ptr<Record>> recordsFrom(const platform::Value* value) {
    std::vector<std::shared_ptr<Record>> records;
    const platform::Value::Array* list = value ? value->array() : nullptr;
    if (!list || !std::all_of(list->begin(), list->end(), [](const platform::Value& v) { return v.isDictionary(); })) {
        return records;
    }
    for (const platform::Value& v : *list) records.push_back(std::make_shared<Record>(*v.dictionary()));
    return records;
}

// The dictionary forms of the records, in order; empty entries are left out.
template <class List>
platform::Value::Array dictionaries(const List& records) {
    platform::Value::Array list;
    list.reserve(records.size());
    for (const auto& record : records) {
        if (record) list.emplace_back(record->dictionaryRepresentation());
    }
    return list;
}

}  // namespace qyrecord

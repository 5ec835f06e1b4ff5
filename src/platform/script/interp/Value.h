#pragma once
// The values a running script handles: texts, numbers, Booleans, lists
// (shared, so that `set end of` a list shows through every variable that
// holds it), records, files, references to application objects, and the
// two empty values null and missing value.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/script/Scriptable.h"

namespace platform::script::interp {

struct Value;
using List = std::vector<Value>;
using ListRef = std::shared_ptr<List>;
using Record = std::vector<std::pair<std::string, Value>>;  // keys in lower case
using RecordRef = std::shared_ptr<Record>;

// Frees lists and records one after another instead of inside each other,
// so that freeing a list nested a million deep takes no more stack than
// freeing a flat one.
struct ContainerDeleter {
    void operator()(List* list) const;
    void operator()(Record* record) const;
};

struct Value {
// gcc 12 takes scoped enumerators for declarations in the enclosing scope
// (List and Record above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum class Kind {
        Nothing,       // a command without a result
        Null,          // null
        MissingValue,  // missing value
        Boolean,
        Integer,
        Real,
        Text,
        List,
        Record,
        File,             // POSIX file "…" / an alias: `text` is the POSIX path
        ApplicationFile,  // application file id "…": `text` is the identifier
        Object,           // a reference to an application's object
    };
#pragma GCC diagnostic pop
    Kind kind = Kind::Nothing;
    bool boolean = false;
    int64_t integer = 0;
    double real = 0;
    std::string text;
    ListRef list;
    RecordRef record;
    ScriptableObjectRef object;

    static Value nothing() { return Value{}; }
    static Value null() { return make(Kind::Null); }
    static Value missing() { return make(Kind::MissingValue); }
    static Value ofBool(bool b) {
        Value v = make(Kind::Boolean);
        v.boolean = b;
        return v;
    }
    static Value ofInt(int64_t i) {
        Value v = make(Kind::Integer);
        v.integer = i;
        return v;
    }
    static Value ofReal(double r) {
        Value v = make(Kind::Real);
        v.real = r;
        return v;
    }
    static Value ofText(std::string t) {
        Value v = make(Kind::Text);
        v.text = std::move(t);
        return v;
    }
    static Value ofList(List items = {}) {
        Value v = make(Kind::List);
        v.list = ListRef(new List(std::move(items)), ContainerDeleter{});
        return v;
    }
    static Value ofRecord(Record items = {}) {
        Value v = make(Kind::Record);
        v.record = RecordRef(new Record(std::move(items)), ContainerDeleter{});
        return v;
    }
    static Value ofFile(std::string path) {
        Value v = make(Kind::File);
        v.text = std::move(path);
        return v;
    }
    static Value ofApplicationFile(std::string id) {
        Value v = make(Kind::ApplicationFile);
        v.text = std::move(id);
        return v;
    }
    static Value ofObject(ScriptableObjectRef o) {
        if (!o) return missing();
        Value v = make(Kind::Object);
        v.object = std::move(o);
        return v;
    }
    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }

private:
    static Value make(Kind k) {
        Value v;
        v.kind = k;
        return v;
    }
};

}  // namespace platform::script::interp

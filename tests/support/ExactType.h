#pragma once
// Whether the object a pointer points to is of exactly that type (not a
// subclass). The object is bound first: typeid of a dereferencing call
// would be a call inside typeid, which compilers warn about.

#include <typeinfo>

namespace qytest {

template <typename T, typename Pointer>
bool isExactly(const Pointer& pointer) {
    if (!pointer) return false;
    const auto& object = *pointer;
    return typeid(object) == typeid(T);
}

}  // namespace qytest

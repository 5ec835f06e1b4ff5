#pragma once
// Conversion between Apple-event descriptors and plain objects.
//
// A descriptor becomes an object (a text, or an array of objects for a list)
// through a process-wide registry of conversions keyed by descriptor type
// code; descriptors without an entry convert through their text value. At
// start-up the registry holds one entry: lists convert with arrayValue.
// An array (or any other object) becomes a descriptor the other way round.

#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"
#include "platform/script/Script.h"

// Registers the descriptor operation named `selector` ("arrayValue",
// "stringValue") for `count` type codes starting at `types`. A missing
// selector, missing codes or a count below 1 is ignored. A later
// registration for the same code replaces the earlier one.
void registerSelector(const char* selector, const platform::DescType* types, int32_t count);

// The registered conversion of the descriptor's type, else its text value;
// nothing when neither gives a value.
std::optional<platform::Value> objectValue(const platform::AppleEventDescriptor& descriptor);

// The items of a list as objects (nested lists as nested arrays, scalars as
// texts). A descriptor without items is coerced to a list first; one that
// cannot be coerced gives an empty array. One item that converts to nothing
// makes the whole result nothing ("Unknown type of descriptor" on standard
// error).
std::optional<platform::Value::Array> arrayValue(const platform::AppleEventDescriptor& descriptor);

// An array as a list descriptor of its elements' descriptors, in order.
std::optional<platform::AppleEventDescriptor> appleEventDescriptor(const platform::Value::Array& array);
// Arrays as above; any other object as a text descriptor of its description.
std::optional<platform::AppleEventDescriptor> appleEventDescriptor(const platform::Value& object);

// Registers the list conversion; runs once, at program start.
void loadDescriptorConversions();

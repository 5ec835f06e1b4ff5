#pragma once
// The order of the tiles of both switcher panels: entries with a selection
// date first, the most recent first, then the others by ascending order
// number.

#include <memory>

template <class Entry>
bool QYMostRecentFirst(const std::shared_ptr<Entry>& a, const std::shared_ptr<Entry>& b) {
    auto da = a->selectedDate(), db = b->selectedDate();
    if (da && db) return *da > *db;
    if (da || db) return bool(da);
    return a->orderNumber() < b->orderNumber();
}

#include "platform/script/interp/Value.h"

namespace platform::script::interp {

namespace {

// Containers whose last reference went while another container was being
// freed on this thread; the outermost deletion frees them in turn.
struct Graveyard {
    std::vector<List*> lists;
    std::vector<Record*> records;
    bool draining = false;
};
thread_local Graveyard tGraveyard;

void drain() {
    Graveyard& g = tGraveyard;
    if (g.draining) return;
    g.draining = true;
    while (!g.lists.empty() || !g.records.empty()) {
        if (!g.lists.empty()) {
            List* list = g.lists.back();
            g.lists.pop_back();
            delete list;
        } else {
            Record* record = g.records.back();
            g.records.pop_back();
            delete record;
        }
    }
    g.draining = false;
}

}  // namespace

void ContainerDeleter::operator()(List* list) const {
    tGraveyard.lists.push_back(list);
    drain();
}

void ContainerDeleter::operator()(Record* record) const {
    tGraveyard.records.push_back(record);
    drain();
}

}  // namespace platform::script::interp

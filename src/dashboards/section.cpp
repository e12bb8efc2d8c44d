/*
 * Linear lookups by type in the router's lists; each returns the first match, or null when the
 * type is absent.
 */
#include "dashboards/section.hpp"

namespace hj::dash {

const Choice* find_choice(const Choices& best, std::string_view type) {
    for (const Choice& c : best)
        if (c.type == type) return &c;
    return nullptr;
}

const TypeGroup* find_group(const TypeGroups& groups, std::string_view type) {
    for (const TypeGroup& g : groups)
        if (g.type == type) return &g;
    return nullptr;
}

}  // namespace hj::dash

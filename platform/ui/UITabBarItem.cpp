/*
 * Returns the title attributes stored for a state, or default-constructed attributes when none are
 * set.
 */
#include "platform/ui/UITabBarItem.h"

UITextAttributes UITabBarItem::titleTextAttributesForState(unsigned state) const
{
    auto it = attributes_.find(state);
    return it == attributes_.end() ? UITextAttributes{} : it->second;
}

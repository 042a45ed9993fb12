// Counting the groups afresh: an index of the groups that starts empty and looks at every device.
#include "views/FilterGroups.h"

#include "views/FilterGroupIndex.h"

namespace orvelle {

std::array<std::vector<TFilterNodeData>, FilterCategories.size()> BuildGroups(TDeviceList& list,
                                                                              bool hideInactive) {
    TFilterGroupIndex index;
    return index.Update(list, hideInactive);
}

} // namespace orvelle

#include "platform/foundation/PublicSuffixList.h"

#include <libpsl.h>

namespace {

// The newest list at hand: the system's file when it is newer than the one built into libpsl. Kept
// for the life of the process.
const psl_ctx_t* suffixList()
{
    static const psl_ctx_t* list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return list;
}

}  // namespace

bool PublicSuffixList::isPublicSuffix(const std::string& domain)
{
    const psl_ctx_t* list = suffixList();
    if (!list)
        return domain.find('.') == std::string::npos;
    return psl_is_public_suffix(list, domain.c_str()) != 0;
}

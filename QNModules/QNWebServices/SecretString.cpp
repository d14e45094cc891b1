#include "QNModules/QNWebServices/SecretString.h"

#include <botan/mem_ops.h>

namespace QN
{
void SecretString::wipe() noexcept
{
    // Botan's scrub is not optimised away like a plain memset before free would be.
    if (value.capacity() > 0)
        Botan::secure_scrub_memory (value.data(), value.capacity());
    value.clear();
}
} // namespace QN

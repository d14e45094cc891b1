// The identity of test programs that stand in for a single-pedal deliverable (the enhancer).
#include "QNModules/core/ProductIdentity.h"

namespace QN
{
const ProductIdentity productIdentity { "Brillix", "QZ05" };
}

// The identity of test programs that stand in for the board deliverable.
#include "QNModules/core/ProductIdentity.h"

namespace QN
{
const ProductIdentity productIdentity { "Gorvane", "QZRV" };
}

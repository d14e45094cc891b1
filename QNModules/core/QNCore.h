#pragma once
// Everything of Parts 1.101, 1.102, 1.103, 1.105, 1.106 and 1.107 in one include.
#include "QNModules/core/WorkspaceListener.h"
#include "QNModules/core/Serializable.h"
#include "QNModules/core/Parameter.h"
#include "QNModules/core/ParameterList.h"
#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/Decorators.h"
#include "QNModules/core/SystemInfo.h"

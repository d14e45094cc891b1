#pragma once
// The core (parameters, processor base, state chunk, formatters, identity, system info) in one include.
#include "QNModules/core/WorkspaceListener.h"
#include "QNModules/core/Serializable.h"
#include "QNModules/core/Parameter.h"
#include "QNModules/core/ParameterList.h"
#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/Decorators.h"
#include "QNModules/core/SystemInfo.h"

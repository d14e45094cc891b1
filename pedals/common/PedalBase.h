#pragma once

// Which processor base a pedal is built on, chosen when the pedal's sources are
// compiled. Every pedal library exists twice (see PedalLibrary.cmake): inside the
// board a pedal is one processor among many and holds no process-wide services,
// so it derives from QN::BaseAudioProcessor; as a single plug-in the same class is
// the processor the host creates and derives from QN::BasePluginProcessor, which
// holds the preferences and starts the update check.

#ifndef QN_PEDAL_SINGLE_PLUGIN
 #define QN_PEDAL_SINGLE_PLUGIN 0
#endif

#if QN_PEDAL_SINGLE_PLUGIN && __has_include("QNModules/core/BasePluginProcessor.h")
 #include "QNModules/core/BasePluginProcessor.h"
 #define QN_PEDAL_HAS_PLUGIN_BASE 1
using PedalBaseProcessor = QN::BasePluginProcessor;
#else
 #include "QNModules/core/BaseAudioProcessor.h"
 #define QN_PEDAL_HAS_PLUGIN_BASE 0
using PedalBaseProcessor = QN::BaseAudioProcessor;
#endif

#include "tests/fuzz/Targets.h"

#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/core/XmlGuard.h"

namespace QN::Fuzz
{
QN_FUZZ_TARGET (settingsFile)
{
    setUpProcess();
    const auto file = getSettingsFile();
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data, size))
        return;

    // What a product's first instance does at start-up, then the standalone shell's
    // reading of the audio device setup kept as XML text in one value.
    UserPreferences preferences;
    XmlGuard::parse (preferences.getValue ("audioSetup"));
    preferences.reload();
    pumpMessagesSometimes();
}
QN_FUZZ_SEEDS (settingsFile)
{
    setUpProcess();
    const auto file = getSettingsFile();
    file.deleteFile();
    {
        // The family's keys, and the standalone shell's, as the products store them.
        UserPreferences preferences;
        preferences.setValue ("showHelpTooltips", true);
        preferences.setValue ("knobRotaryDrag", false);
        preferences.setValue ("valueTooltipPosition", 3);
        preferences.setValue ("meterSpeed", juce::var (0)); // a literal 0 would pick the XML overload
        preferences.setValue ("vuCalibration", -18);
        preferences.setValue ("updateChannel", 1);
        preferences.setValue ("scale", 125);
        preferences.setValue ("windowX", 40);
        preferences.setValue ("windowY", 60);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "Built-in Audio \"Analog\" <hw:0,0> & more");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceBufferSize", 256);
        preferences.setValue ("audioSetup", &setup);
        preferences.setValue ("filterState", juce::String::repeatedString ("VkMyIQ==", 8));
        preferences.setValue ("shouldMuteInput", true);
        if (! preferences.save())
            std::abort();
    }
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    writeSeed (folder, "Preferences.settings", bytes.getData(), bytes.getSize());
}
} // namespace QN::Fuzz

// A stand-in for one product that writes the family settings file: sets <count> keys
// "<prefix>k<i>" one after the other and writes after each, so that two of these
// running at once contend for the file on every write.
//   qn_settings_writer <folder roots> <prefix> <count>
#include "QNModules/core/UserPreferences.h"
#include "QNModules/core/ProductIdentity.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File root (juce::String::fromUTF8 (argv[1]));
    QN::setFolderRootsForTesting ({ root.getChildFile ("commonDocuments"), root.getChildFile ("commonAppData"),
                                    root.getChildFile ("userDocuments") });

    const juce::String prefix (argv[2]);
    const int count = juce::String (argv[3]).getIntValue();
    bool ok = true;

    {
        QN::UserPreferences prefs;

        for (int i = 0; i < count; ++i)
        {
            prefs.setValue (prefix + "k" + juce::String (i), i);
            ok = prefs.save() && ok;
        }
    }

    return ok ? 0 : 1;
}

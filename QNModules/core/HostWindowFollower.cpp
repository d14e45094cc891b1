#include "QNModules/core/HostWindowFollower.h"

namespace QN
{
juce::Point<int> HostWindowFollower::look (juce::Point<int> frame, juce::Point<int> editor, juce::Point<int> host)
{
    if (looksWaiting >= 0)
    {
        // The host's window changed since the editor took its last size: that is the host's
        // answer, and whatever it holds beyond the size taken is what the host adds. A host
        // that keeps its window as it was adds nothing (or nothing it has shown yet).
        if (host != hostWhenAsked)
        {
            margin = { juce::jmax (0, host.x - asked.x), juce::jmax (0, host.y - asked.y) };
            looksWaiting = -1;
        }
        else if (++looksWaiting < answerLooks)
        {
            return editor;
        }
        else
        {
            looksWaiting = -1;
        }
    }

    const juce::Point<int> wanted (juce::jmax (frame.x, host.x - margin.x), juce::jmax (frame.y, host.y - margin.y));
    if (wanted == editor)
        return editor;
    asked = wanted;
    hostWhenAsked = host;
    looksWaiting = 0;
    return wanted;
}
} // namespace QN

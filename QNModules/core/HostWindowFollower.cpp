#include "QNModules/core/HostWindowFollower.h"

namespace QN
{
juce::Point<int> HostWindowFollower::look (juce::Point<int> frame, juce::Point<int> editor, juce::Point<int> host)
{
    if (looksWaiting >= 0)
    {
        // The host's window changed since the editor took its last size: that is the host's
        // answer, late or not, and what it holds beyond the size taken is what the host adds
        // to every size. A window that grew by more than a host adds, or shrank below the
        // size taken, is the host's own doing; so is any change long after.
        if (host != hostWhenAsked)
        {
            const auto excess = host - asked;
            if (excess.x >= 0 && excess.y >= 0 && excess.x <= maximumMargin && excess.y <= maximumMargin)
                margin = excess;
            looksWaiting = -1;
        }
        else if (++looksWaiting >= lateAnswerLooks)
        {
            looksWaiting = -1;   // the host keeps its window as it was: it adds nothing we know of
        }
        else if (looksWaiting < answerLooks)
        {
            return editor;   // holding still for the answer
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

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
        // size taken, is the host's own doing (a user's drag, say), and is followed at once.
        if (host != hostWhenAsked)
        {
            const auto excess = host - asked;
            looksWaiting = -1;
            if (excess.x >= 0 && excess.y >= 0 && excess.x <= maximumMargin && excess.y <= maximumMargin)
            {
                margin = excess;
                // The size taken was the host's first window, made from the editor's own
                // rectangle: it held that margin too, which is the host's and not room.
                if (asked == firstHost && ! margin.isOrigin())
                    return take (juce::Point<int> (juce::jmax (frame.x, asked.x - margin.x), juce::jmax (frame.y, asked.y - margin.y)), editor, host);
            }
        }
        else if (++looksWaiting < answerLooks)
        {
            return editor;   // holding still for the answer: asking more now would chase it
        }
        else
        {
            looksWaiting = -1;   // the host keeps its window as it was: it adds nothing we know of
        }
    }

    if (firstHost.isOrigin())
        firstHost = host;
    return take (juce::Point<int> (juce::jmax (frame.x, host.x - margin.x), juce::jmax (frame.y, host.y - margin.y)), editor, host);
}

juce::Point<int> HostWindowFollower::take (juce::Point<int> wanted, juce::Point<int> editor, juce::Point<int> host)
{
    if (wanted == editor)
        return editor;
    asked = wanted;
    hostWhenAsked = host;
    looksWaiting = 0;
    return wanted;
}
} // namespace QN

#pragma once
// A script of real X input for the display tests: steps run one after another from a
// timer, so that they go on inside the modal loops of the windows that they open.
#include "XInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace QN::GuiTest
{
/** Steps run one after another from a timer, so that they go on inside the modal loops of
    the windows that they open. A step returns true when it is done. A script that has not
    finished after its time limit closes every modal window, so that a test that goes wrong
    fails instead of hanging. */
class Script : private juce::Timer
{
public:
    explicit Script (XInput& inputToUse, int limitMs = 90000) : input (inputToUse), limit (limitMs) {}
    ~Script() override { stopTimer(); }

    Script& then (const juce::String& what, std::function<bool()> step)
    {
        steps.push_back ({ what, std::move (step), {} });
        return *this;
    }

    Script& pause (int ms)
    {
        return then ("pause", [this, ms] { return elapsedInStep() >= ms; });
    }

    /** Waits until the condition holds. */
    Script& waitFor (const juce::String& what, std::function<bool()> condition) { return then (what, std::move (condition)); }

    /** A click on the component as a user makes it, until `done` holds: the pointer goes
        there first, the button goes down a moment later and up after that (a button acts
        when it is let go). The program may leave the events unread for a while (see
        XInput::nudge): it is nudged until it has seen both the press and the release. When
        the effect has not come three seconds after that, the click is made again (the
        target looked up anew), six times at most. */
    Script& click (const juce::String& what, std::function<juce::Component*()> target, std::function<bool()> done)
    {
        auto lastDown = std::make_shared<juce::Time>();
        return retried ("click " + what, done, [lastDown] (bool) {
            // Seen: a press after the one before this try, and the button up again.
            auto mouse = juce::Desktop::getInstance().getMainMouseSource();
            return mouse.getLastMouseDownTime() != *lastDown && ! mouse.isDragging();
        }, [this, target, lastDown] (int phase) {
            if (phase == 0)
            {
                auto* c = target();
                if (c == nullptr || ! c->isShowing())
                    return false;
                *lastDown = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime();
                input.moveTo (c->getScreenBounds().getCentre());
            }
            else if (phase == 1)
                input.pressButton (true);
            else
                input.pressButton (false);
            return true;
        });
    }

    /** Types the text into the field, until the field holds it. A try that lost a key (the
        field holds less, once the keys have had five seconds) is typed again into the
        emptied field. */
    Script& type (const juce::String& text, std::function<juce::TextEditor*()> field)
    {
        auto holds = [field, text] { auto* f = field(); return f != nullptr && f->getText() == text; };
        return retried ("type " + text, holds, [] (bool waitedLong) { return waitedLong; },
                        [this, field, text] (int phase) {
                            auto* f = field();
                            if (f == nullptr)
                                return false;
                            if (phase == 0 && f->getText().isNotEmpty())
                                f->clear();
                            if (phase == 2)
                                input.typeText (text);
                            return true;
                        });
    }

    void start()
    {
        startedAt = stepStartedAt = juce::Time::getMillisecondCounter();
        startTimer (20);
    }

    bool isFinished() const noexcept { return next == steps.size() || ! failure.isEmpty(); }
    /** Its first step is done. */
    bool hasBegun() const noexcept { return next > 0; }
    /** The step that did not come to an end in time, or empty. */
    juce::String failure;

private:
    /** One step that runs `act` in three phases (150 ms, then 40 ms apart; a phase that
        returns false is tried again at the next tick), waits until `seen` says the program
        has had the input (given whether five seconds have passed; meanwhile the program is
        nudged to read its X connection), then up to three seconds for `done`, and starts
        over when it did not come: six tries in all. */
    Script& retried (const juce::String& what, std::function<bool()> done, std::function<bool (bool waitedLong)> seen,
                     std::function<bool (int phase)> act)
    {
        struct State
        {
            int phase = 0, tries = 0;
            juce::uint32 since = 0, nudged = 0;
        };
        auto state = std::make_shared<State>();
        then (what, [this, done, seen, act, state] {
            const auto now = juce::Time::getMillisecondCounter();
            const int waited = (int) (now - state->since);
            if (state->phase == 3) // the input sent: has the program seen it?
            {
                if (done())
                    return true;
                if (seen (waited >= 5000))
                {
                    state->phase = 4;
                    state->since = now;
                }
                else if (now - state->nudged >= 250)
                {
                    input.nudge();
                    state->nudged = now;
                }
                return false;
            }
            if (state->phase == 4) // seen: the effect follows, or the input is made again
            {
                if (done())
                    return true;
                if (waited < 3000 || state->tries >= 6)
                    return false; // the script's time limit reports a step that never came to an end
                state->phase = 0;
            }
            if (state->phase == 0 && state->tries > 0 && done())
                return true;
            const int wait[] = { 0, 150, 40 };
            if (waited >= wait[state->phase] && act (state->phase))
            {
                if (state->phase == 0)
                    ++state->tries;
                ++state->phase;
                state->since = now;
            }
            return false;
        });
        steps.back().state = [this, state] {
            auto mouse = juce::Desktop::getInstance().getMainMouseSource();
            return "try " + juce::String (state->tries) + ", phase " + juce::String (state->phase) + "; "
                 + input.describePointer() + "; the program has the pointer at "
                 + mouse.getScreenPosition().roundToInt().toString() + (mouse.isDragging() ? ", button down" : ", button up")
                 + "; modal window " + (juce::Component::getCurrentlyModalComponent() != nullptr
                                            ? juce::String::toHexString ((juce::pointer_sized_int) juce::Component::getCurrentlyModalComponent()->getWindowHandle())
                                            : juce::String ("none"));
        };
        return *this;
    }

    int elapsedInStep() const { return (int) (juce::Time::getMillisecondCounter() - stepStartedAt); }

    void timerCallback() override
    {
        if (isFinished())
        {
            stopTimer();
            return;
        }
        if ((int) (juce::Time::getMillisecondCounter() - startedAt) > limit)
        {
            failure = steps[next].what;
            if (steps[next].state)
                failure << " (" << steps[next].state() << ")";
            stopTimer();
            // Out of every modal loop, innermost first.
            while (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState (0);
            return;
        }
        if (steps[next].run())
        {
            ++next;
            stepStartedAt = juce::Time::getMillisecondCounter();
        }
    }

    struct Step
    {
        juce::String what;
        std::function<bool()> run;
        std::function<juce::String()> state; ///< how far it got, for the report of a step that hangs
    };
    std::vector<Step> steps;
    size_t next = 0;
    XInput& input;
    const int limit;
    juce::uint32 startedAt = 0, stepStartedAt = 0;
};
} // namespace QN::GuiTest

#pragma once
// Which component a run of wheel events belongs to. A mouse wheel has no begin and end of
// its own: events that follow each other closely, with the pointer resting, are one gesture.
// A view that scrolls under a resting pointer brings other controls under it; the component
// that took a gesture's first event keeps the whole gesture, so a scrolling view keeps
// scrolling over the knobs it moves, and a knob turns only for a gesture that starts on it.
#include <juce_gui_basics/juce_gui_basics.h>

namespace QN::WheelGesture
{
/** Wheel events further apart than this start a new gesture. */
inline constexpr int gapMilliseconds = 500;
/** A pointer that moved further than this (logical pixels) since the previous wheel event
    starts a new gesture: the user moved to something else. */
inline constexpr float pointerTolerance = 5.0f;

/** `taker` used this wheel event (or holds it, as a view at the end of its travel does):
    the gesture it belongs to is the taker's. */
void take (juce::Component& taker, const juce::MouseEvent& wheelEvent);

/** The component that took the gesture this event continues, or null when the event starts
    a new gesture (or the taker is gone). */
juce::Component* ownerOf (const juce::MouseEvent& wheelEvent);

/** True when this event continues a gesture taken by a component that contains `component`
    (a view scrolling it): the component then leaves the event to that view. */
bool belongsToAnAncestorOf (const juce::Component& component, const juce::MouseEvent& wheelEvent);
} // namespace QN::WheelGesture

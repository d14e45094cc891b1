/*
 * Shows the chain's pedals as a row of views and turns a sideways drag into a new pedal order. A
 * change message rebuilds the whole row, but only when views and chain disagree on the pedals or
 * their order. Dragging reorders just the views; the chain gets the result in one call on release.
 * The row owns its views through plain pointers, so code that deletes one must also drop it from
 * the array and from draggedView.
 */
#include "board/editor/PedalChainView.h"

PedalChainView::PedalChainView (PedalChain& chainToShow) : chain (&chainToShow)
{
    chain->addChangeListener (this);
    // The first rebuild arrives with the change message, like every later one.
    chain->sendChangeMessage();
}

PedalChainView::~PedalChainView()
{
    chain->removeChangeListener (this);
    for (int i = views.size(); --i >= 0;)
        delete views[i];
    views.clear();
}

juce::Array<PedalChain::PedalPtr> PedalChainView::snapshot() const
{
    // The host may restore the chain on another thread: the list is copied under its lock,
    // and letting go of it applies whatever setting waited for it.
    return chain->getPedalsSnapshot();
}

bool PedalChainView::isOutOfSync() const
{
    const auto pedals = snapshot();
    // Equal sizes make every views[i] below valid. Pedals are compared by pointer, so a changed
    // setting inside a pedal does not count.
    if (pedals.size() != views.size())
        return true;
    for (int i = 0; i < pedals.size(); ++i)
        if (views[i]->getPedal() != pedals[i])
            return true;
    return false;
}

void PedalChainView::updatePedals()
{
    // It would otherwise point at a view deleted just below; mouseUp then finds null and leaves
    // the chain alone.
    draggedView = nullptr;
    for (int i = views.size(); --i >= 0;)
        delete views[i];
    views.clear();

    for (auto& pedal : snapshot())
    {
        auto* view = new PedalView (pedal);
        juce::Component::SafePointer<PedalChainView> safeRow (this);
        juce::Component::SafePointer<PedalView> safeView (view);
        // Posted: removing deletes the button that is being clicked.
        view->getRemoveButton().onClick = [safeRow, safeView] {
            juce::MessageManager::callAsync ([safeRow, safeView] {
                if (safeRow != nullptr && safeView != nullptr)
                    safeRow->removePedalView (safeView.getComponent());
            });
        };
        // Without nested children, so a drag on a control inside the editor does not move the
        // pedal.
        if (auto* editor = view->getEditor())
            editor->addMouseListener (this, false);
        view->addComponentListener (this);
        views.add (view);
        addAndMakeVisible (view);
    }
    layoutPedals (false);
}

void PedalChainView::layoutPedals (bool animate)
{
    int x = margin;
    for (auto* view : views)
    {
        if (view != draggedView)
        {
            // The target is stored at once, even while the view still slides, so mouseDrag tests
            // against final places.
            view->slot = { x, top, view->getWidth(), view->getHeight() };
            if (animate)
                juce::Desktop::getInstance().getAnimator().animateComponent (view, view->slot, 1.0f, slideMilliseconds,
                                                                            false, 0.0, 0.0);
            else
                view->setBounds (view->slot);
        }
        // The dragged view's width counts too, which leaves a gap for it: three views 100 wide get
        // x = 7, 107 and 207, and the row needs 314.
        x += view->getWidth();
    }
    const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : 0;
    setSize (juce::jmax (x + margin, parentWidth), views.isEmpty() ? 0 : views.getFirst()->getHeight());
}

void PedalChainView::removePedalView (PedalView* view)
{
    const int index = views.indexOf (view);
    if (index < 0)
        return;
    {
        // The view keeps its own reference to the pedal until it is deleted below, because its
        // destructor asks the pedal for the editor.
        auto pedal = view->getPedal();
        chain->removePedal (pedal);
    }
    views.remove (index);
    views.minimiseStorageOverheads();
    if (draggedView == view)
        draggedView = nullptr;
    delete view;
    layoutPedals (true);
}

void PedalChainView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (isOutOfSync())
        updatePedals();
}

void PedalChainView::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Layout itself moves the views; reacting to moves would start it again.
    if (wasResized)
        layoutPedals (false);
}

void PedalChainView::mouseDown (const juce::MouseEvent& e)
{
    if (e.originalComponent == this)
        return;
    // Relative to the pedal's editor, which sits at 0, 0 in its view, so this is also the grip
    // point within the view.
    pressPoint = e.getPosition();
    e.originalComponent->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void PedalChainView::mouseDrag (const juce::MouseEvent& e)
{
    if (e.originalComponent == this)
        return;
    if (juce::roundToInt (e.getPosition().getDistanceFrom (pressPoint)) == 0)
        return;
    if (draggedView == nullptr)
    {
        auto* view = e.eventComponent->findParentComponentOfClass<PedalView>();
        if (view == nullptr)
            return;
        draggedView = view;
        dragStartOrder.clearQuick();
        for (auto* v : views)
            dragStartOrder.add (v->getPedal());
        // Repeats drag events while the mouse is held still, so scrolling at an edge goes on.
        juce::Desktop::getInstance().beginDragAutoRepeat (10);
        draggedView->toFront (false);
    }
    const auto p = getLocalPoint (draggedView, e.getEventRelativeTo (draggedView).getPosition());
    // The left edge that keeps the grip under the pointer: p.x 260 with a grip at 40 gives 220,
    // cut to 207 for a view 100 wide in a row of 314.
    const int raw = p.x - pressPoint.x;
    const int left = raw < margin ? margin : juce::jmin (raw, getWidth() - draggedView->getWidth() - margin);
    draggedView->setTopLeftPosition (left, draggedView->getY());

    const juce::Point<int> centre (draggedView->getX() + draggedView->getWidth() / 2,
                                   draggedView->getY() + draggedView->getHeight() / 2);
    for (int i = 0; i < views.size(); ++i)
    {
        auto* other = views[i];
        if (other != draggedView && other->slot.contains (centre))
        {
            // The two views exchange places. With slots at 7 and 107, each 100 wide, the first
            // view dragged to 60 has its centre at 110 and swaps; the other's slot is then at 7,
            // so the next event does not swap back.
            views.swap (i, views.indexOf (draggedView));
            layoutPedals (true);
            break;
        }
    }
}

void PedalChainView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Forwarding a pedal editor's event as well would scroll the row once more for each notch.
    if (e.eventComponent == this)
        juce::Component::mouseWheelMove (e, wheel);
}

void PedalChainView::mouseUp (const juce::MouseEvent& e)
{
    if (e.originalComponent == this)
        return;
    e.originalComponent->setMouseCursor (juce::MouseCursor::NormalCursor);
    if (draggedView == nullptr)
        return;
    // Cleared before the layout, which skips the dragged view and would not slide it into its
    // slot.
    draggedView = nullptr;
    layoutPedals (true);
    if (isOutOfSync())
    {
        juce::Array<PedalChain::PedalPtr> order;
        for (auto* view : views)
            order.add (view->getPedal());
        // Only over the chain the drag started from: a chain the host restored meanwhile
        // stays, and its change message rebuilds the row.
        chain->setPedals (order, &dragStartOrder);
    }
    dragStartOrder.clear();
}

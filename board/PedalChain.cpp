#include "board/PedalChain.h"

#include <thread>

#include "dsp/BpmDependentEffect.h"
#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ04/Qz04AudioProcessor.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"
#include "pedals/QZ06/Qz06AudioProcessor.h"
#include "pedals/QZ07/Qz07AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"

namespace
{
juce::AudioProcessor::BusesLayout stereoLayout()
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (juce::AudioChannelSet::stereo());
    l.outputBuses.add (juce::AudioChannelSet::stereo());
    return l;
}
} // namespace

PedalChain::PedalChain (QN::PresetManager* presetManagerToUse)
    : presetManager (presetManagerToUse), layout (stereoLayout())
{
}

PedalChain::~PedalChain()
{
    handOver.cancelPendingUpdate();
    juce::Array<PedalPtr> previous;
    enterLock();
    for (auto& p : pedals)
    {
        closeEditor (*p);
        detach (*p);
    }
    previous.swapWith (pedals);
    pending.store (0); // nobody is left to take the settings
    exitLock();
    // The pedals go outside the lock (the last owner destroys them).
}

//==============================================================================
PedalChain::PedalPtr PedalChain::createPedal (int type)
{
    switch (type)
    {
        case 1: return std::make_shared<Qz01AudioProcessor>();
        case 2: return std::make_shared<Qz02AudioProcessor>();
        // Inside the board the tempo pedals take the tempo the chain pushes: the host's,
        // which the board hands on every block, or the standalone's tempo label.
        case 3: return std::make_shared<Qz03AudioProcessor> (true);
        case 4: return std::make_shared<Qz04AudioProcessor>();
        case 5: return std::make_shared<Qz05AudioProcessor>();
        case 6: return std::make_shared<Qz06AudioProcessor> (true);
        case 7: return std::make_shared<Qz07AudioProcessor> (true);
        case 8: return std::make_shared<Qz08AudioProcessor> (true);
        default: return {};
    }
}

int PedalChain::getPedalType (const QN::BaseAudioProcessor* pedal)
{
    if (pedal == nullptr) return 0;
    if (dynamic_cast<const Qz01AudioProcessor*> (pedal) != nullptr) return 1;
    if (dynamic_cast<const Qz02AudioProcessor*> (pedal) != nullptr) return 2;
    if (dynamic_cast<const Qz03AudioProcessor*> (pedal) != nullptr) return 3;
    if (dynamic_cast<const Qz04AudioProcessor*> (pedal) != nullptr) return 4;
    if (dynamic_cast<const Qz05AudioProcessor*> (pedal) != nullptr) return 5;
    if (dynamic_cast<const Qz06AudioProcessor*> (pedal) != nullptr) return 6;
    if (dynamic_cast<const Qz07AudioProcessor*> (pedal) != nullptr) return 7;
    if (dynamic_cast<const Qz08AudioProcessor*> (pedal) != nullptr) return 8;
    return 0;
}

juce::AudioProcessor::BusesLayout PedalChain::getLayout() const
{
    const std::lock_guard<std::mutex> sl (layoutLock);
    return layout;
}

void PedalChain::preparePedal (QN::BaseAudioProcessor& pedal)
{
    pedal.parameterList.addListener (this);
    pedal.setRateAndBufferSizeDetails (sampleRate.load(), 0);
    pedal.sampleRateChanged();
    pedal.setBusesLayout (getLayout()); // a pedal that refuses keeps its previous layout
    pedal.channelsChanged();
    pedal.reset();
    if (auto* tempo = dynamic_cast<QN::BpmDependentEffect*> (&pedal))
        tempo->setPushedBpm (bpm.load());
}

//==============================================================================
void PedalChain::enterLock() noexcept
{
    if (ownerExclusion != nullptr)
        ownerExclusion->lock();
    spinEnter();
}

void PedalChain::spinEnter() noexcept
{
    if (lock.tryEnter())
        return;
    for (int i = 20; --i >= 0;)
        if (lock.tryEnter())
            return;
    while (! lock.tryEnter())
        std::this_thread::yield();
}

void PedalChain::exitLock()
{
    for (;;)
    {
        if (const int flags = pending.exchange (0); flags != 0)
            applyPending (flags);
        lock.exit();

        // A fan-out that failed its try while this thread was on its way out has left
        // a mark and gone; this thread is not the audio thread, so it may wait.
        if (pending.load() == 0)
            break;
        spinEnter();
    }
    if (ownerExclusion != nullptr)
        ownerExclusion->unlock();
}

void PedalChain::applyPending (int flags)
{
    const double rate = sampleRate.load();
    const auto currentLayout = (flags & pendingLayout) != 0 ? getLayout() : juce::AudioProcessor::BusesLayout();
    for (auto& p : pedals)
    {
        if ((flags & pendingRate) != 0)
        {
            p->setRateAndBufferSizeDetails (rate, 0);
            p->sampleRateChanged();
        }
        if ((flags & pendingLayout) != 0)
        {
            p->setBusesLayout (currentLayout);
            p->channelsChanged();
        }
        if ((flags & pendingReset) != 0)
            p->reset();
    }
    if ((flags & pendingBpm) != 0)
        pushTempo();
}

void PedalChain::pushTempo() noexcept
{
    const double tempo = bpm.load();
    for (auto& p : pedals)
        if (auto* effect = dynamic_cast<QN::BpmDependentEffect*> (p.get()))
            effect->setPushedBpm (tempo);
}

void PedalChain::fanOut (int flag)
{
    pending.fetch_or (flag);
    if (ownerExclusion != nullptr)
        ownerExclusion->lock();
    if (! lock.tryEnter())
    {
        // The holder applies it when it lets go (with the exclusion held, only the audio
        // thread can be holding it: it hands the mark to the message thread).
        if (ownerExclusion != nullptr)
            ownerExclusion->unlock();
        return;
    }
    exitLock();
}

void PedalChain::setSampleRate (double newSampleRate)
{
    sampleRate.store (newSampleRate);
    fanOut (pendingRate);
}

void PedalChain::setNumChannels (int numChannels)
{
    {
        const std::lock_guard<std::mutex> sl (layoutLock);
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        layout.inputBuses.clearQuick();
        layout.inputBuses.add (set);
        layout.outputBuses.clearQuick();
        layout.outputBuses.add (set);
    }
    fanOut (pendingLayout);
}

void PedalChain::setBpm (double newBpm)
{
    bpm.store (newBpm);
    fanOut (pendingBpm);
}

void PedalChain::reset()
{
    fanOut (pendingReset);
}

void PedalChain::setBpmFromAudioThread (double newBpm) noexcept
{
    if (newBpm == bpm.load (std::memory_order_relaxed))
        return;
    bpm.store (newBpm);
    pending.fetch_or (pendingBpm);
}

//==============================================================================
void PedalChain::applyPendingTempo() noexcept
{
    if ((pending.load() & pendingBpm) == 0)
        return;
    pending.fetch_and (~pendingBpm);
    pushTempo();
}

bool PedalChain::tryLockForAudio() noexcept
{
    if (! lock.tryEnter())
        return false;
    // A rate, layout or reset still on its way reaches the pedals from the message thread
    // within a message cycle; until then they run as they are rather than drop out.
    applyPendingTempo();
    return true;
}

void PedalChain::unlockFromAudio() noexcept
{
    lock.exit();
    // A fan-out that failed its try while this block held the lock has left its mark.
    if ((pending.load() & heavySettings) != 0)
        handOver.triggerAsyncUpdate();
}

void PedalChain::HandOver::handleAsyncUpdate()
{
    chain.enterLock();
    chain.exitLock(); // applies what is pending
}

juce::Array<PedalChain::PedalPtr> PedalChain::getPedalsSnapshot()
{
    enterLock();
    auto copy = pedals;
    exitLock();
    return copy;
}

void PedalChain::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! tryLockForAudio())
        return; // an edit or the state holds the list: this block goes by without the pedals
    for (auto& p : pedals)
        p->process (buffer, midi);
    unlockFromAudio();
}

//==============================================================================
void PedalChain::closeEditor (QN::BaseAudioProcessor& pedal)
{
    // Editors belong to the message thread; a state restored on another thread leaves
    // an open view to the board editor, which rebuilds its views on the change message.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    if (auto* editor = pedal.getActiveEditor())
    {
        pedal.editorBeingDeleted (editor);
        delete editor;
    }
}

void PedalChain::detach (QN::BaseAudioProcessor& pedal)
{
    // A pedal may outlive the chain (an editor view still shares it): it must not
    // report to a chain that is gone.
    pedal.parameterList.removeListener (this);
}

void PedalChain::markEdited()
{
    if (presetManager != nullptr)
        presetManager->markEdited();
}

bool PedalChain::addPedal (PedalPtr pedal)
{
    if (pedal == nullptr)
        return false;
    enterLock();
    if (pedals.size() >= maxPedals || pedals.contains (pedal))
    {
        exitLock();
        return false;
    }
    preparePedal (*pedal);
    pedals.add (std::move (pedal));
    exitLock();
    markEdited();
    sendChangeMessage();
    return true;
}

void PedalChain::removePedal (const PedalPtr& pedal)
{
    if (pedal == nullptr)
        return;
    closeEditor (*pedal);
    PedalPtr removed;
    enterLock();
    const int index = pedals.indexOf (pedal);
    if (index >= 0)
    {
        removed = pedals.removeAndReturn (index);
        detach (*removed);
    }
    exitLock();
    removed.reset(); // outside the lock
    markEdited();
    sendChangeMessage();
}

bool PedalChain::setPedals (juce::Array<PedalPtr>& newPedals, const juce::Array<PedalPtr>* onlyIf)
{
    newPedals.removeIf ([] (const PedalPtr& p) { return p == nullptr; });
    // A pedal listed twice would run twice per block and share its state with itself.
    for (int i = 1; i < newPedals.size(); ++i)
        if (newPedals.indexOf (newPedals[i]) < i)
            return false;
    while (newPedals.size() > maxPedals)
        newPedals.removeLast();

    enterLock();
    if (onlyIf != nullptr && *onlyIf != pedals)
    {
        exitLock();
        return false;
    }
    // Pedals new to the chain are prepared before they become visible.
    for (auto& p : newPedals)
        if (! pedals.contains (p))
            preparePedal (*p);
    pedals.swapWith (newPedals);
    exitLock();
    for (auto& p : newPedals)
        if (! pedals.contains (p))
            detach (*p);
    markEdited();
    sendChangeMessage();
    return true;
}

void PedalChain::clear()
{
    juce::Array<PedalPtr> previous;
    enterLock();
    for (auto& p : pedals)
    {
        closeEditor (*p);
        detach (*p);
    }
    previous.swapWith (pedals);
    exitLock();
    previous.clear(); // outside the lock
    markEdited();
    sendChangeMessage();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PedalChain::getChunk()
{
    auto chain = std::make_unique<juce::XmlElement> ("pedalChain");
    enterLock();
    for (auto& p : pedals)
    {
        auto* element = chain->createNewChildElement ("pedal");
        element->setAttribute ("id", getPedalType (p.get()));
        if (auto parameters = p->parameterList.getChunk())
            element->addChildElement (parameters.release());
    }
    exitLock();
    return chain;
}

void PedalChain::setChunk (const juce::XmlElement& root)
{
    juce::Array<PedalPtr> previous;
    enterLock();
    for (auto& p : pedals)
    {
        closeEditor (*p);
        detach (*p);
    }
    previous.swapWith (pedals);

    if (auto* chain = root.getChildByName ("pedalChain"))
    {
        for (auto* element : chain->getChildWithTagNameIterator ("pedal"))
        {
            if (pedals.size() >= maxPedals)
                break;
            if (! element->hasAttribute ("id"))
                continue;
            const int type = element->getStringAttribute ("id").getIntValue();
            if (type < 1)
                continue;
            auto pedal = createPedal (type);
            if (pedal == nullptr)
                continue;
            pedal->parameterList.setChunk (*element);
            preparePedal (*pedal);
            pedals.add (std::move (pedal));
        }
    }
    exitLock();
    previous.clear(); // outside the lock
    sendChangeMessage();
}

//==============================================================================
void PedalChain::parameterValueChanged (QN::Parameter* parameter, int changeKind)
{
    if (parameter == nullptr || changeKind == QN::Parameter::restore || parameter->global)
        return;
    // As for the board's own parameters: a late notice of a knob turned before the preset
    // was restored, loaded or saved leaves it unedited.
    if (presetManager != nullptr)
        presetManager->markEditedBy (*parameter);
}

/*
 * Loads a VST3 binary with dlopen and takes one plug-in instance through its life with direct
 * calls on the SDK interfaces. The module object supplies the factory, the factory makes the
 * component, and the component names the class of its controller, so the steps have to run in that
 * order before the two can be connected. State travels as plain bytes wrapped in a MemoryStream,
 * and calls coming back from the plug-in gather in a handler until they are taken. Impl holds
 * counted references that the destructor gives back, and it refers to the module without owning
 * it, so the module must outlive the plug-in.
 */
#include "RawVst3Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Has to be defined before the include below, which then brings in the SDK's declarations without
// its implementation sources.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace QN::Test
{
using namespace Steinberg;

namespace
{
// A successful queryInterface adds a reference, so the caller owns the result and must release it.
// A null object gives null, just as a refused interface does.
template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    Interface* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, (void**) &result) != kResultOk)
        return nullptr;
    return result;
}

// Takes the pointer by reference so that the caller's own variable becomes null; a second call on
// it then does nothing.
template <typename Interface>
void releaseAndClear (Interface*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}

/** The host's component handler: remembers every call. */
class RecordingHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return record ({ RawVst3Plugin::HandlerCall::beginEdit, id }); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        return record ({ RawVst3Plugin::HandlerCall::performEdit, id, value });
    }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return record ({ RawVst3Plugin::HandlerCall::endEdit, id }); }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // Id and value are filled with zeros so that the flags land in the fourth field: flags of
        // 4 are kept as { restartComponent, 0, 0.0, 4 }.
        return record ({ RawVst3Plugin::HandlerCall::restartComponent, 0, 0.0, (int) flags });
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            // The pointer handed out counts as a new reference, which the asker gives back through
            // release().
            addRef();
            *object = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }
    uint32 PLUGIN_API release() override
    {
        // The result of the atomic decrement is kept in a local: one caller alone sees 0, and no
        // member is read after the delete.
        const int left = --references;
        if (left == 0)
            delete this;
        return (uint32) left;
    }

    // Swaps the list for an empty one under the lock, so a call arriving meanwhile lands in the
    // next batch. After begin, perform and end, the first take returns three entries and a second
    // returns none.
    std::vector<RawVst3Plugin::HandlerCall> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (calls, {});
    }

private:
    tresult record (RawVst3Plugin::HandlerCall call)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back (call);
        return kResultOk;
    }

    // Starts at 1 for the creator's own reference, which ~RawVst3Plugin releases.
    std::atomic<int> references { 1 };
    std::mutex mutex;
    std::vector<RawVst3Plugin::HandlerCall> calls;
};
} // namespace

//==============================================================================
RawVst3Module::RawVst3Module (const juce::String& binary)
{
    // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
    // module's symbols from resolving those of libraries loaded later.
    handle = ::dlopen (binary.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = "dlopen: " + juce::String (::dlerror());
        return;
    }
    using Entry = bool (*) (void*);
    using GetFactory = IPluginFactory* (PLUGIN_API*)();
    auto entry = reinterpret_cast<Entry> (::dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (::dlsym (handle, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr)
    {
        error = "no ModuleEntry or GetPluginFactory";
        return;
    }
    // The module gets its own dlopen handle and must accept it before the factory is requested.
    if (! entry (handle))
    {
        error = "ModuleEntry failed";
        return;
    }
    factory = getFactory();
    if (factory == nullptr)
        error = "no factory";
}

RawVst3Module::~RawVst3Module()
{
    // The factory's code lies inside the module, so its reference goes before ModuleExit and
    // dlclose.
    if (factory != nullptr)
        static_cast<IPluginFactory*> (factory)->release();
    if (handle != nullptr)
    {
        using Exit = bool (*)();
        // The error is empty only once ModuleEntry has returned true and a factory came back, so a
        // module that refused to start gets no exit call.
        if (auto exit = reinterpret_cast<Exit> (::dlsym (handle, "ModuleExit")); exit != nullptr && error.isEmpty())
            exit();
        ::dlclose (handle);
    }
}

//==============================================================================
struct RawVst3Plugin::Impl
{
    explicit Impl (RawVst3Module& m) : module (m) {}

    IPluginFactory* factory() const { return static_cast<IPluginFactory*> (module.factory); }

    RawVst3Module& module;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    RecordingHandler* handler = new RecordingHandler();
    bool connected = false, active = false;
};

RawVst3Plugin::RawVst3Plugin (RawVst3Module& module) : impl (std::make_unique<Impl> (module)) {}

RawVst3Plugin::~RawVst3Plugin()
{
    auto& m = *impl;
    // Processing has to stop before the component is terminated further down.
    if (m.active)
        deactivate();
    // Set only when both connect calls succeeded, so both points are non-null here.
    if (m.connected)
    {
        m.componentPoint->disconnect (m.controllerPoint);
        m.controllerPoint->disconnect (m.componentPoint);
    }
    releaseAndClear (m.componentPoint);
    releaseAndClear (m.controllerPoint);
    if (m.controller != nullptr)
    {
        // Takes the handler away first, so that the controller can drop its reference before it
        // terminates.
        m.controller->setComponentHandler (nullptr);
        m.controller->terminate();
    }
    releaseAndClear (m.controller);
    releaseAndClear (m.processor);
    if (m.component != nullptr)
        m.component->terminate();
    releaseAndClear (m.component);
    // Drops the host's reference only; the handler lives on while the plug-in still holds one.
    m.handler->release();
}

bool RawVst3Plugin::createComponent()
{
    auto& m = *impl;
    if (m.factory() == nullptr)
        return false;
    // The first class of the audio effect category wins. With a controller class at index 0 and
    // the effect at 1, index 0 is skipped and 1 is created.
    for (int32 i = 0; i < m.factory()->countClasses(); ++i)
    {
        PClassInfo info {};
        if (m.factory()->getClassInfo (i, &info) != kResultOk
            || juce::String (info.category) != kVstAudioEffectClass)
            continue;
        if (m.factory()->createInstance (info.cid, Vst::IComponent::iid, (void**) &m.component) != kResultOk
            || m.component == nullptr)
            return false;
        m.processor = queryFrom<Vst::IAudioProcessor> (m.component);
        return m.component->initialize (nullptr) == kResultOk && m.processor != nullptr;
    }
    return false;
}

bool RawVst3Plugin::setComponentState (const juce::MemoryBlock& state)
{
    if (impl->component == nullptr)
        return false;
    // The stream reads the caller's bytes in place, without a copy, so the block must stay alive
    // until the call returns. The cast is there because the constructor takes a non-const pointer.
    auto* stream = new MemoryStream (const_cast<void*> (state.getData()), (TSize) state.getSize());
    const auto result = impl->component->setState (stream);
    stream->release();
    return result == kResultOk;
}

juce::MemoryBlock RawVst3Plugin::getComponentState()
{
    if (impl->component == nullptr)
        return {};
    auto* stream = new MemoryStream();
    juce::MemoryBlock state;
    // A refused getState leaves the block empty, the same answer as having no component.
    if (impl->component->getState (stream) == kResultOk)
        state.append (stream->getData(), (size_t) stream->getSize());
    stream->release();
    return state;
}

bool RawVst3Plugin::createController()
{
    auto& m = *impl;
    TUID controllerClass {};
    if (m.component == nullptr || m.component->getControllerClassId (controllerClass) != kResultOk)
        return false;
    if (m.factory()->createInstance (controllerClass, Vst::IEditController::iid, (void**) &m.controller) != kResultOk
        || m.controller == nullptr)
        return false;
    // The handler is offered only to a controller that initialized.
    return m.controller->initialize (nullptr) == kResultOk
        && m.controller->setComponentHandler (m.handler) == kResultOk;
}

bool RawVst3Plugin::connect()
{
    auto& m = *impl;
    // Before both objects exist one of these queries yields null, so connecting too early returns
    // false.
    m.componentPoint = queryFrom<Vst::IConnectionPoint> (m.component);
    m.controllerPoint = queryFrom<Vst::IConnectionPoint> (m.controller);
    if (m.componentPoint == nullptr || m.controllerPoint == nullptr)
        return false;
    m.connected = m.componentPoint->connect (m.controllerPoint) == kResultOk
               && m.controllerPoint->connect (m.componentPoint) == kResultOk;
    return m.connected;
}

bool RawVst3Plugin::giveControllerTheComponentState()
{
    const auto state = getComponentState();
    if (impl->controller == nullptr || state.isEmpty())
        return false;
    auto* stream = new MemoryStream (const_cast<void*> (state.getData()), (TSize) state.getSize());
    const auto result = impl->controller->setComponentState (stream);
    stream->release();
    // The SDK's controller base answers "not implemented" after a subclass took the state.
    return result == kResultOk || result == kNotImplemented;
}

bool RawVst3Plugin::activate (double sampleRate, int maxBlockSize)
{
    auto& m = *impl;
    if (m.processor == nullptr)
        return false;
    // The fields are mode, sample size, largest block and rate, in that order. The setup must be
    // accepted before setActive, as it may not change while active.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, (int32) maxBlockSize, sampleRate };
    if (m.processor->setupProcessing (setup) != kResultOk)
        return false;
    m.active = m.component->setActive (true) == kResultOk;
    return m.active;
}

bool RawVst3Plugin::deactivate()
{
    auto& m = *impl;
    if (m.component == nullptr || ! m.active)
        return false;
    // Cleared before the call, so the destructor does not try again after a refusal.
    m.active = false;
    return m.component->setActive (false) == kResultOk;
}

std::vector<RawVst3Plugin::Parameter> RawVst3Plugin::readParameters() const
{
    std::vector<Parameter> result;
    auto* controller = impl->controller;
    if (controller == nullptr)
        return result;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        // An index the controller refuses is left out, so the result can be shorter than the
        // parameter count and positions need not match indices.
        if (controller->getParameterInfo (i, info) != kResultOk)
            continue;
        Parameter p;
        p.id = info.id;
        p.title = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)));
        p.defaultValue = info.defaultNormalizedValue;
        // Values are looked up by parameter id, not by the loop's index.
        p.value = controller->getParamNormalized (info.id);
        p.isBypass = (info.flags & Vst::ParameterInfo::kIsBypass) != 0;
        result.push_back (p);
    }
    return result;
}

std::vector<RawVst3Plugin::HandlerCall> RawVst3Plugin::takeHandlerCalls()
{
    return impl->handler->take();
}
} // namespace QN::Test

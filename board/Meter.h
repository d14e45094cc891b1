#pragma once

#include <atomic>

namespace QN
{
/** A level that the audio thread writes once per block and the editor reads
    once per frame. The reader asks for a fresh start with requestReset; the
    writer performs it at its next push, so the two sides never wait for each
    other and the writer stays the only one that changes the level. Plain
    relaxed atomics: a reset requested during a push lands at that push or the
    next one. */
class Meter
{
public:
    Meter() = default;
    virtual ~Meter() = default;

    /** Audio thread: pushes the mean of a stereo pair. */
    virtual void pushStereo (float left, float right) noexcept;
    /** Audio thread: holds the largest magnitude since the last reset. */
    virtual void push (float x) noexcept;
    /** Reader: the next push starts again from the resting value. */
    void requestReset() noexcept { resetRequested.store (true, std::memory_order_relaxed); }
    /** Reader: the value held since the last reset. */
    float getLevel() const noexcept { return level.load (std::memory_order_relaxed); }

protected:
    explicit Meter (float initialLevel) noexcept : level (initialLevel) {}

    std::atomic<float> level { 0.0f };
    std::atomic<bool> resetRequested { false };

    Meter (const Meter&) = delete;
    Meter& operator= (const Meter&) = delete;
};

/** Holds the lowest gain instead of the highest level (the gate's reduction);
    rests at 1.0. */
class ReductionMeter : public Meter
{
public:
    ReductionMeter() noexcept : Meter (1.0f) {}

    /** Pushes the smaller of the two gains. */
    void pushStereo (float a, float b) noexcept override;
    void push (float x) noexcept override;
};
} // namespace QN

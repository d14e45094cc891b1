#pragma once
// A small expected-or-error value: either a result or an error, never both.
// Debian ships no tl::expected, and the web-service code needs only this much.
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace QN
{
/** Wraps an error so that it can be returned where an Expected is wanted. */
template <typename E>
struct Unexpected
{
    E error;
};

template <typename E>
Unexpected<std::decay_t<E>> makeUnexpected (E&& e)
{
    return { std::forward<E> (e) };
}

/** Holds a T or an error E. Reading the wrong side throws std::logic_error, a programming fault. */
template <typename T, typename E>
class Expected
{
public:
    Expected (const T& v) : content (std::in_place_index<0>, v) {}
    Expected (T&& v) : content (std::in_place_index<0>, std::move (v)) {}
    template <typename G>
    Expected (Unexpected<G> u) : content (std::in_place_index<1>, E (std::move (u.error))) {}

    bool has_value() const noexcept { return content.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() &
    {
        check (true);
        return std::get<0> (content);
    }
    const T& value() const&
    {
        check (true);
        return std::get<0> (content);
    }
    T&& value() &&
    {
        check (true);
        return std::get<0> (std::move (content));
    }
    const E& error() const
    {
        check (false);
        return std::get<1> (content);
    }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    void check (bool wantValue) const
    {
        if (has_value() != wantValue)
            throw std::logic_error (wantValue ? "Expected holds an error" : "Expected holds a value");
    }

    std::variant<T, E> content;
};

/** Success without a value, or an error E. */
template <typename E>
class Expected<void, E>
{
public:
    Expected() = default;
    template <typename G>
    Expected (Unexpected<G> u) : err (E (std::move (u.error))) {}

    bool has_value() const noexcept { return ! err.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }

    const E& error() const
    {
        if (! err)
            throw std::logic_error ("Expected holds no error");
        return *err;
    }

private:
    std::optional<E> err;
};
} // namespace QN

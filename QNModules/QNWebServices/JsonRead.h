#pragma once
// Lenient readers for the web service's JSON: integers may arrive as floating-point
// numbers (truncated) or booleans (0/1). Missing members and other types throw
// nlohmann::json exceptions, which the callers turn into their own errors.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace QN::JsonRead
{
inline std::int64_t integer (const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<std::int64_t>(); // an unsigned value beyond int64 wraps; the service sends none
    if (value.is_number_float())
    {
        const double d = std::trunc (value.get<double>());
        // Out-of-range values would be undefined as a cast: refuse them like a wrong type.
        if (! std::isfinite (d) || d < -9.2e18 || d > 9.2e18)
            throw nlohmann::json::type_error::create (302, "number out of range", &value);
        return static_cast<std::int64_t> (d);
    }
    throw nlohmann::json::type_error::create (302, "type must be number", &value);
}

inline std::int64_t integer (const nlohmann::json& object, const char* key) { return integer (object.at (key)); }

/** A 32-bit member; a value outside 32 bits is refused rather than wrapped. */
inline std::int32_t integer32 (const nlohmann::json& object, const char* key)
{
    const auto& value = object.at (key);
    const auto v = integer (value);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw nlohmann::json::type_error::create (302, "number out of range", &value);
    return static_cast<std::int32_t> (v);
}

/** Booleans, or numbers where non-zero is true. */
inline bool flag (const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    return integer (value) != 0;
}

inline std::string text (const nlohmann::json& object, const char* key) { return object.at (key).get<std::string>(); }
} // namespace QN::JsonRead

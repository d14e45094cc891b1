#pragma once
// The update record a check produces and the parsed, signed answer it comes from.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace QN
{
/** Update channels, stored in the preferences and sent to the web service as their number. */
enum class UpdateChannel : int
{
    release = 1,
    publicBeta = 2,
    privateBeta = 3
};

/** True for 1..3, the only numbers that are channels. */
constexpr bool isValidUpdateChannel (int number) noexcept { return number >= 1 && number <= 3; }

/** The update record of one check: what the service says about the available update. */
struct UpdateInfo
{
    std::int32_t prod_id = 0;                           ///< product number the service reports
    std::string prod_name;                              ///< product name the service reports
    UpdateChannel req_chan = UpdateChannel::release;    ///< channel the answer was made for
    bool avail = false;                                 ///< an update is available
    UpdateChannel chan = UpdateChannel::release;        ///< channel of the update (only when avail)
    std::int64_t date = 0;                              ///< release date, ms since 1970 UTC (only when avail)
    juce::String version;                               ///< version text (only when avail)
    juce::String build;                                 ///< build text (only when avail)
    /** Download page (only when avail). Left empty unless the service gave an https address,
        so whoever opens it never hands a plain-http or other scheme to the browser. */
    juce::URL url;
};

/** A verified answer: the record plus the answer's own validity times. */
struct UpdateAnswer
{
    UpdateInfo info;
    std::int32_t pvers = 0;
    std::int64_t date = 0;                  ///< ms: when the answer was made
    std::int64_t refresh = 0;               ///< ms: the answer may serve until then
    std::optional<std::int64_t> expire;     ///< ms: must not be used after it; empty = never expires
    bool del_expire = false;                ///< delete the cache file once expired
};
} // namespace QN

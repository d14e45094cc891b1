#pragma once
// Update cache files: a verified answer kept as JSON {"data": ..., "sign": ...} in the
// publisher's cache folder, shared by every product of one format, and its parsing.
#include "QNModules/QNWebServices/SignedData.h"
#include "QNModules/QNWebServices/UpdateInfo.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace QN
{
/** h = h * 31 + c over the text's code points, from 0, wrapping at 32 bits. */
std::uint32_t stringHash32 (const juce::String& text) noexcept;

/** productNumber, then stringHash32 (build + formatCode) in lower-case hex, then ".upd". */
juce::String getCacheFileName (int productNumber, const juce::String& build, const juce::String& formatCode);

/** The envelope in the file; empty when the file is missing, empty, too large, not JSON,
    lacks `data` or `sign`, or its lock cannot be had within lockTimeoutMs. */
std::optional<SignedData> readSignedDataFile (const juce::File& file, int lockTimeoutMs, int maxBytes);

/** Writes the envelope through a hidden temporary file that then takes the file's place,
    so a reader never sees half a file; false when the lock, the folder or the write fails. */
bool writeSignedDataFile (const SignedData& envelope, const juce::File& file, int lockTimeoutMs);

/** Deletes the file under its lock; false when the lock cannot be had or the delete fails. */
bool deleteSignedDataFile (const juce::File& file, int lockTimeoutMs);

/** The Base64-decoded `data` parsed as JSON; empty on any decoding or parse failure. */
std::optional<nlohmann::json> parseSignedDataJson (const SignedData& envelope);

/** The record in `upd` of a data document; empty when it is invalid. */
std::optional<UpdateInfo> parseUpdateObject (const nlohmann::json& document);

/** Verifies the envelope, then reads `meta` and `upd`; empty when either fails. */
std::optional<UpdateAnswer> readUpdateInfo (const SignedData& envelope, const std::string& publicKeyPem);

/** `expire` is set and lies before nowMs. */
bool isExpired (const UpdateAnswer& answer, std::int64_t nowMs) noexcept;

/** Current UTC time in milliseconds since 1970. */
std::int64_t nowMillis() noexcept;
} // namespace QN

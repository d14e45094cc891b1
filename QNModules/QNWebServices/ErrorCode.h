#pragma once
// Error codes of the web services and the error value every fallible web-service
// operation returns beside its result.
#include "QNModules/QNWebServices/Expected.h"

#include <string>
#include <tuple>

namespace QN
{
/** Codes the update path reports; the numbers are shown to users and must stay stable. */
enum class ErrorCode : int
{
    couldNotConnect = 2,    ///< "Couldn't connect to server"
    serverError = 3,        ///< "Server error" with the server's text or code
    badResponse = 4,        ///< "Server response is empty", "Failed to parse server response", "Couldn't parse data"
    notVerified = 5,        ///< "Failed to validate server response", "Failed to verify server response"
    cacheFileFailed = 6,    ///< "Couldn't create cache file"
    dataExpired = 14        ///< "Data has expired"
};

/** The error side of every web-service result: a code and its message. */
using ErrorTuple = std::tuple<ErrorCode, std::string>;

template <typename T>
using WebResult = Expected<T, ErrorTuple>;

inline Unexpected<ErrorTuple> makeError (ErrorCode code, std::string message)
{
    return { ErrorTuple { code, std::move (message) } };
}

inline ErrorCode errorCodeOf (const ErrorTuple& e) { return std::get<0> (e); }
inline const std::string& errorTextOf (const ErrorTuple& e) { return std::get<1> (e); }

/** The messages, written once so that every producer and every test uses the same text. */
namespace ErrorText
{
    inline constexpr const char* couldNotConnect = "Couldn't connect to server";
    inline constexpr const char* serverError = "Server error";
    inline constexpr const char* emptyResponse = "Server response is empty";
    inline constexpr const char* parseResponseFailed = "Failed to parse server response";
    inline constexpr const char* parseDataFailed = "Couldn't parse data";
    inline constexpr const char* validateFailed = "Failed to validate server response";
    inline constexpr const char* verifyFailed = "Failed to verify server response";
    inline constexpr const char* cacheFileFailed = "Couldn't create cache file";
    inline constexpr const char* dataExpired = "Data has expired";
} // namespace ErrorText
} // namespace QN

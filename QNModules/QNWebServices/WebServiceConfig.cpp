/*
 * Restores the masked build settings and gathers them, with the product's identity and folders,
 * into one configuration. makeProductWebServiceConfig passes each data table and its mask to
 * unmask, then fills in the remaining product values. Nothing is kept between calls, so each call
 * forms the texts anew.
 */
#include "QNModules/QNWebServices/WebServiceConfig.h"
#include "QNModules/QNWebServices/WebRequest.h"
#include "QNModules/core/ProductIdentity.h"

#include <cstddef>
#include <cstdint>

// The build passes each setting as two byte tables of equal length (see CMakeLists.txt):
// the text never appears as plain bytes in the binary and is formed only when needed.
#if ! defined (QN_WEB_TOKEN_DATA) || ! defined (QN_WEB_TOKEN_MASK) || ! defined (QN_WEB_SALT_DATA) \
    || ! defined (QN_WEB_SALT_MASK) || ! defined (QN_WEB_PUBLIC_KEY_DATA) || ! defined (QN_WEB_PUBLIC_KEY_MASK)
 #error "The web-service settings are missing: configure with CMake (QN_WEB_REQUEST_TOKEN, QN_WEB_HASH_SALT, QN_WEB_PUBLIC_KEY_FILE)"
#endif

namespace QN
{
namespace
{
    // Both arrays share N, so tables of different lengths do not compile. XOR undoes the masking
    // byte by byte: data 0x13 with mask 0x52 gives 0x41, the letter A.
    template <std::size_t N>
    SecretString unmask (const std::uint8_t (&data)[N], const std::uint8_t (&mask)[N])
    {
        std::string text (N, '\0');
        for (std::size_t i = 0; i < N; ++i)
            text[i] = (char) (data[i] ^ mask[i]);
        return SecretString (std::move (text));
    }

    constexpr std::uint8_t tokenData[] = { QN_WEB_TOKEN_DATA };
    constexpr std::uint8_t tokenMask[] = { QN_WEB_TOKEN_MASK };
    constexpr std::uint8_t saltData[] = { QN_WEB_SALT_DATA };
    constexpr std::uint8_t saltMask[] = { QN_WEB_SALT_MASK };
    constexpr std::uint8_t keyData[] = { QN_WEB_PUBLIC_KEY_DATA };
    constexpr std::uint8_t keyMask[] = { QN_WEB_PUBLIC_KEY_MASK };
} // namespace

WebServiceConfig makeProductWebServiceConfig()
{
    // Timeout, redirect, lock and size limits are not set below, so they keep the struct's
    // defaults, such as 7000 ms for connecting.
    WebServiceConfig config;
    config.endpoint = getWebServiceEndpoint();
    config.token = unmask (tokenData, tokenMask);
    config.salt = unmask (saltData, saltMask);
    config.publicKeyPem = unmask (keyData, keyMask);
    config.publisherFolder = getPublisherFolder();
    config.cacheFolder = getCacheFolder();
    config.productNumber = webProductId;
    config.version = versionString;
    config.build = buildNumber;
    // Asked for at run time, so the value follows the wrapper the code was loaded as.
    config.formatCode = getPluginFormatCode();
    return config;
}
} // namespace QN

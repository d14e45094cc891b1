#pragma once
// Where the update service lives and what it shares with the plug-ins.
//
// The token, the salt and the public key belong to the web service: they are
// build settings (see README.md, "Web-service settings"), compiled in as masked
// byte tables and formed only when a configuration is made. Tests make their own
// configuration with their own key pair, salt, token, server and folders.
#include "QNModules/QNWebServices/SecretString.h"

#include <juce_core/juce_core.h>

namespace QN
{
struct WebServiceConfig
{
    juce::URL endpoint;            ///< the update request posts here
    SecretString token;            ///< request token (16 characters for the real service)
    SecretString salt;             ///< hash salt (11 characters for the real service)
    SecretString publicKeyPem;     ///< the service's RSA public key, PEM (X.509 SubjectPublicKeyInfo)
    juce::File publisherFolder;    ///< created before the cache folder
    juce::File cacheFolder;        ///< where the ".upd" cache files live

    int productNumber = 3283;      ///< the family's number at the web service
    juce::String version;          ///< product version sent with the request
    juce::String build;            ///< build number sent with the request and naming the cache file
    juce::String formatCode;       ///< "VST", "VST3", "AAX", "APP": sent, and names the cache file

    int connectionTimeoutMs = 7000;
    int maxRedirects = 10;
    /** How long a cache read or write waits for another thread or process holding the file. */
    int cacheLockTimeoutMs = 3000;
    /** Answers and cache files larger than this are refused unread: a valid one is a few kB. */
    int maxAnswerBytes = 256 * 1024;
};

/** The configuration of the shipped product: the build settings, the product's cache folder. */
WebServiceConfig makeProductWebServiceConfig();
} // namespace QN

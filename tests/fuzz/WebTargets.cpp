#include "tests/fuzz/Targets.h"

#include "QNModules/QNWebServices/UpdateCache.h"
#include "QNModules/QNWebServices/WebRequest.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"

#include <botan/auto_rng.h>
#include <botan/base64.h>
#include <botan/pubkey.h>
#include <botan/rsa.h>
#include <botan/x509_key.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace QN::Fuzz
{
namespace
{
/** The fuzz run's own service: a key pair made at start and a salt, so a target can make
    a validly hashed and signed answer around any data document. */
struct Service
{
    Service()
        : key (rng, 1024)
    {
        config.salt = SecretString ("fuzz-salt-1");
        config.publicKeyPem = SecretString (Botan::X509::PEM_encode (key));
        config.productNumber = 3283;
    }

    std::string sign (const std::string& text)
    {
        Botan::PK_Signer signer (key, rng, "EMSA3(SHA-1)");
        const auto signature = signer.sign_message (reinterpret_cast<const std::uint8_t*> (text.data()), text.size(), rng);
        return Botan::base64_encode (signature);
    }

    Botan::AutoSeeded_RNG rng;
    Botan::RSA_PrivateKey key;
    WebServiceConfig config;
};

Service& service()
{
    setUpProcess();
    static auto* s = new Service(); // never destroyed: see FuzzSupport.cpp
    return *s;
}
} // namespace

QN_FUZZ_TARGET (updateAnswer)
{
    auto& s = service();
    const std::string body (reinterpret_cast<const char*> (data), size);

    // As the whole answer of the service: JSON, error members, hash, Base64, signature.
    parseServerAnswer (body, 200, s.config);

    // As the data document inside an answer that passes the hash and the signature.
    const auto kdata = Botan::base64_encode (data, size);
    const auto ksign = s.sign (kdata);
    const auto hash = saltedHash ({ { "kdata", kdata }, { "ksign", ksign } }, s.config.salt);
    const auto answer = nlohmann::json { { "error", 0 }, { "data", { { "kdata", kdata }, { "ksign", ksign }, { "hash", hash } } } };
    if (const auto envelope = parseServerAnswer (answer.dump(), 200, s.config))
        readUpdateInfo (*envelope, s.config.publicKeyPem.str());
}

namespace
{
/** A data document as the service makes it (a day old, refresh in an hour, expiry in two). */
nlohmann::json dataDocument (bool avail)
{
    const auto now = (long long) (nowMillis() / 1000);
    nlohmann::json upd = { { "avail", avail }, { "prod_id", 3283 }, { "prod_name", "Gorvane" }, { "req_chan", 1 } };
    if (avail)
    {
        upd["date"] = now - 86400;
        upd["version"] = "1.6.0";
        upd["build"] = "100001500";
        upd["url"] = "https://example.org/download/gorvane";
        upd["chan"] = 1;
    }
    return { { "meta", { { "pvers", 1 }, { "date", now - 86400 }, { "refresh", now + 3600 }, { "expire", now + 7200 },
                         { "del_expire", false } } },
             { "upd", upd } };
}

void writeText (const juce::File& folder, const juce::String& name, const std::string& text)
{
    writeSeed (folder, name, text.data(), text.size());
}
} // namespace

QN_FUZZ_SEEDS (updateAnswer)
{
    auto& s = service();
    // Data documents (what the signed answer carries) and whole answers of each kind.
    writeText (folder, "document-update", dataDocument (true).dump());
    writeText (folder, "document-no-update", dataDocument (false).dump());
    const auto kdata = Botan::base64_encode (reinterpret_cast<const std::uint8_t*> (dataDocument (true).dump().data()),
                                             dataDocument (true).dump().size());
    const auto ksign = s.sign (kdata);
    const auto hash = saltedHash ({ { "kdata", kdata }, { "ksign", ksign } }, s.config.salt);
    writeText (folder, "answer-signed",
               nlohmann::json { { "error", 0 }, { "data", { { "kdata", kdata }, { "ksign", ksign }, { "hash", hash } } } }.dump());
    writeText (folder, "answer-error", R"({"error":1,"error_txt":"Unknown product"})");
    writeText (folder, "answer-data-error", R"({"error":0,"data":{"error":{"code":404,"txt":"Not here"}}})");
}

QN_FUZZ_TARGET (updateCache)
{
    auto& s = service();
    const auto file = writeInput ("3283990f27d6.upd", data, size);
    if (const auto envelope = readSignedDataFile (file, 1000, s.config.maxAnswerBytes))
    {
        readUpdateInfo (*envelope, s.config.publicKeyPem.str());
        // What follows the signature check, for envelopes the fuzzer cannot sign.
        if (const auto document = parseSignedDataJson (*envelope))
            parseUpdateObject (*document);
    }
}
QN_FUZZ_SEEDS (updateCache)
{
    auto& s = service();
    for (bool avail : { true, false })
    {
        const auto text = dataDocument (avail).dump();
        SignedData envelope;
        envelope.data = Botan::base64_encode (reinterpret_cast<const std::uint8_t*> (text.data()), text.size());
        envelope.sign = s.sign (envelope.data);
        const auto file = scratchFolder().getChildFile ("seed.upd");
        if (! writeSignedDataFile (envelope, file, 1000))
            std::abort();
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        writeSeed (folder, avail ? "cache-update.upd" : "cache-no-update.upd", bytes.getData(), bytes.getSize());
    }
}
} // namespace QN::Fuzz

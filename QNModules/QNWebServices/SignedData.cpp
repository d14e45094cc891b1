#include "QNModules/QNWebServices/SignedData.h"
#include "QNModules/QNWebServices/SecretString.h"

#include <botan/base64.h>
#include <botan/data_src.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <memory>

namespace QN
{
bool verifySignedData (const SignedData& envelope, const std::string& publicKeyPem)
{
    try
    {
        // The key text is copied into a buffer that is wiped when done.
        const SecretString keyText (publicKeyPem);
        Botan::DataSource_Memory source (keyText.str());
        std::unique_ptr<Botan::Public_Key> key (Botan::X509::load_key (source));
        if (key == nullptr || key->algo_name() != "RSA")
            return false;

        Botan::PK_Verifier verifier (*key, "EMSA3(SHA-1)"); // PKCS #1 v1.5 over SHA-1
        // The signature covers the Base64 text itself, exactly as sent.
        verifier.update (reinterpret_cast<const uint8_t*> (envelope.data.data()), envelope.data.size());
        const auto signature = Botan::base64_decode (envelope.sign);
        return verifier.check_signature (signature);
    }
    catch (const std::exception&)
    {
        return false; // a key or signature that cannot be decoded verifies nothing
    }
}
} // namespace QN

#pragma once
// The signed envelope of the update service: Base64 data and an RSA signature over
// that Base64 text, as sent by the service and as kept in the cache files.
#include <string>

namespace QN
{
struct SignedData
{
    std::string data; ///< Base64 text of the data JSON document
    std::string sign; ///< Base64 text of the RSA PKCS#1 v1.5 / SHA-1 signature over `data`

    bool operator== (const SignedData& o) const { return data == o.data && sign == o.sign; }
};

/** True when `sign` is a valid signature of the bytes of `data` under the PEM public key.
    A key or signature that cannot be decoded counts as a failed verification. */
bool verifySignedData (const SignedData& envelope, const std::string& publicKeyPem);
} // namespace QN

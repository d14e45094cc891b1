#pragma once
// Text that must not linger in freed memory (request token, hash salt, key text,
// hash input): its buffer is overwritten with zeros before it is released.
#include <string>

namespace QN
{
class SecretString
{
public:
    SecretString() = default;
    explicit SecretString (std::string text) : value (std::move (text)) {}
    SecretString (const SecretString& other) : value (other.value) {}
    SecretString (SecretString&& other) noexcept : value (other.value) { other.wipe(); }
    SecretString& operator= (const SecretString& other)
    {
        if (this != &other)
        {
            wipe();
            value = other.value;
        }
        return *this;
    }
    SecretString& operator= (SecretString&& other) noexcept
    {
        if (this != &other)
        {
            wipe();
            value = other.value;
            other.wipe();
        }
        return *this;
    }
    ~SecretString() { wipe(); }

    const std::string& str() const noexcept { return value; }
    bool empty() const noexcept { return value.empty(); }

    /** Appends to the secret text (building a hash input without plain std::string copies). */
    SecretString& operator+= (const std::string& more)
    {
        // Growing may move the buffer; copy into a reserved one and wipe the old one ourselves.
        std::string bigger;
        bigger.reserve (value.size() + more.size());
        bigger.append (value).append (more);
        wipe();
        value.swap (bigger);
        return *this;
    }

    void wipe() noexcept;

private:
    std::string value;
};
} // namespace QN

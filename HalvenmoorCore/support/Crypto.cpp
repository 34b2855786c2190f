/*
 * Wraps OpenSSL for random bytes, key derivation, digests and sealing, and adds a comparison that
 * doesn't stop at the first difference. A sealed box is one buffer of nonce, ciphertext and tag:
 * aesGcmSeal draws the nonce through secureRandomBytes, and aesGcmOpen cuts the box apart by the
 * same sizes. Failures are thrown, except in aesGcmOpen, which answers a failed check or cipher
 * step with no value. The state kept between calls is the digest's algorithm and one digest
 * context per thread.
 */
#include "HalvenmoorCore/support/Crypto.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace halvenmoor {

void secureRandomBytes(std::span<std::uint8_t> out) {
    // RAND_bytes takes an int count, so larger requests go in pieces.
    constexpr std::size_t maxChunk = INT_MAX;
    while (!out.empty()) {
        const std::size_t chunk = std::min(out.size(), maxChunk);
        if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
            // Pieces drawn before the failure are already in the caller's buffer, so its contents
            // must not be used after this throw.
            throw RandomSourceError();
        }
        out = out.subspan(chunk);
    }
}

Bytes secureRandomBytes(std::size_t count) {
    Bytes bytes(count);
    secureRandomBytes(std::span<std::uint8_t>(bytes));
    return bytes;
}

Bytes pbkdf2Sha256(std::string_view password, const Bytes& salt, unsigned iterations, std::size_t keyLength) {
    // OpenSSL takes the count and the lengths as int, so the limits here keep the casts below from
    // changing a value.
    if (iterations == 0 || iterations > INT_MAX) {
        throw std::invalid_argument("The key derivation needs between 1 and 2147483647 rounds.");
    }
    if (password.size() > INT_MAX || salt.size() > INT_MAX || keyLength > INT_MAX) {
        throw std::invalid_argument("The key derivation input is too long.");
    }
    Bytes key(keyLength);
    if (keyLength == 0) {
        return key;
    }
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(keyLength), key.data()) != 1) {
        throw std::runtime_error("The key could not be derived.");
    }
    return key;
}

std::array<std::uint8_t, 32> sha256(std::string_view data) {
    // Fetching the algorithm once saves a provider lookup on every digest,
    // which the adult-list test makes several times per address.
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // Each thread reuses its own context, so digests on several threads don't disturb each other;
    // EVP_DigestInit_ex2 starts it afresh for each call.
    thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                                 &EVP_MD_CTX_free);
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (!algorithm || !context || EVP_DigestInit_ex2(context.get(), algorithm, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw std::runtime_error("The digest could not be computed.");
    }
    return digest;
}

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// May hold null, which both callers test before using it.
CipherContext newCipherContext() {
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

} // namespace

Bytes aesGcmSeal(std::string_view plaintext, std::span<const std::uint8_t> key) {
    if (key.size() != aesGcmKeySize) {
        throw std::invalid_argument("The sealing key must be 32 bytes.");
    }
    // The two sizes are taken off so that the whole box stays within INT_MAX, the longest that
    // aesGcmOpen accepts.
    if (plaintext.size() > INT_MAX - aesGcmNonceSize - aesGcmTagSize) {
        throw std::invalid_argument("The text to seal is too long.");
    }
    // A text of 5 bytes gives a box of 33: the nonce at 0 to 11, the ciphertext at 12 to 16 and
    // the tag at 17 to 32.
    Bytes box(aesGcmNonceSize + plaintext.size() + aesGcmTagSize);
    // GCM breaks down when a nonce repeats under one key, so each box draws its own.
    secureRandomBytes(std::span<std::uint8_t>(box.data(), aesGcmNonceSize));
    CipherContext context = newCipherContext();
    int length = 0;
    int finalLength = 0;
    std::uint8_t* out = box.data() + aesGcmNonceSize;
    // The order matters: the cipher is chosen first, then the nonce length, then key and nonce,
    // and the tag can be read only after the final step.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, aesGcmNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), box.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), out, &length,
                          reinterpret_cast<const std::uint8_t*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + length, &finalLength) != 1 ||
        static_cast<std::size_t>(length + finalLength) != plaintext.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, aesGcmTagSize, out + plaintext.size()) !=
            1) {
        throw std::runtime_error("The text could not be sealed.");
    }
    return box;
}

std::optional<std::string> aesGcmOpen(std::span<const std::uint8_t> box, std::span<const std::uint8_t> key) {
    if (key.size() != aesGcmKeySize || box.size() < aesGcmNonceSize + aesGcmTagSize || box.size() > INT_MAX) {
        return std::nullopt;
    }
    const std::size_t textSize = box.size() - aesGcmNonceSize - aesGcmTagSize;
    std::string plaintext(textSize, '\0');
    Bytes tag(box.end() - aesGcmTagSize, box.end());
    CipherContext context = newCipherContext();
    int length = 0;
    int finalLength = 0;
    auto* out = reinterpret_cast<std::uint8_t*>(plaintext.data());
    // EVP_DecryptUpdate writes text before it is verified; the tag is checked in
    // EVP_DecryptFinal_ex and must be set before that call. On a mismatch the text is dropped, not
    // returned.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, aesGcmNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), box.data()) != 1 ||
        EVP_DecryptUpdate(context.get(), out, &length, box.data() + aesGcmNonceSize,
                          static_cast<int>(textSize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, aesGcmTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) != 1) {
        return std::nullopt;
    }
    return plaintext;
}

bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Every pair is visited whatever differs, so the time taken tells nothing
    // about where the first difference lies. The volatile fold keeps the
    // compiler from turning the loop into an early exit.
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // XOR gives 0 only for equal bytes, and OR keeps each bit once set: 0x0F against 0x0D
        // leaves 0x02 to the end.
        difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
    }
    return difference == 0;
}

} // namespace halvenmoor

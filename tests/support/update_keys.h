#pragma once
// A signing key pair made at run time for tests of the automatic update:
// signatures over the name block (the name zero-padded to 40 bytes) and
// the data, as the release key signs update files.
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "net/update_trust.h"

struct UpdateKeyPair {
    uint8_t pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    UpdateKeyPair() {
        if (sodium_init() >= 0) crypto_sign_keypair(pk, sk);
    }
    std::string Sign(const std::string& name, const std::string& data) const {
        std::string message(UPDATE_NAME_BYTES, '\0');
        std::memcpy(message.data(), name.data(), std::min(name.size(), message.size()));
        message += data;
        uint8_t sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const uint8_t*>(message.data()), message.size(), sk);
        return std::string(reinterpret_cast<char*>(sig), sizeof sig);
    }
    std::string PublicHex() const {
        std::string hex;
        char digits[3];
        for (uint8_t b : pk) {
            std::snprintf(digits, sizeof digits, "%02x", b);
            hex += digits;
        }
        return hex;
    }
};

#pragma once

#include <string>

namespace vorlane::doubles {

// A certificate and its key, both PEM, for a TLS server on loopback: self-signed, valid for
// 127.0.0.1, ::1 and localhost, from an hour ago for a day.
struct SelfSigned {
    std::string certificate_pem;
    std::string private_key_pem;
};

// A fresh key pair and certificate; throws std::runtime_error when OpenSSL fails.
SelfSigned make_self_signed();

}  // namespace vorlane::doubles

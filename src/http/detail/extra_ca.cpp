/*
 * Loads certificates from a PEM file into memory and adds them to the trust store of a TLS context
 * when libcurl sets one up. `load` builds the immutable set, `install` registers a callback with a
 * plain pointer to it, and the callback does the adding.
 */
#include "http/detail/extra_ca.hpp"

#include "core/private_files.hpp"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <vector>

namespace vorlane::http::detail {
namespace {

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, X509Free>;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

}  // namespace

struct ExtraCertificates::Store {
    std::vector<Certificate> certificates;
};

ExtraCertificates::ExtraCertificates(std::unique_ptr<Store> store) : store_(std::move(store)) {}
// Defined here because destroying `store_` needs the complete `Store`, which the header only
// declares.
ExtraCertificates::~ExtraCertificates() = default;

Result<std::shared_ptr<const ExtraCertificates>, std::string> ExtraCertificates::load(
    const std::filesystem::path& pem_file) {
    auto text = core::read_file_bytes(pem_file);
    if (!text)
        return fail("cannot read " + pem_file.string() + ": " + text.error().message());
    // The BIO reads the bytes of `text` in place, so `text` must outlive it; being declared first,
    // it is destroyed last.
    std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(text->data(), static_cast<int>(text->size())));
    if (!bio)
        return fail(std::string("out of memory"));
    auto store = std::make_unique<Store>();
    // Each call returns the next certificate, owned by the caller, and the vector takes it over.
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        store->certificates.emplace_back(certificate);
    if (store->certificates.empty())
        return fail(pem_file.string() + " holds no certificate");
    // The constructor is private, which rules out `make_shared`.
    return std::shared_ptr<const ExtraCertificates>(new ExtraCertificates(std::move(store)));
}

namespace {

// `data` must be the `Store` pointer that `install` sets. The context keeps ownership of
// `trusted`, and adding takes its own reference to each certificate, so ours remain valid for
// further contexts.
CURLcode add_to_context(CURL*, void* ssl_context, void* data) {
    const auto* store = static_cast<const ExtraCertificates::Store*>(data);
    X509_STORE* trusted = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
    for (const auto& certificate : store->certificates) {
        // Adding one that the store holds already is harmless.
        X509_STORE_add_cert(trusted, certificate.get());
    }
    return CURLE_OK;
}

}  // namespace

CURLcode ExtraCertificates::install(CURL* easy) const {
    CURLcode code = curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &add_to_context);
    if (code != CURLE_OK)
        return code;
    return curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store_.get());
}

}  // namespace vorlane::http::detail

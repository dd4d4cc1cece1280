/*
 * Builds the content policy header from configured directives and the digests of code the page may
 * run. Digests are merged into the directive texts first, and the whole map is then written out in
 * name order, so the same input gives the same header.
 */
#include "shell/content_policy.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <sstream>

namespace vorlane::shell {
namespace {

std::vector<std::string> split_blanks(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

}  // namespace

std::string sha256_source(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    // Base64 turns each started group of 3 bytes into 4 characters: 32 bytes make 11 groups, so 44
    // characters plus the terminating zero, 45 in all. The returned length leaves out the zero.
    unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded), length) + "'";
}

std::string render_content_policy(std::map<std::string, std::string> directives,
                                  const std::vector<PolicyDigest>& digests) {
    std::vector<PolicyDigest> sorted = digests;
    // Scripts come before styles, and the stable sort keeps the given order within each kind.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.kind < b.kind; });
    for (const auto& digest : sorted) {
        // Indexing creates the directive when the configuration lacks it; it then starts empty and
        // becomes "'self'" plus the digest.
        std::string& sources =
            directives[digest.kind == PolicyDigest::Kind::Script ? "script-src" : "style-src"];
        auto words = split_blanks(sources);
        if (std::find(words.begin(), words.end(), "'self'") == words.end())
            sources = sources.empty() ? "'self'" : "'self' " + sources;
        sources += " " + digest.text;
    }
    std::string out;
    for (const auto& [name, sources] : directives) {
        if (!out.empty())
            out += "; ";
        out += name;
        for (const auto& word : split_blanks(sources))
            out += " " + word;
    }
    return out;
}

}  // namespace vorlane::shell

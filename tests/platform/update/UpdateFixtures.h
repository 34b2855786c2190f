/*
 * Builds the inputs of an update, from the installed tree to the feed that offers its successor.
 * The bytes of an archive from makeArchive are signed by a Signer; signature, length and address
 * then go into appcastItem, and appcast wraps the items into a feed. makeTree and releaseEntries
 * both put the version into the app's contents and Info.json, so a test can tell which one is in
 * place. Nothing ties the pieces together, so a test can pass a wrong length or signature.
 */
#pragma once

// What the update tests make: a key pair and signatures, release archives,
// install trees with their manifests, and a feed in the appcast form.

#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <memory>
#include <openssl/evp.h>
#include <string>
#include <vector>

#include "HalvenmoorCore/support/Base64.h"
#include "platform/install/InstallTree.h"
#include "platform/update/UpdateFeed.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor::testing {

// A key pair of the test's own, and signatures made with it.
class Signer {
  public:
    Signer() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        EVP_PKEY_keygen_init(context.get());
        EVP_PKEY_keygen(context.get(), &made);
        key_.reset(made);
    }
    std::string publicKey() const {
        // An Ed25519 public key is 32 raw bytes, which makes 44 characters of base64.
        Bytes raw(32);
        size_t size = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &size);
        return base64Encode(raw);
    }
    std::string sign(const std::string& bytes) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // No digest is named, as Ed25519 does its own hashing; for the same reason the whole
        // message goes in with one call rather than in updates.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
        Bytes signature(64);
        size_t size = signature.size();
        EVP_DigestSign(context.get(), signature.data(), &size,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return base64Encode(signature);
    }

  private:
    // Made anew in each Signer, so a signature checks out only against the public key of the same
    // object.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
};

// A gzipped tar of entries: a name, and either file contents or a link target.
struct Entry {
    std::string name;
    std::string contents = {};
    std::string link = {};
    bool folder = false;
};

inline std::filesystem::path makeArchive(const std::filesystem::path& path,
                                         const std::vector<Entry>& entries) {
    std::unique_ptr<struct archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                          archive_write_free);
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_open_filename(writer.get(), path.c_str());
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        // folder is looked at first, then link; an entry with neither is a regular file, even when
        // its contents are empty.
        if (e.folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else if (!e.link.empty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.link.c_str());
            archive_entry_set_perm(entry, 0777);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            // Regular files get 0755 with the set-user-ID bit on top, Info.json as much as the
            // app.
            archive_entry_set_perm(entry, 04755);
            // A tar header comes before the data and states its size, so this must be set before
            // the header is written.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.contents.size()));
        }
        archive_write_header(writer.get(), entry);
        if (!e.contents.empty()) {
            archive_write_data(writer.get(), e.contents.data(), e.contents.size());
        }
        archive_entry_free(entry);
    }
    // Writes the end of the archive and of the gzip stream, so the file is whole when the path is
    // returned.
    archive_write_close(writer.get());
    return path;
}

// An install tree as `cmake --install` leaves it: the app, its Info.json at
// `version`, a desktop entry, and the manifest listing them and `links`.
inline std::filesystem::path makeTree(const testing::TempFolder& folder,
                                      const std::filesystem::path& relative, const std::string& version,
                                      const std::vector<InstallManifest::Link>& links = {}) {
    const std::filesystem::path root = folder / relative;
    folder.write(relative / "bin/Halvenmoor", "app " + version);
    std::filesystem::permissions(root / "bin/Halvenmoor", std::filesystem::perms::owner_all);
    folder.write(relative / "Info.json", "{\"version\": \"" + version + "\"}");
    folder.write(relative / "share/applications/com.halvenmoor.app.desktop",
                 "[Desktop Entry]\nType=Application\nExec=\"/built/here/bin/Halvenmoor\"\n");
    InstallManifest manifest;
    // The manifest lists itself too, and the folders below name each parent, share as well as
    // share/applications.
    manifest.files = {"Info.json", "bin/Halvenmoor", "share/applications/com.halvenmoor.app.desktop",
                      "install-manifest.json"};
    manifest.directories = {"bin", "share", "share/applications"};
    manifest.links = links;
    folder.write(relative / "install-manifest.json", manifest.write());
    return root;
}

// The entries of a release archive of the app at `version`.
inline std::vector<Entry> releaseEntries(const std::string& version) {
    // Only bin has a folder entry; share/applications is implied by the file in it, so unpacking
    // has to make it. No install-manifest.json is among the entries.
    return {
        {"bin", "", "", true},
        {"bin/Halvenmoor", "app " + version},
        {"Info.json", "{\"version\": \"" + version + "\"}"},
        {"share/applications/com.halvenmoor.app.desktop",
         "[Desktop Entry]\nType=Application\nName=Halven Moor\nExec=\"/opt/halvenmoor/bin/Halvenmoor\"\n"}};
}

// One item of an appcast; an empty signature leaves the attribute out.
inline std::string appcastItem(const std::string& version, const std::string& url, std::uint64_t length,
                               const std::string& signature, const std::string& notes = "Better.") {
    // Values go in unescaped, so an address with "&" or a double quote in it would break the XML.
    // length is only what the feed claims and need not match the archive.
    std::string item = "<item><title>" + version + "</title><sparkle:version>" + version +
                       "</sparkle:version><description>" + notes + "</description><enclosure url=\"" + url +
                       "\" length=\"" + std::to_string(length) + "\" type=\"application/octet-stream\"";
    if (!signature.empty()) {
        item += " sparkle:edSignature=\"" + signature + "\"";
    }
    return item + "/></item>";
}

inline std::string appcast(const std::vector<std::string>& items) {
    // The sparkle prefix has to be declared here for the sparkle: names in the items to resolve.
    // Without items the channel is empty.
    std::string feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
                       "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>";
    for (const auto& item : items) {
        feed += item;
    }
    return feed + "</channel></rss>";
}

} // namespace halvenmoor::testing

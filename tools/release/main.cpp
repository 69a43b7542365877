// pennrix-release: the maker's tool for the update chain.
//   pennrix-release keygen <private key file>         writes a new key, prints the public key
//   pennrix-release pack <Pennrix.app> <package.zip>   zips the bundle for the feed
//   pennrix-release feed <private key file> <package.zip> <version> <url> <package url> [notes]
//                                                     prints the signed feed document
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/files.h"
#include "maintenance/updates/update_settings.h"
#include "tools/release/release_signing.h"

namespace {

int usage() {
    std::cerr << "Aufruf:\n"
                 "  pennrix-release keygen <Schlüsseldatei>\n"
                 "  pennrix-release pack <Pennrix.app> <Paket.zip>\n"
                 "  pennrix-release feed <Schlüsseldatei> <Paket.zip> <Version> <URL> "
                 "<Paket-URL> [Hinweise]\n";
    return 2;
}

std::string read_key(const std::string& path) {
    auto key = pennrix::core::read_file_bytes(path);
    if (!key)
        throw std::runtime_error("cannot read " + path);
    return *key;
}

int run(const std::vector<std::string>& args) {
    using namespace pennrix;
    if (args.size() == 2 && args[0] == "keygen") {
        const std::string key = release::generate_private_key();
        std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
        out << key;
        if (!out)
            throw std::runtime_error("cannot write " + args[1]);
        std::cout << release::public_key_of(key) << "\n";
        return 0;
    }
    if (args.size() == 3 && args[0] == "pack") {
        release::pack_bundle(args[1], args[2]);
        return 0;
    }
    if ((args.size() == 6 || args.size() == 7) && args[0] == "feed") {
        const release::Release release{args[3], args[4], args[5], args.size() == 7 ? args[6] : ""};
        // The feed is checked against the key this tool was built with, which is the key of the
        // program built beside it.
        std::cout << release::feed_for(release, args[2], read_key(args[1]),
                                       maintenance::update_verification_key())
                         .dump(1)
                  << "\n";
        return 0;
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "pennrix-release: " << error.what() << "\n";
        return 1;
    }
}

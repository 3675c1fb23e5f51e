/*
 * Creates file system entries that are not ordinary files, one for each Kind, and gives each kind
 * a printable name. Every call in Make creates a new name, so a path already in use gives false
 * and keeps what it held.
 */
#include "SpecialFile.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvex::test {

bool SpecialFile::Make(Kind kind, const std::string& path) {
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(path.c_str(), 0666) == 0;
    case Kind::Socket: {
        sockaddr_un address{};
        // The path must leave room for its zero byte, which the copy below takes along with size()
        // + 1.
        if (path.size() >= sizeof address.sun_path) {
            return false;
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (socket < 0) {
            return false;
        }
        // The name stays behind when the socket is closed.
        const bool bound =
            ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(socket);
        return bound;
    }
    case Kind::Device:
        // Making a device node needs a privilege ordinary users lack; a link to /dev/null then
        // takes its place, just as for LinkToDevice.
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ||
               ::symlink("/dev/null", path.c_str()) == 0;
    case Kind::DanglingLink:
        // symlink does not check its target, so this succeeds; the link dangles as long as nothing
        // is created under the longer name.
        return ::symlink((path + ".nowhere").c_str(), path.c_str()) == 0;
    case Kind::LinkToDevice:
        return ::symlink("/dev/null", path.c_str()) == 0;
    }
    return false;
}

const char* SpecialFile::Name(Kind kind) {
    switch (kind) {
    case Kind::Fifo:
        return "Fifo";
    case Kind::Socket:
        return "Socket";
    case Kind::Device:
        return "Device";
    case Kind::DanglingLink:
        return "DanglingLink";
    case Kind::LinkToDevice:
        return "LinkToDevice";
    }
    return "?";
}

// Kept by hand: a new kind must be added here as well as to both switches.
std::vector<SpecialFile::Kind> SpecialFile::All() {
    return {Kind::Fifo, Kind::Socket, Kind::Device, Kind::DanglingLink, Kind::LinkToDevice};
}

} // namespace korvex::test

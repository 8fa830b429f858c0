#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// A network end point as given on the command line; the host is kept as written.
struct NetworkEndpoint {
    QString host;
    std::uint16_t port = 0;
    bool operator==(const NetworkEndpoint&) const = default;
};

// How the host of an end point may be written: as an IP address only, or also as a host name.
enum class EndpointHost { Address, AddressOrName };
// Whether a port may stand alone, meaning the loopback interface.
enum class EndpointPort { AfterHost, AloneMeansLoopback };

// Reads "HOST:PORT", "[IPV6]:PORT" or, where allowed, "PORT", which leaves the host empty: the
// loopback interface, IPv4 and IPv6. Nothing, with the one-line problem, for any other text
// (an IPv6 address without its brackets is told the form to use).
std::optional<NetworkEndpoint> ParseEndpoint(const QString& text, EndpointHost host,
                                             EndpointPort port, QString* problem);

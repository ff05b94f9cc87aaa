// Internal interface of the binary record reader: putting little-endian integers that were read
// into place into the host's byte order.
#pragma once

#include <bit>
#include <cstddef>

namespace sgl::textio {

// Turns `count` little-endian integers of `size` bytes (1, 2 or 4) at `data`, read there byte for
// byte from a file, into integers in the byte order `host`: nothing to do on a little-endian host,
// every integer's bytes reversed on a big-endian one. The host order is a parameter so that the
// big-endian path runs in the tests of every host.
void little_endian_in_place(void* data, std::size_t count, std::size_t size,
                            std::endian host = std::endian::native);

}  // namespace sgl::textio

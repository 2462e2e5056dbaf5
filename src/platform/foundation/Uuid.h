// Random (version 4) UUIDs in canonical upper-case text, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
#pragma once

#include <string>

namespace velkora::foundation {

// From the crypto library's generator: not to be guessed.
std::string uuidV4();
// From a generator the operating system seeds once per thread: unique but guessable, and safe to make
// while the process ends (the crypto library may be torn down by then). For names of temporaries.
std::string uuidV4ForNames();

} // namespace velkora::foundation

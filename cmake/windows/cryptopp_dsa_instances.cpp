// The DSA nonce generator of the tests' signer (tools/lib/dsakey.cpp), which Crypto++'s headers
// declare as instantiated in its DLL (see cryptopp_instances.cpp).
#include "gfpcrypt.h"
#include "sha.h"

template class CryptoPP::DL_Algorithm_GDSA<CryptoPP::Integer>;
template class CryptoPP::DL_Algorithm_DSA_RFC6979<CryptoPP::Integer, CryptoPP::SHA256>;

// VerifyDsaSignature against OpenSSL's DSA-1024 verification figure.
#include "bench_util.h"
#include "toolkit.h"

#include <signature.h>

#include <sstream>
#include <vector>

namespace {

// The verify/s figure of "openssl speed dsa1024": the last number of the line "dsa 1024 bits".
double OpensslVerifiesPerSecond() {
  std::string out = bench::ShellOutput("openssl speed -seconds 3 dsa1024 2>/dev/null");
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind from position 0 is a "starts with" test; the two spellings differ only in the number
    // of blanks.
    if (line.rfind("dsa 1024 bits", 0) != 0 && line.rfind("dsa  1024 bits", 0) != 0) continue;
    std::istringstream words(line);
    std::string w, last;
    while (words >> w) last = w;
    return atof(last.c_str());
  }
  // Without the line the caller gets -1 and prints our figure alone.
  return -1;
}

}  // namespace

int main() {
  toolkit::DsaKey key;
  std::string err;
  if (!toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &key, &err)) {
    printf("dsa: skipped, %s\n", err.c_str());
    return 0;
  }
  BYTE digest[16], signature[40];
  // A fixed pattern, the same in each run: 11, 48, 85 and so on, wrapping at 256, so that i = 7
  // gives 270 - 256 = 14.
  for (int i = 0; i < 16; ++i) digest[i] = BYTE(i * 37 + 11);
  // Checked once before timing, because the loop below counts only signatures that verify.
  if (!toolkit::SignDigest(key, digest, signature, &err) || !VerifyDsaSignature(digest, signature, 40)) {
    printf("dsa: skipped, the test signature does not verify (is the build's public key the test key?)\n");
    return 0;
  }
  long count = 0;
  double t0 = bench::Now(), elapsed = 0;
  // The clock is read once per 20 verifications to keep its cost small. elapsed is set in the
  // condition itself, so it covers the last batch, even when that ends past 3 seconds.
  while ((elapsed = bench::Now() - t0) < 3.0) {
    for (int i = 0; i < 20; ++i) count += VerifyDsaSignature(digest, signature, 40) ? 1 : 0;
  }
  double ours = count / elapsed;
  double theirs = bench::HaveCommand("openssl") ? OpensslVerifiesPerSecond() : -1;
  if (theirs <= 0) {
    printf("dsa: ours %.0f verifications/s; no openssl figure to compare with\n", ours);
    return 0;
  }
  double ratio = ours / theirs;
  bench::Verdict("VerifyDsaSignature", "verif/s", ours, "openssl", theirs, ratio, ">= 0.7", ratio >= 0.7);
  return 0;
}
